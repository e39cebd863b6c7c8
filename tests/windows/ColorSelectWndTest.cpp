/*
 * Tests of the colour selection window, run as a user would use it: AnswerModal opens the window
 * through Pick and hands it to a callback, which sets fields, checks buttons and sends the
 * matching notifications through the window's paint manager before pressing OK, Cancel or close.
 * Each test gets its own temporary user data folder, and the program folder points at the source
 * tree, so the window's palette file is made from the installed copy on first use. After the
 * window closes, the tests read that file back as JSON or raw bytes to see what each way out kept.
 * Other tests feed the window a FIFO or broken JSON in place of the palette file.
 */
#include <sys/stat.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/profile/JsonFileStore.h"
#include "platform/Paths.h"
#include "platform/ui/CColorPaletteUI.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/FieldNote.h"
#include "tests/support/TempDir.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/CColorSelectWnd.h"
#include "windows/CMsgWnd.h"

namespace q840 {
namespace {

using test::AnswerModal;
using test::Find;

class ColorSelectWndTest : public ::testing::Test {
protected:
    // The user folder lies inside this test's own temporary folder, so no palette file from an
    // earlier test is found; with Q840_SOURCE_DIR unset the program folder becomes just "/".
    void SetUp() override {
        ASSERT_TRUE(folders.IsValid());
        SetUserDataFolder(QString::fromStdString((folders / "user").string()) + "/");
        const QString source = qEnvironmentVariable("Q840_SOURCE_DIR");
        SetProgramFolder(source + "/");  // the installed palette file of DefaultData
    }
    // Both folders are cleared so a later test does not keep using this test's folders.
    void TearDown() override {
        SetUserDataFolder(QString());
        SetProgramFolder(QString());
    }
    // Sends the notification through the window's own paint manager, where the window handles it;
    // tests call it after setText or setChecked so the window acts on the change as it would on a
    // user's.
    static void Send(CColorSelectWnd& w, QWidget* control, const QString& type) {
        w.PaintManager().SendNotify(control, type);
    }
    // Reads the border colour out of the slot's style; 00B4FF is the border these tests expect on
    // a selected slot and nowhere else.
    static QColor Border(const QWidget* slot) {
        return ui::CDialogBuilder::StylePieceColour(slot, "border-color");
    }
    // Reads the file from disk on each call, so each call sees what the window last saved.
    Json::Value PaletteFile() const {
        return profile::JsonFileStore().ReadJsonFile(CColorSelectWnd::PaletteFilePath());
    }

