// The file dialogs of the window: where each opens (the user's documents, then the folder last
// used for that kind of file, kept in the program's settings), the name a save suggests (the
// profile's, macro's or gun's), and Qt's own dialog readable in the dark style.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "controls/CDeviceProfileUI.h"
#include "editors/CMacroControlUI.h"
#include "editors/CShootControlUI.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/StyleSheet.h"
#include "tests/app/MouseWindowFixture.h"

namespace q840::test {
namespace {

struct Asked {
    bool save;
    QString kind;
    QString start;
};

// The window's own dialogs (no chooser of the fixture's), answered through the seam.
class FileDialogTest : public MouseWindowTest {
protected:
    void SetUp() override {
        MouseWindowTest::SetUp();
        m_wnd->SetProfileFileChooser(nullptr);
        m_wnd->SetMacroFileChooser(nullptr);
        m_wnd->SetShootFileChooser(nullptr);
        ui::FileDialogSeam::SetAnswerer(
            [this](const ui::FileRequest& request, const QString& start) {
                m_asked.push_back({request.save, request.kind, start});
                return m_answer;
            });
    }
    void TearDown() override {
        ui::FileDialogSeam::SetAnswerer(nullptr);
        MouseWindowTest::TearDown();
    }
    void Click(QWidget* control) { m_wnd->PaintManager().SendNotify(control, ui::notify::kClick); }
    static QString Documents() {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }

    std::vector<Asked> m_asked;
    QString m_answer;
};

TEST_F(FileDialogTest, DialogsStartInTheDocumentsThenTheLastFolderAndSuggestTheName) {
    auto* bar = Page()->GetProfileBar();
    QWidget* exportButton = bar->findChild<QWidget*>("device_export_btn");
    QWidget* importButton = bar->findChild<QWidget*>("device_import_btn");
    ASSERT_NE(exportButton, nullptr);
    ASSERT_NE(importButton, nullptr);
    const QString profile =
        QString::fromStdString(bar->List().Entries()[size_t(bar->GetSelectedIndex())].name);

    // Never the program's working folder: the documents, with the profile's name.
    Click(exportButton);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].save);
    EXPECT_EQ(m_asked[0].start, QDir(Documents()).filePath(profile + ".json"));

    // Saved elsewhere: the next profile dialog, open or save, starts there.
    QTemporaryDir elsewhere;
    m_answer = elsewhere.filePath("kept.json");
    Click(exportButton);
    EXPECT_TRUE(QFileInfo::exists(m_answer));
    m_answer.clear();
    Click(importButton);
    ASSERT_EQ(m_asked.size(), 3u);
    EXPECT_FALSE(m_asked[2].save);
    EXPECT_EQ(m_asked[2].start, elsewhere.path());

    // A macro and a gun suggest their own names; their kinds keep their own folders.
    auto* macros = Page()->GetMacroEditor();
    Click(macros->findChild<QWidget*>("macro_btn_name_add"));
    const QString macro = macros->GetMacroNames().value(macros->GetSelectedMacro());
    ASSERT_FALSE(macro.isEmpty());
    Click(macros->findChild<QWidget*>("macro_btn_export"));
    ASSERT_EQ(m_asked.size(), 4u);
    EXPECT_EQ(m_asked[3].start, QDir(Documents()).filePath(macro + ".mac"));
    Click(Page()->GetShootEditor()->findChild<QWidget*>("shootdate_export_btn"));
    ASSERT_EQ(m_asked.size(), 5u);
    EXPECT_EQ(m_asked[4].start, QDir(Documents()).filePath(Text("shoot_gun_1") + ".shoot"));
}

TEST(FileDialogNames, ANameOfAnyCharactersMakesOneFileInTheFolder) {
    EXPECT_EQ(ui::FileNameFrom("a/b:c*?"), "a_b_c__");
    EXPECT_EQ(ui::FileNameFrom("../up"), "_up");
    EXPECT_EQ(ui::FileNameFrom(" 配置 1 "), "配置 1");
}

TEST_F(FileDialogTest, QtsOwnDialogHasReadableLabelsInTheDarkStyle) {
    // The style the program starts with.
    ASSERT_TRUE(ui::ApplyGlobalStyleSheet("style.qss", 96));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        // What is behind the label, as painted, against its text colour.
        const QPoint corner = label->mapTo(&dialog, QPoint(1, 1));
        const QColor behind = shot.pixelColor(corner * shot.devicePixelRatio());
        const QColor text = label->palette().color(QPalette::WindowText);
        const double a = luminance(behind) + 0.05, b = luminance(text) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), 4.5)
            << name << " " << text.name().toStdString() << " on " << behind.name().toStdString();
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace q840::test
