/*
 * Builds Qt widget trees from XML layouts. A layout is read through the resource manager and
 * parsed into a DOM document. BuildRoot and BuildElement walk its elements: each control is made
 * by tag (the callback first, then the control factory, then a built-in table), has its attributes
 * set in a fixed order through a table of setters, is placed in its parent, and then gets its
 * children or list items built. Include elements are built by nested builders that share one
 * budget of included layouts. Colour and border attributes become per-control style sheets,
 * deferred while any build runs (s_building) and applied when the outermost build ends.
 */
#include "platform/ui/CDialogBuilder.h"

#include <QPointer>
#include <vector>

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/base/DebugLine.h"
#include "platform/RegularFile.h"
#include "platform/ui/CColorPaletteUI.h"
#include "platform/ui/CControlFactory.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/ImageDesc.h"
#include "platform/ui/StyleSheet.h"

namespace q840::ui {

namespace {

// The attributes of an element in an order that does not depend on how the XML parser stores
// them: what other attributes rely on first (a slider's range before its value, an option's group
// before its selection), the states last.
QVector<QDomAttr> OrderedAttributes(const QDomElement& element) {
    // Only names in these lists are placed by rank; every other attribute falls in the middle,
    // ordered by name, so the result is the same for any order the parser uses.
    static const QStringList kFirst = {"name", "class", "min", "max", "group"};
    static const QStringList kLast = {"value", "selected", "enabled", "visible"};
    const QDomNamedNodeMap map = element.attributes();
    QVector<QDomAttr> first, middle, last;
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attr = map.item(i).toAttr();
        if (kFirst.contains(attr.name())) {
            first.append(attr);
        } else if (kLast.contains(attr.name())) {
            last.append(attr);
        } else {
            middle.append(attr);
        }
    }
    // rank(order) compares two attributes by their position in order; it holds order by reference,
    // which stays valid because both lists are static.
    const auto rank = [](const QStringList& order) {
        return [&order](const QDomAttr& a, const QDomAttr& b) {
            return order.indexOf(a.name()) < order.indexOf(b.name());
        };
    };
    std::sort(first.begin(), first.end(), rank(kFirst));
    std::sort(last.begin(), last.end(), rank(kLast));
    std::sort(middle.begin(), middle.end(),
              [](const QDomAttr& a, const QDomAttr& b) { return a.name() < b.name(); });
    // For example, value="5" tooltip="t" max="10" bkcolor="#FF000000" min="0" comes out as min,
    // max, bkcolor, tooltip, value, so a slider's range exists before 5 is set.
    return first + middle + last;
}

}  // namespace

namespace {
// Bounds how many Include levels deep one build may go; the nested builder of an include has its
// includer's depth plus one.
constexpr int kMaxIncludeDepth = 16;
// Layouts one build may include in all: a layout that includes itself (or a large count) would
// otherwise multiply at every level of nesting. The skin includes four; at 1024 a hostile layout
// of a few hundred bytes kept the window's thread busy for seconds.
constexpr int kMaxIncludes = 64;

// Makes a padding wrapper follow its control's explicit show/hide, so that a hidden control
// takes no room (its padding included), as layouts expect.
class VisibilityFollower : public QObject {
public:
    // The follower is a child of the wrapper, so it is freed with it; it is installed as the
    // control's event filter.
    explicit VisibilityFollower(QWidget* wrapper) : QObject(wrapper), m_wrapper(wrapper) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // ShowToParent and HideToParent come with an explicit show() or hide() of the control
        // itself, so the wrapper mirrors the control's own state and not that of its window.
        if (event->type() == QEvent::ShowToParent) {
            m_wrapper->setVisible(true);
        } else if (event->type() == QEvent::HideToParent) {
            m_wrapper->setVisible(false);
        }
        // Returning false lets the control handle the event as usual.
        return false;
    }

private:
    QWidget* m_wrapper;
};

