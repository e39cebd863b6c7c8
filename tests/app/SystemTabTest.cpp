// The System tab of the real window changes the desktop's own mouse settings: GNOME's keys (on
// GSettings' memory backend), an X server of the test's own (read back as `xset q` would), and
// where no desktop can be changed the tab says so and its controls are disabled.

#include <stdlib.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QSlider>
#include <QTemporaryDir>
#include <fstream>

#include "tests/app/MouseWindowFixture.h"
#include "tests/support/GnomeTestSettings.h"
#include "tests/support/XvfbServer.h"

namespace q840::test {
namespace {

// The window with the desktop the environment names for the System tab, chosen as the page is
// built; a fake settings program for that desktop on $PATH when `panel` is set.
class SystemTabTest : public MouseWindowTest {
protected:
    void Start(const char* desktop, bool panel) {
        setenv("Q840_DESKTOP_MOUSE", desktop, 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        const std::string bin = m_bin.path().toStdString();
        if (panel) {
            const std::string program = bin + "/gnome-control-center";
            std::ofstream(program) << "#!/bin/sh\nexit 0\n";
            chmod(program.c_str(), 0755);
        }
        setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
        MouseWindowTest::SetUp();
        Page()->ShowFunctionPanel(4);
    }
    void SetUp() override {}

    template <typename T>
    T* Find(const char* name) {
        return m_wnd->PaintManager().FindControl<T>(QString::fromLatin1(name));
    }
    QString Hint() { return Find<QLabel>("mouse_system_hint")->text(); }
    // The user moves a slider and lets it go, or ticks a box.
    void Move(const char* name, int value) {
        auto* slider = Find<QSlider>(name);
        ASSERT_NE(slider, nullptr) << name;
        slider->setValue(value);
        m_wnd->PaintManager().SendNotify(slider, ui::notify::kValueChanged, value);
    }
    void Tick(const char* name, bool on) {
        auto* box = Find<QAbstractButton>(name);
        ASSERT_NE(box, nullptr) << name;
        box->setChecked(on);
        m_wnd->PaintManager().SendNotify(box, ui::notify::kSelectChanged, on ? 1 : 0);
    }

    QTemporaryDir m_bin;
};

TEST_F(SystemTabTest, PointerSpeedPrecisionAndDoubleClickReachGnome) {
    GnomeTestSettings gnome;
    ASSERT_TRUE(gnome.Ready());
    Start("gnome", true);
    EXPECT_TRUE(Hint().contains("GNOME")) << Hint().toStdString();
    Move("pointer_speed_slider", 10);
    Move("pointer_speed_slider", 20);
    EXPECT_DOUBLE_EQ(gnome.Speed(), 1.0);
    Tick("pointer_precision_check", true);
    Tick("pointer_precision_check", false);
    EXPECT_EQ(gnome.AccelProfile(), "flat");
    Move("double_click_slider", 650);
    EXPECT_EQ(gnome.DoubleClick(), 650);
    // The wheel is no GNOME setting: its controls are off and say why; the desktop's own
    // settings are a click away.
    EXPECT_FALSE(Find<QWidget>("scroll_speed_slider")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("scrolls_page_check")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("scroll_speed_slider")->toolTip().contains("GNOME"));
    EXPECT_FALSE(Find<QWidget>("windowdeviceset_1")->isHidden());
    // Still kept with the profile as before.
    EXPECT_EQ(Page()->MouseProfile()->GetSystemSettings().mouseSpeed, 20);
}

TEST_F(SystemTabTest, PointerSpeedReachesTheXServer) {
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    Start("x11", false);
    auto acceleration = [&] {
        xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
        double factor = 0;
        if (auto* reply = xcb_get_pointer_control_reply(c, xcb_get_pointer_control(c), nullptr)) {
            factor = double(reply->acceleration_numerator) / reply->acceleration_denominator;
            free(reply);
        }
        xcb_disconnect(c);
        return factor;
    };
    EXPECT_TRUE(Hint().contains(QString::fromStdString(server.Display()))) << Hint().toStdString();
    Tick("pointer_precision_check", true);
    Move("pointer_speed_slider", 10);
    Move("pointer_speed_slider", 20);
    EXPECT_DOUBLE_EQ(acceleration(), 4.0);
    Move("pointer_speed_slider", 10);
    EXPECT_DOUBLE_EQ(acceleration(), 2.0);
    EXPECT_FALSE(Find<QWidget>("double_click_slider")->isEnabled());
    // No settings program of this desktop is installed: no button that does nothing.
    EXPECT_TRUE(Find<QWidget>("windowdeviceset_1")->isHidden());

    // A server gone away is said in the tab.
    server.Kill();
    Move("pointer_speed_slider", 15);
    EXPECT_TRUE(Hint().contains("did not take")) << Hint().toStdString();
}

TEST_F(SystemTabTest, WithoutADesktopToChangeTheTabSaysSoAndItsControlsAreOff) {
    Start("none", true);
    EXPECT_TRUE(Hint().contains("cannot be changed")) << Hint().toStdString();
    for (const char* name : {"pointer_speed_slider", "pointer_precision_check",
                             "scroll_speed_slider", "scrolls_page_check", "double_click_slider"}) {
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(Find<QWidget>("windowdeviceset_1")->isHidden());
}

}  // namespace
}  // namespace q840::test
