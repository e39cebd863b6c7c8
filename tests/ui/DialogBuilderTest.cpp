/*
 * Tests of the dialog builder. XML layout text, or a layout file under the resource folder, is
 * turned into Qt widgets by CDialogBuilder; each test then hands the root to CPaintManagerUI with
 * AttachRoot before looking controls up by name. The tests cover attributes, the order in which a
 * tag is resolved, includes and their bounds, styling counts, what is kept without a parent, DPI
 * scaling and SVG drawing. Every test gets a fresh temporary folder as the resource path of the
 * CResourceManager singleton, and the CControlFactory singleton is cleared before and after each
 * test, so one test's registrations cannot reach the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "platform/ui/CControlFactory.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/ImageDesc.h"

using namespace q840::ui;

namespace {

// Records every tag the builder asks about, built-in tags included. It answers only "Special",
// with a QLabel; for any other tag it returns null, which lets the builder go on to the factory
// and then to its built-in tags.
class RecordingCallback : public IDialogBuilderCallback {
public:
    QWidget* CreateControl(const QString& tag) override {
        asked << tag;
        if (tag == "Special") {
            auto* w = new QLabel("from callback");
            return w;
        }
        return nullptr;
    }
    QStringList asked;
};

// Takes whatever attributes the builder passes through IUIAttributes and keeps them as raw
// strings, so a test can check that tags unknown to the builder still get their attributes.
class CustomControl : public QWidget, public IUIAttributes {
public:
    void SetAttribute(const QString& name, const QString& value) override {
        received.insert(name, value);
    }
    QHash<QString, QString> received;
};

class DialogBuilderTest : public ::testing::Test {
protected:
    // A fatal failure here means gtest skips the test body. Clearing the factory matters because
    // it is a process-wide singleton shared by all tests.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        CResourceManager::GetInstance().SetResourcePath(m_dir.path());
        CControlFactory::GetInstance().Clear();
    }
    void TearDown() override { CControlFactory::GetInstance().Clear(); }

    // Creates the parent folders first, so names such as "XML/part.xml" work. An ASSERT inside
    // this void helper returns only from the helper, and the calling test goes on.
    void WriteFile(const QString& name, const QString& text) {
        QFile file(m_dir.filePath(name));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    // One paint manager per test, since gtest constructs the fixture anew for each test.
    CPaintManagerUI m_pm;
};

// Scaling worked through: pos="10,20,50,60" is left, top, right, bottom, so the geometry is 10,20
// with size 40x40. At DPI 144 every size is scaled by 1.5: width 80 becomes 120, the floating
// rectangle becomes (15,30) 60x60, and an inset of 8 becomes 12.
TEST_F(DialogBuilderTest, BuildsTagsWithTheirAttributesAndFindsThemByName) {
    const char* xml = R"(<Window size="400,300" caption="0,0,0,40">
      <VerticalLayout name="root" inset="8,8,8,8" childpadding="4">
        <Button name="ok" text="Press" width="80" height="30" tooltip="tip" userdata="42"/>
        <Option name="o1" group="g" selected="true"/>
        <Option name="o2" group="g"/>
        <CheckBox name="check" selected="true"/>
        <Slider name="s" min="1" max="9" value="5"/>
        <Combo name="c"><ListLabelElement text="a" userdata="1"/><ListLabelElement text="b" selected="true"/></Combo>
        <Label name="hidden" visible="false" enabled="false"/>
        <TabLayout name="tabs" selectedid="1"><Control name="t0"/><Control name="t1"/></TabLayout>
        <Control name="floating" float="true" pos="10,20,50,60"/>
      </VerticalLayout>
    </Window>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    ASSERT_NE(root, nullptr);
    m_pm.AttachRoot(root.get());
    EXPECT_EQ(builder.GetWindowAttributes().value("size"), "400,300");

    auto* ok = m_pm.FindControl<QPushButton>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Press");
    EXPECT_EQ(ok->toolTip(), "tip");
    EXPECT_EQ(ok->width(), 80);
    EXPECT_EQ(ok->maximumHeight(), 30);
    EXPECT_EQ(ok->property("dui_userdata").toString(), "42");

    auto* o1 = m_pm.FindControl<QPushButton>("o1");
    auto* o2 = m_pm.FindControl<QPushButton>("o2");
    ASSERT_TRUE(o1 && o2);
    // o1 is checked because of its selected="true"; o2 was written without it.
    EXPECT_TRUE(o1->isChecked());
    o2->setChecked(true);  // the group is exclusive
    EXPECT_FALSE(o1->isChecked());
    EXPECT_EQ(m_pm.GetOptionGroup("g").size(), 2);

    EXPECT_TRUE(m_pm.FindControl<QCheckBox>("check")->isChecked());
    auto* slider = m_pm.FindControl<QSlider>("s");
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 9);
    EXPECT_EQ(slider->value(), 5);
    auto* combo = m_pm.FindControl<QComboBox>("c");
    EXPECT_EQ(combo->count(), 2);
    // Index 1 because the second ListLabelElement carries selected="true"; userdata of the first
    // item is stored as its item data, "1".
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->itemData(0).toString(), "1");
    auto* hidden = m_pm.FindControl("hidden");
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(hidden->isEnabled());
    EXPECT_EQ(m_pm.FindControl<QStackedWidget>("tabs")->currentIndex(), 1);

    QWidget* floating = m_pm.FindControl("floating");
    // The floating control's width and height come from right minus left and bottom minus top:
    // 50-10 and 60-20.
    EXPECT_EQ(floating->geometry(), QRect(10, 20, 40, 40));
    EXPECT_EQ(root->layout()->indexOf(floating), -1);  // placed absolutely, not by the layout
    EXPECT_EQ(root->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(root->layout()->spacing(), 4);

    m_pm.SetDPI(144);  // sizes follow the scale
    EXPECT_EQ(ok->width(), 120);
    EXPECT_EQ(floating->geometry(), QRect(15, 30, 60, 60));
    EXPECT_EQ(root->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
}

// "Special" is both registered in the factory and answered by the callback, so a QLabel proves the
// callback is asked first. "Button" is a built-in tag replaced by the factory's CustomControl.
// "Fancy" exists only in the factory.
TEST_F(DialogBuilderTest, AsksCallbackThenFactoryThenBuiltInsAndSkipsUnknownTags) {
    CControlFactory::GetInstance().RegistControl("Special",
                                                 [] { return new QPushButton("factory"); });
    CControlFactory::GetInstance().RegistControl("Button", [] { return new CustomControl(); });
    CControlFactory::GetInstance().RegistControl("Fancy", [] { return new CustomControl(); });
    RecordingCallback callback;
    const char* xml = R"(<VerticalLayout name="root">
        <Special name="a"/>
        <Button name="b"/>
        <Fancy name="f" colour="#FF00FF00" min="3"/>
        <NoSuchTag name="x"><Label name="child_of_unknown"/></NoSuchTag>
        <Label name="after"/>
      </VerticalLayout>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, &callback, &m_pm));
    ASSERT_NE(root, nullptr);
    m_pm.AttachRoot(root.get());

    // The callback wins over the factory, the factory over the built-in tag.
    EXPECT_NE(m_pm.FindControl<QLabel>("a"), nullptr);
    auto* custom = dynamic_cast<CustomControl*>(m_pm.FindControl("b"));
    EXPECT_NE(custom, nullptr);
    auto* fancy = dynamic_cast<CustomControl*>(m_pm.FindControl("f"));
    ASSERT_NE(fancy, nullptr);
    EXPECT_EQ(fancy->received.value("colour"), "#FF00FF00");
    EXPECT_EQ(fancy->received.value("min"), "3");
    // An unknown tag yields nothing, and nothing of its subtree is built.
    EXPECT_EQ(m_pm.FindControl("x"), nullptr);
    EXPECT_EQ(m_pm.FindControl("child_of_unknown"), nullptr);
    EXPECT_NE(m_pm.FindControl("after"), nullptr);
    // The callback is asked about "NoSuchTag" before the builder gives up on it, and about "Label"
    // because of the control named "after". "child_of_unknown" is never built.
    EXPECT_TRUE(callback.asked.contains("NoSuchTag"));
    EXPECT_TRUE(callback.asked.contains("Label"));
}

// Three part_btn are expected: one through the resource key XML_PART, and two from count="2". The
// missing file adds nothing, and self.xml, which includes itself, must end rather than recurse
// without end.
TEST_F(DialogBuilderTest, IncludesSubLayoutsByResourceKeyOrFileAndStopsRunawayNesting) {
    WriteFile("res.xml", R"(<Res><Layout key="XML_PART" file="XML/part.xml"/></Res>)");
    WriteFile(
        "XML/part.xml",
        R"(<Window><HorizontalLayout name="part_root"><Button name="part_btn"/></HorizontalLayout></Window>)");
    WriteFile("XML/self.xml",
              R"(<VerticalLayout><Include source="XML/self.xml"/></VerticalLayout>)");
    ASSERT_TRUE(CResourceManager::GetInstance().LoadResource("res.xml"));
    const char* xml = R"(<VerticalLayout name="root">
        <Include source="XML_PART"/>
        <Include source="XML/part.xml" count="2"/>
        <Include source="XML/missing.xml"/>
        <Include source="XML/self.xml"/>
      </VerticalLayout>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    ASSERT_NE(root, nullptr);
    m_pm.AttachRoot(root.get());
    EXPECT_EQ(m_pm.FindControlsByPrefix("part_btn").size(), 3);
    // The included layout's root is put straight under the including layout, with no wrapper
    // between them.
    EXPECT_EQ(root->findChild<QWidget*>("part_root")->parentWidget(), root.get());
}

// The expected 17 to 64 buttons show a bound on the number of included layouts in one build, not
// only on nesting depth. The count of two billion must not be repeated anywhere near that often.
TEST_F(DialogBuilderTest, IncludesThatMultiplyStopAtABoundedNumberOfLayouts) {
    // Each level includes itself twice: left alone, 2^16 layouts at the nesting limit.
    WriteFile(
        "XML/twice.xml",
        R"(<VerticalLayout><Button name="b"/><Include source="XML/twice.xml" count="2"/></VerticalLayout>)");
    const char* xml = R"(<VerticalLayout name="root">
        <Include source="XML/twice.xml"/>
        <Include source="XML/twice.xml" count="2000000000"/>
      </VerticalLayout>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    ASSERT_NE(root, nullptr);
    const int buttons = root->findChildren<QPushButton*>("b").size();
    EXPECT_GT(buttons, 16);
    EXPECT_LE(buttons, 64);

    // The bound is per build: the next build of the same builder includes again.
    std::unique_ptr<QWidget> again(builder.CreateFromText(
        R"(<VerticalLayout><Include source="XML/twice.xml"/></VerticalLayout>)", nullptr, &m_pm));
    ASSERT_NE(again, nullptr);
    // More than 16 buttons in the second build shows that the budget used up by the first build
    // was not carried over.
    EXPECT_GT(again->findChildren<QPushButton*>("b").size(), 16);
}

TEST_F(DialogBuilderTest, AnIncludedLayoutIsBuiltInItsPlaceAndStyledOnce) {
    // Built alone and then put into its parent, every control of an included layout was styled
    // a second time (under a control with its own style sheet: polished again from the top).
    WriteFile("XML/part.xml",
              R"(<Window><HorizontalLayout name="part_root" bkcolor="#FF1D2027">
                   <Button name="part_btn"/><Label name="part_label" textcolor="#FF9AA3AE"/>
                 </HorizontalLayout><Button name="second_root"/></Window>)");
    // Counts StyleChange events per object name across the whole application; unnamed widgets are
    // ignored, so only the test's named controls are counted.
    struct StyleChanges : QObject {
        QHash<QString, int> counts;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::StyleChange && !object->objectName().isEmpty()) {
                ++counts[object->objectName()];
            }
            return false;
        }
    } changes;
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet("QPushButton { color: #E6E8EB; }");
    qApp->installEventFilter(&changes);
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(
        R"(<VerticalLayout name="root" bkcolor="#FF14161B">
             <Include source="XML/part.xml"/>
             <HorizontalLayout name="inline_root" bkcolor="#FF1D2027">
               <Button name="inline_btn"/><Label name="inline_label" textcolor="#FF9AA3AE"/>
             </HorizontalLayout>
           </VerticalLayout>)",
        nullptr, &m_pm));
    // The filter and the previous style sheet are restored before the first ASSERT; a failing
    // ASSERT returns at once and would otherwise leave them on qApp for later tests.
    qApp->removeEventFilter(&changes);
    qApp->setStyleSheet(sheet);
    ASSERT_NE(root, nullptr);
    QWidget* part = root->findChild<QWidget*>("part_root");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->parentWidget(), root.get());
    // As for a window without a parent: the included layout gives its first root control only.
    EXPECT_EQ(root->findChild<QWidget*>("second_root"), nullptr);
    // Styled as often as the same controls written in place, not once more.
    EXPECT_GT(changes.counts.value("inline_btn"), 0);
    // Each included control is compared with its inline twin, which has the same tag, attributes
    // and position under a coloured parent, so any extra styling pass on included controls shows
    // as a larger count.
    EXPECT_EQ(changes.counts.value("part_btn"), changes.counts.value("inline_btn"));
    EXPECT_EQ(changes.counts.value("part_label"), changes.counts.value("inline_label"));
}

TEST_F(DialogBuilderTest, WithoutAParentOnlyTheFirstRootControlIsBuilt) {
    // Nothing would hold the others: they were built, never shown and never freed.
    WriteFile("XML/part.xml", R"(<Window><Button name="part"/><Button name="part"/></Window>)");
    // Each build without a parent must add exactly one widget, the root it returns. After the
    // unique_ptr frees it, the count must be back to this value, so no control of the skipped root
    // controls is left alive.
    const qsizetype before = QApplication::allWidgets().size();
    for (const char* xml :
         {R"(<Window><Font id="0" size="9"/><VerticalLayout name="root"/><Control/>
               <HorizontalLayout><Text font="0"/><Edit/></HorizontalLayout></Window>)",
          R"(<Include source="XML/part.xml" count="3"/>)"}) {
        CDialogBuilder builder;
        std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
        ASSERT_NE(root, nullptr) << xml;
        EXPECT_EQ(QApplication::allWidgets().size(), before + 1) << xml;
    }
    EXPECT_EQ(QApplication::allWidgets().size(), before);

    // Into a parent every root control of the window goes, and every repeat of an include (an
    // included layout is built on its own, so of it only its first root control).
    QWidget parent;
    CDialogBuilder builder;
    // The expected 4 buttons are a and b from the window, plus one part button from each of the
    // include's two repeats. The stack-allocated parent deletes them all when the test ends.
    builder.CreateFromText(R"(<Window><Button name="a"/><Button name="b"/></Window>)", nullptr,
                           &m_pm, &parent);
    builder.CreateFromText(R"(<Include source="XML/part.xml" count="2"/>)", nullptr, &m_pm,
                           &parent);
    EXPECT_EQ(parent.findChildren<QPushButton*>().size(), 4);
}

TEST_F(DialogBuilderTest, MalformedOrMissingLayoutGivesNoControl) {
    CDialogBuilder builder;
    // The Button element is never closed, so the XML is malformed and no control is built.
    EXPECT_EQ(builder.CreateFromText("<VerticalLayout><Button></VerticalLayout>", nullptr, &m_pm),
              nullptr);
    EXPECT_EQ(builder.Create("XML/none.xml", nullptr, &m_pm), nullptr);
}

// 32 is the width of 20 plus the left padding of 5 and the right padding of 7, held by a wrapper
// around the control. The wrapper follows the control's visibility, so a hidden control leaves no
// padding behind.
TEST_F(DialogBuilderTest, PaddingTakesRoomOnlyWhileTheControlIsShown) {
    const char* xml = R"(<HorizontalLayout name="root">
        <Button name="padded" width="20" padding="5,0,7,0"/>
      </HorizontalLayout>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    m_pm.AttachRoot(root.get());
    root->show();
    QWidget* padded = m_pm.FindControl("padded");
    QWidget* wrapper = padded->parentWidget();
    ASSERT_NE(wrapper, root.get());
    EXPECT_EQ(wrapper->sizeHint().width(), 32);
    padded->hide();
    EXPECT_TRUE(wrapper->isHidden());
    padded->show();
    EXPECT_FALSE(wrapper->isHidden());
}

}  // namespace

namespace {
// bkcolor is written alpha first (#AARRGGBB), while the style sheet gets rgba with alpha last. At
// DPI 144 the round corner of 6 becomes 9 and the border of 2 becomes 3.
TEST_F(DialogBuilderTest, OwnColoursAndBordersFollowTheScaleAndListRowsAreItems) {
    const char* xml = R"(<VerticalLayout name="root">
        <Control name="round" bkcolor="#FF00B4FF" borderround="6" bordersize="2"/>
        <List name="list"><HorizontalLayout name="row"><Label name="row_label"/></HorizontalLayout></List>
      </VerticalLayout>)";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    m_pm.AttachRoot(root.get());
    QWidget* round = m_pm.FindControl("round");
    EXPECT_TRUE(round->styleSheet().contains("border-radius:6px"));
    EXPECT_TRUE(round->styleSheet().contains("rgba(0,180,255,255)"));
    m_pm.SetDPI(144);
    EXPECT_TRUE(round->styleSheet().contains("border-radius:9px"));
    EXPECT_TRUE(round->styleSheet().contains("border-width:3px"));

    auto* list = m_pm.FindControl<QListWidget>("list");
    ASSERT_EQ(list->count(), 1);
    // A layout inside a List becomes the widget of a QListWidget item instead of a plain child.
    EXPECT_EQ(list->itemWidget(list->item(0)), m_pm.FindControl("row"));
}
}  // namespace

// With the range set before the value, 140 fits within 2-149. Were the value set first, it would
// be clamped to the default maximum of 99.
TEST_F(DialogBuilderTest, RangesAndGroupsApplyBeforeValuesWhateverTheParserOrder) {
    // A value above the default range of 0-99 survives only when the range comes first; many
    // controls make it likely that at least one would meet the other order.
    QString xml = "<VerticalLayout name=\"root\">";
    for (int i = 0; i < 40; ++i) {
        xml += QString("<Slider name=\"s%1\" value=\"140\" max=\"149\" min=\"2\"/>").arg(i);
    }
    xml += "<Slider name=\"low\" value=\"1\" min=\"5\" max=\"9\"/></VerticalLayout>";
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.CreateFromText(xml, nullptr, &m_pm));
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 40; ++i) {
        auto* slider = root->findChild<QSlider*>(QString("s%1").arg(i));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->value(), 140) << i;
        EXPECT_EQ(slider->minimum(), 2);
    }
    // A value of 1 with min 5 is raised to 5 once the range is in place.
    EXPECT_EQ(root->findChild<QSlider*>("low")->value(), 5);  // clamped into its own range
}

// The picture is red on its left half and blue on its right. Pixels at x=5 and x=35 of the
// 40-pixel image, and at x=5 and x=75 of the 80-pixel one, fall clearly inside each half, away
// from the seam.
TEST_F(DialogBuilderTest, SvgPicturesDrawTheSameFromTheirCacheAndFollowTheirSize) {
    WriteFile("pic.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
              "<rect x='0' y='0' width='5' height='10' fill='#ff0000'/>"
              "<rect x='5' y='0' width='5' height='10' fill='#0000ff'/></svg>");
    const ImageDesc desc = ImageDesc::Parse("pic.svg");
    auto draw = [&](int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(desc.Draw(painter, QRectF(0, 0, size, size)));
        return image;
    };
    const QImage first = draw(40);
    // Drawing the same description at the same size again must give an identical image whether or
    // not it comes from the cache.
    const QImage second = draw(40);  // from the cache
    EXPECT_EQ(first, second);
    EXPECT_EQ(QColor(first.pixel(5, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(first.pixel(35, 20)), QColor(Qt::blue));
    const QImage larger = draw(80);  // another size is drawn anew, not stretched
    EXPECT_EQ(QColor(larger.pixel(75, 40)), QColor(Qt::blue));
    EXPECT_EQ(QColor(larger.pixel(5, 40)), QColor(Qt::red));
}