bool IsTrue(const QString& value) {
    // "TRUE", "True" and "1" count as true; "yes", "0" and an empty value count as false.
    return value.compare("true", Qt::CaseInsensitive) == 0 || value == "1";
}

// "#FF14161B" / "0xFF14161B" / "#14161B" -> a style sheet colour.
QString StyleColour(QString value) {
    value = value.trimmed();
    if (value.startsWith("0x", Qt::CaseInsensitive)) {
        value = value.mid(2);
    } else if (value.startsWith('#')) {
        value = value.mid(1);
    }
    bool ok = false;
    const quint32 argb = value.toUInt(&ok, 16);
    if (!ok) {
        return {};
    }
    // Eight digits carry alpha first: "#FF14161B" gives a=255, r=20, g=22, b=27 and so
    // "rgba(20,22,27,255)". "#14161B" has six digits, so alpha is taken as 255. A value that is
    // not hex returns an empty string.
    const int a = value.size() > 6 ? (argb >> 24) & 0xFF : 0xFF;
    return QString("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg(a);
}

// Layouts being built now: a control's style pieces are applied once, when it is scaled at the
// end of its build (or, for a control outside the layouts, when the outermost build ends), not
// once per piece.
int s_building = 0;
// QPointer makes a control deleted before the build ends read as null, so it is skipped; a control
// may be listed once for each piece set during the build.
std::vector<QPointer<QWidget>> s_deferredStyles;

int DpiOf(QWidget* control) {
    CPaintManagerUI* manager = CPaintManagerUI::FromControl(control);
    // Without a paint manager the control is styled at 96 DPI.
    return manager != nullptr ? manager->GetDPI() : 96;
}

// Per-control style pieces (background, text colour, border) kept as a property and turned into
// a style sheet that applies to this control only.
void SetStylePiece(QWidget* control, const QString& key, const QString& value) {
    static int s_nextId = 1;
    // Each control gets a number from a program-wide counter, and the style sheet's selector
    // matches that number.
    if (!control->property("dui_uid").isValid()) {
        control->setProperty("dui_uid", s_nextId++);
    }
    QVariantMap pieces = control->property("dui_style").toMap();
    // Pieces are keyed by style property, so setting the same one twice keeps the later value.
    pieces.insert(key, value);
    control->setProperty("dui_style", pieces);
    // This lets a plain QWidget paint the background its style sheet gives.
    control->setAttribute(Qt::WA_StyledBackground);
    // During a build the sheet is written once at the end, not once per piece.
    if (s_building > 0) {
        s_deferredStyles.emplace_back(control);
        return;
    }
    CDialogBuilder::ApplyStylePieces(control, DpiOf(control));
}

Qt::Alignment ParseAlign(const QString& value) {
    Qt::Alignment align;
    const QString v = value.toLower();
    if (v.contains("left"))
        align |= Qt::AlignLeft;
    if (v.contains("right"))
        align |= Qt::AlignRight;
    if (v.contains("center"))
        align |= Qt::AlignHCenter;
    if (v.contains("top"))
        align |= Qt::AlignTop;
    if (v.contains("bottom"))
        align |= Qt::AlignBottom;
    // With no vertical word the text is centred vertically: "right" gives AlignRight|AlignVCenter,
    // while "left top" gives AlignLeft|AlignTop.
    if (v.contains("vcenter") || !(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    return align;
}

QWidget* NewBox(bool vertical) {
    auto* box = new QWidget();
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    // Margins and spacing are zeroed so the style's defaults add no room around or between the
    // children.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}
}  // namespace

void CDialogBuilder::ApplyStylePieces(QWidget* control, int dpi) {
    const QVariantMap pieces = control->property("dui_style").toMap();
    if (pieces.isEmpty()) {
        return;
    }
    // QVariantMap iterates its keys in sorted order, so the same pieces always make the same text,
    // which lets the comparison below detect no change; {color, background-color} gives
    // "background-color:…;color:…;".
    QString body;
    for (auto it = pieces.constBegin(); it != pieces.constEnd(); ++it) {
        body += it.key() + ':' + it.value().toString() + ';';
    }
    // The selector *[dui_uid="7"] matches only the control with that number, so its rules do not
    // reach its children; the sheet is passed through ScaleStyleSheet at the given DPI.
    const QString sheet = ScaleStyleSheet(
        QString("*[dui_uid=\"%1\"]{%2}").arg(control->property("dui_uid").toInt()).arg(body), dpi);
    // Setting a style sheet polishes the control again, its children too: only when it changed.
    if (control->styleSheet() != sheet) {
        control->setStyleSheet(sheet);
    }
}

QColor CDialogBuilder::StylePieceColour(const QWidget* control, const QString& key) {
    const QString piece = control->property("dui_style").toMap().value(key).toString();
    // Reads back a piece written by StyleColour; spaces are removed first, so "rgba(20, 22, 27,
    // 255)" matches as well. Anything else, or a missing piece, gives an invalid QColor.
    static const QRegularExpression rgba(QStringLiteral("^rgba\\((\\d+),(\\d+),(\\d+),(\\d+)\\)$"));
    const QRegularExpressionMatch match = rgba.match(piece.simplified().remove(' '));
    if (!match.hasMatch()) {
        return {};
    }
    return QColor(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                  match.captured(4).toInt());
}

bool CDialogBuilder::ReadLayout(const QString& fileOrKey, QDomDocument& doc) {
    // The resource manager turns a key into a file name, which is opened under its resource path;
    // a file that is missing or not regular is logged and reported as false.
    const QString file = CResourceManager::GetInstance().GetLayoutFile(fileOrKey);
    QFile source;
    if (!OpenRegularFile(source, CResourceManager::GetInstance().GetResourcePath() + file)) {
        DebugLine("layout not found: %s", file.toUtf8().constData());
        return false;
    }
    // The file's bytes are decoded as UTF-8.
    return ParseLayout(QString::fromUtf8(source.readAll()), doc);
}

bool CDialogBuilder::ParseLayout(const QString& xml, QDomDocument& doc) {
    QString error;
    int line = 0;
    // A parse error is logged with its line, and false tells the callers not to build from doc.
    if (!doc.setContent(xml, &error, &line)) {
        DebugLine("layout: line %d: %s", line, error.toUtf8().constData());
        return false;
    }
    return true;
}

QWidget* CDialogBuilder::Create(const QString& fileOrKey, IDialogBuilderCallback* callback,
                                CPaintManagerUI* manager, QWidget* parent) {
    QDomDocument doc;
    // Returns null when the layout cannot be read or parsed.
    return ReadLayout(fileOrKey, doc) ? CreateFromDocument(doc, callback, manager, parent)
                                      : nullptr;
}

QWidget* CDialogBuilder::CreateFromText(const QString& xml, IDialogBuilderCallback* callback,
                                        CPaintManagerUI* manager, QWidget* parent) {
    QDomDocument doc;
    return ParseLayout(xml, doc) ? CreateFromDocument(doc, callback, manager, parent) : nullptr;
}

QWidget* CDialogBuilder::CreateFromDocument(const QDomDocument& doc,
                                            IDialogBuilderCallback* callback,
                                            CPaintManagerUI* manager, QWidget* parent) {
    m_callback = callback;
    m_manager = manager;
    // A top-level build (depth 0) starts a fresh budget of kMaxIncludes. A nested builder arrives
    // holding its includer's shared counter and keeps it, so all levels of one build draw from the
    // same 64.
    if (m_depth == 0 || !m_includesLeft) {
        m_includesLeft = std::make_shared<int>(kMaxIncludes);
    }
    // Each ++s_building is matched by EndBuild, which applies the deferred style pieces once the
    // count is back to zero.
    ++s_building;
    QWidget* root = BuildRoot(doc.documentElement(), parent);
    EndBuild();
    return root;
}

void CDialogBuilder::EndBuild() {
    if (--s_building == 0) {
        // Those the builds scaled have theirs already (unchanged: nothing is done again).
        std::vector<QPointer<QWidget>> deferred;
        // The list is swapped out first, so it is empty for the next outermost build.
        deferred.swap(s_deferredStyles);
        for (const QPointer<QWidget>& control : deferred) {
            if (control != nullptr) {
                ApplyStylePieces(control, DpiOf(control));
            }
        }
    }
}

bool CDialogBuilder::BuildContentInto(const QString& fileOrKey, QWidget* root,
                                      IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
    QDomDocument doc;
    // Fails without a widget to build into or without a readable layout.
    if (root == nullptr || !ReadLayout(fileOrKey, doc)) {
        return false;
    }
    m_callback = callback;
    m_manager = manager;
    // This build is top-level, so its include budget starts fresh.
    m_includesLeft = std::make_shared<int>(kMaxIncludes);
    // The root control of a window layout is its first control; its fonts come first.
    QDomElement element = doc.documentElement();
    if (element.tagName() == "Window") {
        // Font elements among the window's children are registered, and the first element that is
        // not Font, Default or Style is the root. The root element itself is not built again; only
        // its children go into root. For example, <Window><Font
        // id="1"/><VerticalLayout>…</VerticalLayout></Window> builds the VerticalLayout's children
        // into root.
        QDomElement first;
        for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == "Font") {
                m_fonts.insert(e.attribute("id"), e);
            } else if (first.isNull() && e.tagName() != "Default" && e.tagName() != "Style") {
                first = e;
            }
        }
        element = first;
    }
    // A Window element without a control, or an empty document, yields false.
    if (element.isNull()) {
        return false;
    }
    ++s_building;
    BuildChildren(element, root);
    EndBuild();
    return true;
}

QWidget* CDialogBuilder::BuildRoot(const QDomElement& root, QWidget* parent) {
    // A layout whose top element is not Window is built directly as a single control.
    if (root.tagName() != "Window") {
        return BuildElement(root, parent);
    }
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attr = attributes.item(i).toAttr();
        // Window attributes are kept as text for later reading; nothing is applied from them here.
        m_windowAttributes.insert(attr.name(), attr.value());
    }
    QWidget* first = nullptr;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == "Font") {
            m_fonts.insert(e.attribute("id"), e);
            continue;
        }
        if (e.tagName() == "Default" || e.tagName() == "Style") {
            continue;
        }
        // When there is no parent to own them, or in an included layout (m_singleRoot), controls
        // after the first are skipped.
        if ((parent == nullptr || m_singleRoot) && first != nullptr) {
            // Nothing would hold a second root control: it would be built and never freed (an
            // included layout, built into its place, gives its first root control as well).
            DebugLine("layout: a window without a parent has one root control; <%s> left out",
                      e.tagName().toUtf8().constData());
            continue;
        }
        QWidget* control = BuildElement(e, parent);
        if (first == nullptr) {
            first = control;
        }
    }
    return first;
}

