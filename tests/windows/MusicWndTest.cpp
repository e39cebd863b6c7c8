/*
 * Tests of the music preset window: RunModal and AnswerModal open it through MusicWnd::Edit on a
 * set of four named presets of three levels each, drive it with QTest mouse and key events or take
 * a screenshot of it, and then compare what Edit left in the set with a fresh copy.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "WindowsTestSupport.h"
#include "platform/ui/CPaintManagerUI.h"
#include "windows/MusicWnd.h"
#include "windows/WindowSupport.h"

using namespace q840;

namespace {

// Four presets with index 1 in use; tabs are numbered from 1, so index 1 is tab 2.
audio::AudioStyleSet Factory() {
    audio::AudioStyleSet s;
    s.style = 1;
    s.names = {L"第一组", L"第二组", L"第三组", L"第四组"};
    s.levels = {{{5, 5, 5}, {9, 3, 1}, {1, 3, 9}, {3, 9, 3}}};
    return s;
}

TEST(MusicWnd, UserEditsAPresetWithTheKeyboardAndTheMouseAndOkKeepsIt) {
    audio::AudioStyleSet styles = Factory();
    const int result = test::RunModal<MusicWnd>(
        [](MusicWnd& w) {
            // It opens on the preset in use, its levels in the sliders and beside them.
            EXPECT_TRUE(test::Find<QAbstractButton>(w, "audio_select_tab2")->isChecked());
            // Preset 1's levels {9, 3, 1} fill the r, g and b sliders, red 9.
            EXPECT_EQ(test::Find<QSlider>(w, "audio_r_slider")->value(), 9);
            EXPECT_EQ(test::Text(w, "audio_r_value"), "9");
            // Tab 4 is preset index 3, levels {3, 9, 3}.
            QTest::mouseClick(test::Find<QAbstractButton>(w, "audio_select_tab4"), Qt::LeftButton);
            EXPECT_EQ(test::Find<QSlider>(w, "audio_g_slider")->value(), 9);
            auto* blue = test::Find<QSlider>(w, "audio_b_slider");
            blue->setFocus();
            QTest::keyClick(blue, Qt::Key_Right);  // 3 -> 4
            EXPECT_EQ(test::Text(w, "audio_b_value"), "4");
            // A name typed and left; another emptied and left (offscreen no field has the focus
            // to lose, so the notification comes as the pump sends it).
            auto* name1 = test::Find<QLineEdit>(w, "audio_edit_name1");
            name1->selectAll();
            QTest::keyClicks(name1, "Bass");
            w.PaintManager().SendNotify(name1, ui::notify::kKillFocus);
            auto* name4 = test::Find<QLineEdit>(w, "audio_edit_name4");
            name4->clear();
            w.PaintManager().SendNotify(name4, ui::notify::kKillFocus);
            // An emptied name takes back the name it had.
            EXPECT_EQ(name4->text(), QString::fromUtf8("第四组"));
            QTest::mouseClick(test::Find<QAbstractButton>(w, "okbtn"), Qt::LeftButton);
        },
        [&] { return MusicWnd::Edit(nullptr, 96, &styles); });
    EXPECT_EQ(result, 1);
    // OK keeps the preset last shown, index 3, with blue raised to 4, the typed name and the
    // restored one.
    EXPECT_EQ(styles.style, 3);
    EXPECT_EQ(styles.levels[3], (std::array<int, 3>{3, 9, 4}));
    EXPECT_EQ(styles.names[0], L"Bass");
    EXPECT_EQ(styles.names[3], L"第四组");
}

TEST(MusicWnd, CloseAndEscapeKeepThePresetsAsTheyWere) {
    // Both ways out return 0 and leave the set equal to a fresh one, the slider change to preset
    // index 2 included.
    for (bool escape : {false, true}) {
        audio::AudioStyleSet styles = Factory();
        const int result = test::RunModal<MusicWnd>(
            [escape](MusicWnd& w) {
                QTest::mouseClick(test::Find<QAbstractButton>(w, "audio_select_tab3"),
                                  Qt::LeftButton);
                test::Find<QSlider>(w, "audio_r_slider")->setValue(0);
                if (escape) {
                    QTest::keyClick(&w, Qt::Key_Escape);
                } else {
                    QTest::mouseClick(test::Find<QAbstractButton>(w, "closebtn"), Qt::LeftButton);
                }
            },
            [&] { return MusicWnd::Edit(nullptr, 96, &styles); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(styles, Factory());
    }
}

TEST(MusicWnd, LaysOutAtItsSizeAtEachScale) {
    for (int scale : {96, 144}) {
        audio::AudioStyleSet styles = Factory();
        test::AnswerModal<MusicWnd>(
            [scale](MusicWnd& w) {
                const QImage image = test::Screenshot(w, QString("musicwnd_%1").arg(scale));
                // 369 x 276 at 100 %, within a pixel of rounding.
                EXPECT_NEAR(image.width(), 369 * scale / 96, 1);
                EXPECT_NEAR(image.height(), 276 * scale / 96, 1);
                for (const char* name :
                     {"okbtn", "closebtn", "audio_edit_name4", "audio_b_value"}) {
                    QWidget* control = w.FindControl(name);
                    EXPECT_NE(control, nullptr) << name;
                    if (control == nullptr) {
                        continue;
                    }
                    // Maps the control's rectangle into window coordinates, so a control pushed
                    // past the window's edge at either scale is caught.
                    const QRect inside = control->rect().translated(control->mapTo(&w, QPoint()));
                    EXPECT_TRUE(w.rect().contains(inside)) << name << " at " << scale;
                }
                return 0;
            },
            [&] { return MusicWnd::Edit(nullptr, scale, &styles); });
    }
    // Puts every window's scale back at 96 after the run at 144.
    windows::SetScaleOfAllWindows(96);
}

}  // namespace