    // Made before SetUp runs; SetUp fails the test if the folder could not be made.
    test::TempDir folders;
};

TEST_F(ColorSelectWndTest, EditsClampAndAnEmptySlotKeepsTheNextColourInTheFile) {
    uint32_t chosen = 0;
    const int result = AnswerModal<CColorSelectWnd>(
        [&](CColorSelectWnd& w) {
            // The user's palette file was made from the installed copy.
            EXPECT_TRUE(PaletteFile().isObject());
            // The opening colour 0xFF12AB56 has red 0x12, shown in decimal as 18.
            EXPECT_EQ(Find<QLineEdit>(w, "color_edit_r")->text(), "18");
            auto* blue = Find<QLineEdit>(w, "color_edit_b");
            // 999 is clamped to 255 when the field loses focus, so blue becomes FF and the result
            // 0xFF12ABFF, with alpha, red and green kept.
            blue->setText("999");
            Send(w, blue, ui::notify::kKillFocus);
            EXPECT_EQ(blue->text(), "255");
            EXPECT_EQ(w.GetResultColour(), 0xFF12ABFFu);

            // An empty slot, selected, shows it and takes the next colour.
            auto* slot = Find<QAbstractButton>(w, "collect_color_option_3");
            // Selecting the slot draws the selected border and makes it the slot the palette's
            // next colour goes into.
            slot->setChecked(true);
            Send(w, slot, ui::notify::kSelectChanged);
            EXPECT_EQ(Border(slot), QColor(0x00, 0xB4, 0xFF));
            auto* palette = Find<ui::CColorPaletteUI>(w, "Pallet");
            // The palette's new colour lands in slot 3 as its background and becomes the result,
            // replacing the clamped blue set above.
            palette->SetSelectColor(0xFF12AB00);
            Send(w, palette, ui::notify::kColorChanged);
            EXPECT_EQ(ui::CDialogBuilder::StylePieceColour(slot, "background-color"),
                      QColor(0x12, 0xAB, 0x00));
            Send(w, w.FindControl("okbtn"), ui::notify::kClick);
            return 1;
        },
        [&] { return CColorSelectWnd::Pick(nullptr, 96, 0xFF12AB56, false, &chosen); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, 0xFF12AB00u);
    // OK kept it in the file.
    const Json::Value stored =
        PaletteFile()["coloroptioninfo"]["palletDialogcollectcoloroption"][3];
    EXPECT_EQ(stored["color"].asString(), "FF12AB00");
    EXPECT_EQ(stored["UserData"].asString(), "1");
    EXPECT_EQ(PaletteFile()["coloroptioninfo"]["palletDialogcollectcoloroption_selectitem"].asInt(),
              3);
}

// Enter takes a typed field as leaving it does; a number taken in to its range says so beside the
// field.
TEST_F(ColorSelectWndTest, EnterTakesTheTypedFieldsAndATakenInNumberIsNoted) {
    uint32_t chosen = 0;
    const int result = AnswerModal<CColorSelectWnd>(
        [&](CColorSelectWnd& w) {
            // Selecting all first makes the typed text replace the field; the leading # is
            // accepted, Return takes it with alpha kept at FF, and green 0x40 shows as 64.
            auto* hex = Find<QLineEdit>(w, "color_edit_hex");
            hex->selectAll();
            QTest::keyClicks(hex, "#2040C0");
            QTest::keyClick(hex, Qt::Key_Return);
            EXPECT_EQ(w.GetResultColour(), 0xFF2040C0u);
            EXPECT_EQ(Find<QLineEdit>(w, "color_edit_g")->text(), "64");
            EXPECT_EQ(ui::FindFieldNote(&w), nullptr);  // taken as typed: nothing to say

            // 300 is clamped to 255, so red becomes FF and the rest of 0xFF2040C0 stays:
            // 0xFFFF40C0.
            auto* red = Find<QLineEdit>(w, "color_edit_r");
            red->selectAll();
            QTest::keyClicks(red, "300");
            QTest::keyClick(red, Qt::Key_Enter);  // the keypad's
            EXPECT_EQ(red->text(), "255");
            EXPECT_EQ(w.GetResultColour(), 0xFFFF40C0u);
            // The note is found by searching the window; it names the value the field was brought
            // back to.
            auto* note = qobject_cast<QLabel*>(ui::FindFieldNote(&w));
            EXPECT_NE(note, nullptr);
            if (note != nullptr) {
                EXPECT_TRUE(note->text().contains("255")) << note->text().toStdString();
                // Typing again in the field takes the note away.
                QTest::keyClick(red, Qt::Key_Backspace);
                EXPECT_EQ(ui::FindFieldNote(&w), nullptr);
            }
            Send(w, w.FindControl("okbtn"), ui::notify::kClick);
            return 1;
        },
        [&] { return CColorSelectWnd::Pick(nullptr, 96, 0xFF12AB56, false, &chosen); });
    EXPECT_EQ(result, 1);
    // The result is the clamped value, not 300.
    EXPECT_EQ(chosen, 0xFFFF40C0u);
}

TEST_F(ColorSelectWndTest, AKeptColourChangesOnlyInASlotTheUserSelectedAndCancelChangesNothing) {
    // Opens the window on 0xFF123456, checks slot 0 as the earlier run left it, selects the named
    // preset and presses the named button; the callback answers 1 only for OK.
    const auto pick = [&](const char* preset, const char* button, uint32_t* chosen) {
        return AnswerModal<CColorSelectWnd>(
            [&](CColorSelectWnd& w) {
                // The slot chosen last time shows its colour, but is not chosen again.
                auto* kept = Find<QAbstractButton>(w, "collect_color_option_0");
                // dui_userdata "1" marks a slot holding a kept colour.
                EXPECT_EQ(kept->property("dui_userdata").toString(), "1");
                EXPECT_FALSE(kept->isChecked());
                // Not the selected border, since the slot opens unselected.
                EXPECT_NE(Border(kept), QColor(0x00, 0xB4, 0xFF));
                auto* option = Find<QAbstractButton>(w, preset);
                option->setChecked(true);
                Send(w, option, ui::notify::kSelectChanged);
                Send(w, w.FindControl(button), ui::notify::kClick);
                return button == std::string("okbtn") ? 1 : 0;
            },
            [&] { return CColorSelectWnd::Pick(nullptr, 96, 0xFF123456, false, chosen); });
    };
    // Magenta kept in slot 0.
    uint32_t chosen = 0;
    // Slot 0 is selected before the palette changes, so the palette's colour goes into it; OK then
    // writes it to the file.
    ASSERT_EQ(AnswerModal<CColorSelectWnd>(
                  [&](CColorSelectWnd& w) {
                      auto* slot = Find<QAbstractButton>(w, "collect_color_option_0");
                      slot->setChecked(true);
                      Send(w, slot, ui::notify::kSelectChanged);
                      auto* palette = Find<ui::CColorPaletteUI>(w, "Pallet");
                      palette->SetSelectColor(0xFFFF00FF);
                      Send(w, palette, ui::notify::kColorChanged);
                      Send(w, w.FindControl("okbtn"), ui::notify::kClick);
                      return 1;
                  },
                  [&] { return CColorSelectWnd::Pick(nullptr, 96, 0xFF123456, false, &chosen); }),
              1);
    // Reads the whole file as bytes, so the later comparison catches any change to the file, its
    // formatting included.
    const auto bytes = [&] {
        std::ifstream in(CColorSelectWnd::PaletteFilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string kept = bytes();
    // The file holds colours as ARGB hex text, so magenta 0xFFFF00FF appears as FFFF00FF.
    ASSERT_NE(kept.find("FFFF00FF"), std::string::npos);

    // A preset, then Cancel (or the window's close): the file is as it was.
    chosen = 0;
    // laterbtn is Cancel and closebtn the window's close; both leave chosen at 0.
    EXPECT_EQ(pick("color_option_10", "laterbtn", &chosen), 0);
    EXPECT_EQ(pick("color_option_4", "closebtn", &chosen), 0);
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(bytes(), kept);

    // A preset confirmed is the result and the preset chosen; the kept colour stays.
    EXPECT_EQ(pick("color_option_10", "okbtn", &chosen), 1);
    // Preset 10 gives 0xFF0000FF; it becomes the result and the preset list's select index becomes
    // 10, while slot 0 keeps magenta.
    EXPECT_EQ(chosen, 0xFF0000FFu);
    const Json::Value info = PaletteFile()["coloroptioninfo"];
    EXPECT_EQ(info["palletDialogcollectcoloroption"][0]["color"].asString(), "FFFF00FF");
    EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 10);
}

TEST_F(ColorSelectWndTest, APaletteFileThatCannotBeReadIsSaidAndLeftAsItIs) {
    const std::filesystem::path file = CColorSelectWnd::PaletteFilePath();
    QDir().mkpath(QString::fromStdString(file.parent_path().string()));
    // A FIFO stands for a file without read permission, which root would read all the same.
    ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
    // Collects the text of each message box that opens.
    QStringList messages;
    uint32_t chosen = 0;
    // The answerer handles both windows that open modally: a message box is read and answered with
    // 1, the colour window is driven as a user would drive it.
    ui::ModalSeam::SetAnswerer([&](ui::WindowImplBase& window) {
        if (auto* box = dynamic_cast<CMsgWnd*>(&window)) {
            messages.push_back(Find<QLabel>(*box, "MessageText")->text());
            return 1;
        }
        // Slot 2 is selected before preset 10, and the preset's 0xFF0000FF becomes the result.
        auto& w = dynamic_cast<CColorSelectWnd&>(window);
        auto* slot = Find<QAbstractButton>(w, "collect_color_option_2");
        slot->setChecked(true);
        Send(w, slot, ui::notify::kSelectChanged);
        auto* preset = Find<QAbstractButton>(w, "color_option_10");
        preset->setChecked(true);
        Send(w, preset, ui::notify::kSelectChanged);
        Send(w, w.FindControl("okbtn"), ui::notify::kClick);
        return 1;
    });
    EXPECT_EQ(CColorSelectWnd::Pick(nullptr, 96, 0xFF123456, false, &chosen), 1);
    // Cleared so later tests open their windows without this answerer.
    ui::ModalSeam::SetAnswerer(nullptr);
    EXPECT_EQ(chosen, 0xFF0000FFu) << "the colour is chosen all the same";
    // One message, naming the file's path and why it could not be read.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(file.string())))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("it is not a regular file")) << messages[0].toStdString();
    // The FIFO is still there: the window neither replaced nor removed it.
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST_F(ColorSelectWndTest, OpensOverABrokenFileAndItsNextSavesMakeItSound) {
    const std::filesystem::path file = CColorSelectWnd::PaletteFilePath();
    // Each text breaks the file in its own way: empty, not JSON, an array at the top, a number in
    // place of coloroptioninfo's object, and a list of bad entries (a number, bad colour text,
    // wrong types) with an out-of-range select index and keys the window does not use.
    for (const char* broken :
         {"", "not json", "[1]", R"({"coloroptioninfo": 5})",
          R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [7, {"color": "FF00FF00",
             "UserData": "1"}, {"color": "zz"}, {"color": 5, "UserData": 3}],
             "palletDialogcollectcoloroption_selectitem": 99, "kept": true}, "other": [1]})"}) {
        {
            // Scoped so the stream is flushed and closed before the window reads the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << broken;
        }
        // Open makes the window without running it modally, so the test sends the notifications
        // itself, and unique_ptr destroys the window at the end of each pass.
        std::unique_ptr<CColorSelectWnd> w(CColorSelectWnd::Open(nullptr, 96, 0xFF12AB56, false));
        ASSERT_NE(w, nullptr) << broken;
        // A colour the file kept shows in its slot, whatever the entries around it hold.
        const bool kept = std::string(broken).find("FF00FF00") != std::string::npos;
        EXPECT_EQ(Find<QAbstractButton>(*w, "collect_color_option_1")
                      ->property("dui_userdata")
                      .toString() == "1",
                  kept)
            << broken;
        // Preset 2 and slot 5 are selected, then a palette colour, which goes into slot 5; OK
        // saves the palette.
        auto* preset = Find<QAbstractButton>(*w, "color_option_2");
        preset->setChecked(true);
        Send(*w, preset, ui::notify::kSelectChanged);
        auto* slot = Find<QAbstractButton>(*w, "collect_color_option_5");
        slot->setChecked(true);
        Send(*w, slot, ui::notify::kSelectChanged);
        auto* palette = Find<ui::CColorPaletteUI>(*w, "Pallet");
        palette->SetSelectColor(0xFF12AB00);
        Send(*w, palette, ui::notify::kColorChanged);
        Send(*w, w->FindControl("okbtn"), ui::notify::kClick);

        // After the save both lists hold 20 entries of eight hex digits each, however few or
        // broken the entries in the file were.
        const Json::Value info = PaletteFile()["coloroptioninfo"];
        for (const char* list : {"palletDialogcoloroption", "palletDialogcollectcoloroption"}) {
            ASSERT_TRUE(info[list].isArray()) << broken;
            ASSERT_EQ(info[list].size(), 20u) << broken;
            for (const Json::Value& entry : info[list]) {
                EXPECT_EQ(entry["color"].asString().size(), 8u) << broken;
            }
        }
        EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 2) << broken;
        EXPECT_EQ(info["palletDialogcollectcoloroption"][5]["color"].asString(), "FF12AB00");
        EXPECT_EQ(info["palletDialogcollectcoloroption"][5]["UserData"].asString(), "1");
        // Slot 1 keeps FF00FF00 when the file held it, else the FF272B34 the test expects for a
        // slot with nothing kept.
        EXPECT_EQ(info["palletDialogcollectcoloroption"][1]["color"].asString(),
                  kept ? "FF00FF00" : "FF272B34")
            << broken;
        EXPECT_EQ(info["palletDialogcollectcoloroption_selectitem"].asInt(), 5) << broken;
        if (kept) {  // what else the file held stays
            EXPECT_TRUE(info["kept"].asBool());
            EXPECT_EQ(PaletteFile()["other"][0].asInt(), 1);
        }
    }
}

TEST_F(ColorSelectWndTest, TheHexEditTakesSixDigitsAndTheOpeningColourStaysBeside) {
    uint32_t chosen = 0;
    EXPECT_EQ(AnswerModal<CColorSelectWnd>(
                  [&](CColorSelectWnd& w) {
                      auto* hex = Find<QLineEdit>(w, "color_edit_hex");
                      // The edit shows the opening colour 0xFF123456 without alpha, as six
                      // upper-case hex digits with no #.
                      EXPECT_EQ(hex->text(), "123456");
                      // Lower case and a leading # are taken; the edit shows upper case, and green
                      // 0xAB is 171.
                      hex->setText("#12ab00");
                      Send(w, hex, ui::notify::kKillFocus);
                      EXPECT_EQ(w.GetResultColour(), 0xFF12AB00u);
                      EXPECT_EQ(hex->text(), "12AB00");
                      EXPECT_EQ(Find<QLineEdit>(w, "color_edit_g")->text(), "171");
                      // Not a colour: the edit shows the colour as it was.
                      for (const char* wrong : {"12ab0", "12ab00ff", "ghijkl", ""}) {
                          // Five digits, eight digits, letters that are not hex and an empty text
                          // are each refused, and the result keeps 0xFF12AB00.
                          hex->setText(wrong);
                          Send(w, hex, ui::notify::kKillFocus);
                          EXPECT_EQ(hex->text(), "12AB00") << wrong;
                          EXPECT_EQ(w.GetResultColour(), 0xFF12AB00u) << wrong;
                      }
                      // Typed components show in hexadecimal too; the opening colour stays.
                      auto* red = Find<QLineEdit>(w, "color_edit_r");
                      // 300 is clamped to 255, so red FF joins green AB and blue 00 as FFAB00.
                      red->setText("300");
                      Send(w, red, ui::notify::kKillFocus);
                      EXPECT_EQ(hex->text(), "FFAB00");
                      // color_old_show keeps the opening colour 0x123456 while the result changes.
                      auto* old = w.FindControl("color_old_show");
                      EXPECT_EQ(ui::CDialogBuilder::StylePieceColour(old, "background-color"),
                                QColor(0x12, 0x34, 0x56));
                      Send(w, w.FindControl("okbtn"), ui::notify::kClick);
                      return 1;
                  },
                  [&] { return CColorSelectWnd::Pick(nullptr, 96, 0xFF123456, false, &chosen); }),
              1);
    EXPECT_EQ(chosen, 0xFFFFAB00u);
}

TEST(ColorSelectWnd, TextsAndScales) {
    // All four bytes, alpha first, in upper-case hex.
    EXPECT_EQ(CColorSelectWnd::ColourText(0xFF12AB00), "FF12AB00");
    CColorSelectWnd w;
    ASSERT_TRUE(w.Create(nullptr, "PalletDialog"));
    // A DPI of 100 leaves the paint manager at 96, while 144 is taken.
    w.SetDialogDpi(100);
    EXPECT_EQ(w.PaintManager().GetDPI(), 96);
    w.SetDialogDpi(144);
    EXPECT_EQ(w.PaintManager().GetDPI(), 144);
    // Hiding the seven-colour option hides its layout and turns the option off.
    w.ShowSevenColourOption(false);
    EXPECT_FALSE(test::Shown(w, "7color_layout"));
    EXPECT_FALSE(w.GetSevenColour());
    // Created directly rather than through Pick, so the test closes it itself.
    w.Close();
}

}  // namespace
}  // namespace q840