QWidget* CDialogBuilder::CreateByTag(const QString& tag) {
    // A callback's control wins over the factory's, and the factory's over the built-in table, so
    // either can replace a built-in tag.
    if (m_callback != nullptr) {
        if (QWidget* control = m_callback->CreateControl(tag)) {
            return control;
        }
    }
    if (QWidget* control = CControlFactory::GetInstance().CreateControl(tag)) {
        return control;
    }
    using Maker = QWidget* (*)();
    static const QHash<QString, Maker> kBuiltInTags = {
        {"VerticalLayout", [] { return NewBox(true); }},
        {"HorizontalLayout", [] { return NewBox(false); }},
        {"TabLayout", []() -> QWidget* { return new QStackedWidget(); }},
        {"Container",
         []() -> QWidget* {
             auto* container = new QWidget();
             auto* grid = new QGridLayout(container);
             grid->setContentsMargins(0, 0, 0, 0);
             grid->setSpacing(0);
             return container;
         }},
        {"Control", [] { return new QWidget(); }},
        {"Button", []() -> QWidget* { return new QPushButton(); }},
        {"Option",
         []() -> QWidget* {
             auto* option = new QPushButton();
             option->setCheckable(true);
             // The "class" property lets style sheets tell option buttons apart from plain
             // buttons.
             option->setProperty("class", "option");
             return option;
         }},
        {"CheckBox", []() -> QWidget* { return new QCheckBox(); }},
        {"Label", []() -> QWidget* { return new QLabel(); }},
        {"Text", []() -> QWidget* { return new QLabel(); }},
        {"Edit", []() -> QWidget* { return new QLineEdit(); }},
        {"Slider", []() -> QWidget* { return new QSlider(Qt::Horizontal); }},
        {"Combo", []() -> QWidget* { return new QComboBox(); }},
        {"List", []() -> QWidget* { return new QListWidget(); }},
        {"Progress", []() -> QWidget* { return new QProgressBar(); }},
        {"ColorPalette", []() -> QWidget* { return new CColorPaletteUI(); }},
    };
    // An unknown tag gives null, which BuildElement logs and skips.
    if (const Maker make = kBuiltInTags.value(tag)) {
        return make();
    }
    return nullptr;
}

QWidget* CDialogBuilder::BuildElement(const QDomElement& element, QWidget* parent) {
    const QString tag = element.tagName();
    if (tag == "Include") {
        if (m_depth >= kMaxIncludeDepth) {
            DebugLine("layout: include nested too deeply: %s",
                      element.attribute("source").toUtf8().constData());
            return nullptr;
        }
        // count defaults to 1 and is at least 1, so "0", a negative number or a non-number each
        // build the layout once.
        const int count = qMax(1, element.attribute("count", "1").toInt());
        QWidget* first = nullptr;
        for (int i = 0; i < count; ++i) {
            if (parent == nullptr && first != nullptr) {
                // As for a window's root controls: without a parent only the first is kept.
                DebugLine("layout: an include without a parent is built once: %s",
                          element.attribute("source").toUtf8().constData());
                break;
            }
            // The counter is shared by every nested builder of this build, so a layout that
            // includes itself stops after 64 included layouts in all, whatever its count or depth.
            if (*m_includesLeft <= 0) {
                DebugLine("layout: more than %d included layouts, the rest left out: %s",
                          kMaxIncludes, element.attribute("source").toUtf8().constData());
                break;
            }
            --*m_includesLeft;
            // Built in its place: a subtree built alone and then put into its parent is styled
            // again from the top (every control below a control with its own style sheet is
            // polished again when that control changes parents).
            CDialogBuilder nested;
            // Each included layout gets its own builder, so its fonts and window attributes stay
            // separate, while the depth and the include budget carry over.
            nested.m_depth = m_depth + 1;
            nested.m_includesLeft = m_includesLeft;
            nested.m_singleRoot = true;
            QWidget* control =
                nested.Create(element.attribute("source"), m_callback, m_manager, parent);
            if (control != nullptr) {
                first = first ? first : control;
            }
        }
        // Only the first included control is returned; with a parent, the others are already in
        // it.
        return first;
    }

    QWidget* control = CreateByTag(tag);
    if (control == nullptr) {
        DebugLine("layout: unknown tag <%s>", tag.toUtf8().constData());
        return nullptr;
    }
    // The tag is recorded on the control so later code can tell which layout element made it.
    control->setProperty("dui_tag", tag);
    if (m_manager != nullptr) {
        m_manager->AttachControl(control);
    }
    for (const QDomAttr& attr : OrderedAttributes(element)) {
        if (attr.name() == "font") {
            // A font attribute naming a Font element sets that element's size as fontsize and,
            // when its bold is true, makes the font bold. An unknown font id falls through and is
            // set like any other attribute.
            const QDomElement font = m_fonts.value(attr.value());
            if (!font.isNull()) {
                SetAttribute(control, "fontsize", font.attribute("size"), m_manager);
                if (IsTrue(font.attribute("bold"))) {
                    QFont f = control->font();
                    f.setBold(true);
                    control->setFont(f);
                }
                continue;
            }
        }
        SetAttribute(control, attr.name(), attr.value(), m_manager);
    }
    // The control is placed in its parent before its children are built into it.
    AddToParent(control, parent);
    // The root alone, when asked: its children come with BuildContentInto.
    const bool content = !(m_rootOnly && !m_rootBuilt);
    m_rootBuilt = true;
    if (content) {
        BuildChildren(element, control);
    }
    if (m_manager != nullptr) {
        // Scaling happens after the children are built and placed.
        m_manager->ApplyScale(control, CPaintManagerUI::ScaleScope::Built);
    }
    return control;
}

void CDialogBuilder::BuildChildren(const QDomElement& element, QWidget* control) {
    // In a combo or list, children whose tag ends in "Element" become items; any other child,
    // including ComboEditContainerElement, is built as a control.
    const bool hasItems = qobject_cast<QComboBox*>(control) || qobject_cast<QListWidget*>(control);
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (hasItems && e.tagName().endsWith("Element") &&
            e.tagName() != "ComboEditContainerElement") {
            AddItem(control, e);
        } else {
            BuildElement(e, control);
        }
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(control)) {
        // The selected page is clamped to the pages present: selectedid 5 with 3 pages shows index
        // 2, and with no pages the index is 0.
        stack->setCurrentIndex(
            qBound(0, control->property("dui_selectedid").toInt(), qMax(0, stack->count() - 1)));
    }
}

void CDialogBuilder::AddItem(QWidget* control, const QDomElement& item) {
    const QString raw = item.attribute("text");
    // Items show the resolved text but keep the raw text at UserRole + 1, with userdata at
    // UserRole.
    const QString text = CResourceManager::GetInstance().Resolve(raw);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->addItem(text, item.attribute("userdata"));
        combo->setItemData(combo->count() - 1, raw, Qt::UserRole + 1);
        if (IsTrue(item.attribute("selected"))) {
            combo->setCurrentIndex(combo->count() - 1);
            // dui_previndex records the selection the layout gave.
            combo->setProperty("dui_previndex", combo->currentIndex());
        }
        // The combo is handed to the resource manager each time an item is added.
        CResourceManager::GetInstance().TrackControl(combo);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        auto* listItem = new QListWidgetItem(text, list);
        listItem->setData(Qt::UserRole, item.attribute("userdata"));
        listItem->setData(Qt::UserRole + 1, raw);
        if (IsTrue(item.attribute("selected"))) {
            list->setCurrentItem(listItem);
        }
    }
}

void CDialogBuilder::AddToParent(QWidget* control, QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    // A floating control is parented and raised but kept out of the layout, so it sits above its
    // laid-out siblings.
    if (control->property("dui_float").toBool()) {
        control->setParent(parent);
        control->raise();
        return;
    }
    // In a stack, each child is a page.
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        stack->addWidget(control);
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(parent)) {
        // A control inside a list is one row of it.
        auto* item = new QListWidgetItem(list);
        // The row takes the control's size hint as it is now, before the control's children are
        // built.
        item->setSizeHint(control->sizeHint());
        list->setItemWidget(item, control);
        return;
    }
    QLayout* layout = parent->layout();
    // Without a layout, the control is only parented and stays at its default position.
    if (layout == nullptr) {
        control->setParent(parent);
        return;
    }
    QWidget* item = control;
    const QStringList padding = control->property("dui_padding").toString().split(',');
    // Padding is four comma-separated numbers; "0,0,0,0", or any other count of parts, adds no
    // wrapper. The wrapper carries the padding as dui_inset and copies the control's size policy
    // so it stretches as the control would.
    if (padding.size() == 4 && control->property("dui_padding").toString() != "0,0,0,0") {
        // Padding is room around the control inside its parent: a wrapper with margins.
        auto* wrapper = new QWidget();
        auto* box = new QHBoxLayout(wrapper);
        box->setSpacing(0);
        wrapper->setProperty("dui_inset", control->property("dui_padding"));
        wrapper->setSizePolicy(control->sizePolicy());
        box->addWidget(control);
        // Keeps the wrapper's visibility in step with the control's explicit show and hide.
        control->installEventFilter(new VisibilityFollower(wrapper));
        // Only hidden here: showing a control without a parent would make it a window of its
        // own. It is shown with the parent it is added to below.
        if (control->isHidden()) {
            wrapper->hide();  // (a layout's "visible" attribute, or never shown yet)
        }
        if (m_manager != nullptr) {
            m_manager->ApplyScale(wrapper, CPaintManagerUI::ScaleScope::Built);
        }
        item = wrapper;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Every child of a grid goes to cell (0,0), so a Container's children overlap.
        grid->addWidget(item, 0, 0);
    } else {
        layout->addWidget(item);
    }
}

namespace {

// One attribute of a layout tag, applied to its control.
using AttributeSetter = void (*)(QWidget* control, const QString& name, const QString& value,
                                 CPaintManagerUI* manager);

// Kept as a "dui_" property for the layout engine and the program's code to read.
void KeepAsProperty(QWidget* control, const QString& name, const QString& value, CPaintManagerUI*) {
    // For example, width="120" becomes the property dui_width holding the text "120".
    control->setProperty(("dui_" + name).toUtf8().constData(), value);
}

void PassToCustom(QWidget* control, const QString& name, const QString& value) {
    // Controls that take attributes through IUIAttributes get the raw name and value.
    if (auto* custom = dynamic_cast<IUIAttributes*>(control)) {
        custom->SetAttribute(name, value);
    }
}

// min, max and value of a slider or progress bar, or of a custom control that takes them.
void SetRangeValue(QWidget* control, const QString& name, const QString& value, CPaintManagerUI*) {
    // A non-number becomes 0. OrderedAttributes sets min and max before value, so value="150" with
    // max="200" stays 150 rather than being clamped to the slider's earlier maximum.
    const int v = value.toInt();
    auto apply = [&](auto* range) {
        if (name == "min") {
            range->setMinimum(v);
        } else if (name == "max") {
            range->setMaximum(v);
        } else {
            range->setValue(v);
        }
    };
    if (auto* slider = qobject_cast<QSlider*>(control)) {
        apply(slider);
    } else if (auto* progress = qobject_cast<QProgressBar*>(control)) {
        apply(progress);
    } else {
        PassToCustom(control, name, value);
    }
}

template <typename Widget, typename Apply>
void ForWidget(QWidget* control, Apply apply) {
    if (auto* widget = qobject_cast<Widget*>(control)) {
        apply(widget);
    }
}

const QHash<QString, AttributeSetter>& AttributeSetters() {
    // The table is built once, on first use.
    static const QHash<QString, AttributeSetter> kSetters = [] {
        QHash<QString, AttributeSetter> t;
        t["name"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            c->setObjectName(v);
        };
        t["text"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            CResourceManager::GetInstance().SetControlText(c, v);
        };
        t["tooltip"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            CResourceManager::GetInstance().SetControlToolTip(c, v);
        };
        for (const char* kept :
             {"width", "height", "minwidth", "minheight", "maxwidth", "maxheight", "inset",
              "childpadding", "pos", "padding", "fontsize", "selectedid", "userdata"}) {
            // These attributes become only dui_ properties for other code to read; AddToParent,
            // for one, reads padding.
            t[kept] = &KeepAsProperty;
        }
        t["float"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            c->setProperty("dui_float", IsTrue(v));
        };
        t["visible"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            // Showing happens with the parent; an unparented control must not become a window.
            if (!IsTrue(v)) {
                c->hide();
            }
        };
        t["enabled"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            c->setEnabled(IsTrue(v));
        };
        // The group is kept as dui_group and, for a button when there is a manager, registered
        // with that manager.
        t["group"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI* m) {
            c->setProperty("dui_group", v);
            auto* button = qobject_cast<QAbstractButton*>(c);
            if (button != nullptr && m != nullptr) {
                m->AddOptionGroup(v, button);
            }
        };
        t["selected"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QAbstractButton>(c, [&](QAbstractButton* b) {
                // A button the layout marks selected becomes checkable, even a plain Button.
                b->setCheckable(true);
                b->setChecked(IsTrue(v));
            });
        };
        // The three share one setter, which tells them apart by name.
        t["min"] = t["max"] = t["value"] = &SetRangeValue;
        t["class"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            c->setProperty("class", v);
        };
        t["bkcolor"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            SetStylePiece(c, "background-color", StyleColour(v));
        };
        t["textcolor"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            SetStylePiece(c, "color", StyleColour(v));
        };
        t["bordercolor"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            SetStylePiece(c, "border-color", StyleColour(v));
        };
        t["bordersize"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            // A border size also sets a solid border style; "2" gives "border-width:2px".
            SetStylePiece(c, "border-style", "solid");
            SetStylePiece(c, "border-width", QString::number(v.toInt()) + "px");
        };
        t["borderround"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            // Only the first value of a comma list is used: "4,6" gives a 4px radius.
            SetStylePiece(c, "border-radius", QString::number(v.split(',')[0].toInt()) + "px");
        };
        t["align"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QLabel>(c, [&](QLabel* l) { l->setAlignment(ParseAlign(v)); });
            ForWidget<QLineEdit>(c, [&](QLineEdit* e) { e->setAlignment(ParseAlign(v)); });
        };
        t["wordwrap"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QLabel>(c, [&](QLabel* l) { l->setWordWrap(IsTrue(v)); });
        };
        t["cursor"] = [](QWidget* c, const QString& n, const QString& v, CPaintManagerUI*) {
            // Only "hand" sets a cursor here; the value also reaches controls that take custom
            // attributes.
            if (v == "hand") {
                c->setCursor(Qt::PointingHandCursor);
            }
            PassToCustom(c, n, v);
        };
        t["readonly"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QLineEdit>(c, [&](QLineEdit* e) { e->setReadOnly(IsTrue(v)); });
        };
        t["maxchar"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QLineEdit>(c, [&](QLineEdit* e) { e->setMaxLength(v.toInt()); });
        };
        t["vertical"] = [](QWidget* c, const QString&, const QString& v, CPaintManagerUI*) {
            ForWidget<QSlider>(c, [&](QSlider* s) {
                if (IsTrue(v)) {
                    // Only a true value changes the slider, which CreateByTag made horizontal.
                    s->setOrientation(Qt::Vertical);
                }
            });
        };
        return t;
    }();
    return kSetters;
}

}  // namespace

void CDialogBuilder::SetAttribute(QWidget* control, const QString& name, const QString& value,
                                  CPaintManagerUI* manager) {
    // The order of handling is: a known setter, then an image attribute kept as a property and
    // painted by ImagePainter, then a custom control's own handling, then a plain dui_ property.
    if (const AttributeSetter setter = AttributeSetters().value(name)) {
        setter(control, name, value, manager);
    } else if (IsImageAttribute(name)) {
        KeepAsProperty(control, name, value, manager);
        ImagePainter::Attach(control);
        // Repaints so the new image shows.
        control->update();
    } else if (auto* custom = dynamic_cast<IUIAttributes*>(control)) {
        custom->SetAttribute(name, value);
    } else {
        // Kept for the program's own code to read (e.g. "menu", "tag").
        KeepAsProperty(control, name, value, manager);
    }
}

}  // namespace q840::ui
