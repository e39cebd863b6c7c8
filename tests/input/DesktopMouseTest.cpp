// The desktops the System tab changes, each against a desktop of the test's own: GNOME's keys on
// GSettings' memory backend, an X server (Xvfb) read back through its pointer control, KDE's
// files in a configuration folder of the test's, and which desktop the environment picks.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "platform/input/DesktopMouseBackends.h"
#include "platform/input/DesktopMouseSettings.h"
#include "tests/support/GnomeTestSettings.h"
#include "tests/support/XvfbServer.h"

using namespace q840;
using namespace q840::input;

namespace {

// Reads the whole file into one string, so the KDE test can compare each configuration file byte
// for byte with the text it expects.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Asks the X server directly, over a connection of its own, so the check does not go through the
// settings object under test. The starting value {0, 0, -1} is what comes back when the connection
// or the reply fails. xcb_connect hands back a connection object even when it fails, which is why
// xcb_disconnect runs on both paths.
XPointerControl ServerPointerControl(const std::string& display) {
    XPointerControl control{0, 0, -1};
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) == 0) {
        if (auto* reply = xcb_get_pointer_control_reply(c, xcb_get_pointer_control(c), nullptr)) {
            control = {reply->acceleration_numerator, reply->acceleration_denominator,
                       reply->threshold};
            free(reply);
        }
    }
    xcb_disconnect(c);
    return control;
}

}  // namespace

// Passing ~0u as the mask applies every field. Pointer speeds 20, 1 and 10 land on GNOME speeds
// 1.0, -1.0 and 0.0. Precision false gives the "flat" profile and true gives "adaptive".
TEST(DesktopMouse, GnomeTakesSpeedAccelerationAndDoubleClickInItsOwnRanges) {
    test::GnomeTestSettings gnome;
    ASSERT_TRUE(gnome.Ready());
    auto desktop = MakeDesktopMouseSettings("gnome");
    ASSERT_NE(desktop, nullptr);
    // Supported() is a bit mask of the fields this desktop accepts, and neither wheel bit is set.
    EXPECT_EQ(desktop->Supported() & (kDesktopScrollLines | kDesktopScrollPage), 0u)
        << "GNOME has no wheel settings";
    std::string why;
    DesktopMouseValues values;
    values.pointerSpeed = 20;
    values.pointerPrecision = false;
    values.doubleClickMs = 700;
    ASSERT_TRUE(desktop->Apply(values, ~0u, &why)) << why;
    EXPECT_DOUBLE_EQ(gnome.Speed(), 1.0);
    EXPECT_EQ(gnome.AccelProfile(), "flat");
    EXPECT_EQ(gnome.DoubleClick(), 700);

    // Only what is named changes; both ends and the middle notch land on GNOME's.
    values.pointerSpeed = 1;
    values.pointerPrecision = true;
    values.doubleClickMs = 300;
    // Only the speed bit is in the mask. Precision true and 300 ms are ignored, so the profile
    // stays "flat" and the double-click time stays 700.
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerSpeed, &why)) << why;
    EXPECT_DOUBLE_EQ(gnome.Speed(), -1.0);
    EXPECT_EQ(gnome.AccelProfile(), "flat");
    EXPECT_EQ(gnome.DoubleClick(), 700);
    values.pointerSpeed = 10;
    // With the precision bit added, the same precision true now turns the profile to "adaptive".
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerSpeed | kDesktopPointerPrecision, &why));
    EXPECT_DOUBLE_EQ(gnome.Speed(), 0.0);
    EXPECT_EQ(gnome.AccelProfile(), "adaptive");
}

// Pointing both schema search paths at an empty folder means GNOME's schema cannot be found. Apply
// must then return false with a reason containing "not installed".
TEST(DesktopMouse, GnomeWithoutItsSchemaSaysSoInsteadOfEndingTheProgram) {
    QTemporaryDir empty;
    setenv("GSETTINGS_SCHEMA_DIR", empty.path().toUtf8().constData(), 1);
    setenv("XDG_DATA_DIRS", empty.path().toUtf8().constData(), 1);
    // The memory backend keeps the test from writing to the real user's settings.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    auto desktop = MakeDesktopMouseSettings("gnome");
    std::string why;
    EXPECT_FALSE(desktop->Apply(DesktopMouseValues{}, ~0u, &why));
    EXPECT_NE(why.find("not installed"), std::string::npos) << why;
}

// Speed 20 becomes an acceleration of 4.0 with a threshold of 4. Speed 10 becomes 2/1 and speed 3
// becomes 3/5. Turning precision off makes numerator equal denominator, which is an acceleration
// of 1.
TEST(DesktopMouse, AnXServerTakesSpeedAsAccelerationAndPrecisionAsItsThreshold) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    auto desktop = MakeDesktopMouseSettings("x11");
    ASSERT_NE(desktop, nullptr);
    EXPECT_NE(desktop->Name().find(server.Display()), std::string::npos);
    std::string why;
    DesktopMouseValues values;
    values.pointerSpeed = 20;
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerSpeed, &why)) << why;
    XPointerControl read = ServerPointerControl(server.Display());
    // Only the ratio is checked here, because any numerator and denominator that divide to 4.0
    // will do.
    EXPECT_EQ(read.numerator * 1.0 / read.denominator, 4.0);
    EXPECT_EQ(read.threshold, 4);

    values.pointerSpeed = 10;  // the server's own default
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerSpeed, &why)) << why;
    read = ServerPointerControl(server.Display());
    EXPECT_EQ(read.numerator, 2);
    EXPECT_EQ(read.denominator, 1);

    values.pointerSpeed = 3;
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerSpeed, &why)) << why;
    read = ServerPointerControl(server.Display());
    EXPECT_EQ(read.numerator, 3);
    EXPECT_EQ(read.denominator, 5);

    values.pointerPrecision = false;  // no acceleration: the pointer goes as the mouse does
    ASSERT_TRUE(desktop->Apply(values, kDesktopPointerPrecision, &why)) << why;
    read = ServerPointerControl(server.Display());
    EXPECT_EQ(read.numerator, read.denominator);

    // The double-click time is no X server's: asked alone, nothing is sent.
    EXPECT_TRUE(desktop->Apply(values, kDesktopDoubleClick, &why));

    // Once the server is gone, Apply fails and its reason says "cannot be reached".
    server.Kill();
    EXPECT_FALSE(desktop->Apply(values, kDesktopPointerSpeed, &why));
    EXPECT_NE(why.find("cannot be reached"), std::string::npos) << why;
}

// Only the named keys change. DoubleClickInterval[$e]=400 becomes DoubleClickInterval=650 without
// the [$e] marker. WheelScrollLines=7 joins the [KDE] group before its blank line. Every other
// group and key stays as written, including the per-device Libinput group. A new [Mouse] group
// gets acceleration 1.000 for speed 20 and a flat profile for precision off.
TEST(DesktopMouse, KdeFilesKeepEverythingButTheValuesChanged) {
    QTemporaryDir home;
    const std::string folder = home.path().toStdString() + "/config";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // No session bus: a KWin or a KDE program of the desktop the test runs on hears nothing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/q840-test-bus", 1);
    // The configuration folder must exist before the files inside it can be written.
    mkdir(folder.c_str(), 0700);
    {
        // The block ends both streams, so their text reaches the disk before Apply reads the
        // files.
        std::ofstream globals(folder + "/kdeglobals");
        globals << "[General]\nColorScheme=BreezeDark\n\n[KDE]\nLookAndFeelPackage=x\n"
                   "DoubleClickInterval[$e]=400\n\n[WM]\nactiveBackground=1,2,3\n";
        std::ofstream input(folder + "/kcminputrc");
        input << "[Libinput][1133][49291][Some Mouse]\nPointerAcceleration=0.200\n";
    }
    auto desktop = MakeDesktopMouseSettings("kde");
    ASSERT_NE(desktop, nullptr);
    DesktopMouseValues values;
    values.pointerSpeed = 20;
    values.pointerPrecision = false;
    values.scrollLines = 7;
    values.doubleClickMs = 650;
    std::string why;
    ASSERT_TRUE(desktop->Apply(values, ~0u, &why)) << why;
    EXPECT_EQ(ReadFile(folder + "/kdeglobals"),
              "[General]\nColorScheme=BreezeDark\n\n[KDE]\nLookAndFeelPackage=x\n"
              "DoubleClickInterval=650\nWheelScrollLines=7\n\n[WM]\nactiveBackground=1,2,3\n");
    EXPECT_EQ(ReadFile(folder + "/kcminputrc"),
              "[Libinput][1133][49291][Some Mouse]\nPointerAcceleration=0.200\n\n[Mouse]\n"
              "XLbInptPointerAcceleration=1.000\nX11LibInputXAccelProfileFlat=true\n");

    // A folder that cannot be written is said, not passed over.
    chmod(folder.c_str(), 0500);
    // The failure is checked only when the folder really refused writes. Root ignores the 0500
    // mode, so the check is skipped for root.
    if (access((folder + "/x").c_str(), F_OK) != 0 && geteuid() != 0) {
        EXPECT_FALSE(desktop->Apply(values, kDesktopDoubleClick, &why));
        EXPECT_FALSE(why.empty());
    }
    // Restoring write permission lets QTemporaryDir delete the folder at the end.
    chmod(folder.c_str(), 0700);
}

// Each case sets the three variables and asks which desktop to change. The window-system flag set
// to false always gives none, even under GNOME.
TEST(DesktopMouse, TheEnvironmentPicksTheDesktopAndAnUnknownWaylandCompositorGetsNone) {
    struct Case {
        const char* current;  // XDG_CURRENT_DESKTOP
        const char* wayland;  // WAYLAND_DISPLAY
        const char* display;  // DISPLAY
        bool windowSystem;
        // The expected Name() of the chosen desktop.
        const char* name;  // empty: none
    };
    const Case cases[] = {
        {"ubuntu:GNOME", "wayland-0", ":0", true, "GNOME"},
        {"KDE", "wayland-0", ":1", true, "KDE Plasma"},
        {"sway", "wayland-1", ":0", true, ""},  // Xwayland beside it moves nothing
        {"", "", ":5", true, "the X server :5"},
        {"XFCE", "", ":0", true, "the X server :0"},
        {"GNOME", "", ":0", false, ""},  // offscreen: never the desktop the test runs on
        {"", "", "", true, ""},
    };
    // Both variables are cleared so that only the three set in each case steer the choice.
    unsetenv("Q840_DESKTOP_MOUSE");
    unsetenv("XDG_SESSION_TYPE");
    for (const Case& c : cases) {
        setenv("XDG_CURRENT_DESKTOP", c.current, 1);
        setenv("WAYLAND_DISPLAY", c.wayland, 1);
        setenv("DISPLAY", c.display, 1);
        std::string why;
        auto chosen = ChooseDesktopMouseSettings(c.windowSystem, &why);
        EXPECT_EQ(chosen != nullptr ? chosen->Name() : "", c.name) << c.current;
        // A reason is given exactly when no desktop was chosen.
        EXPECT_EQ(why.empty(), chosen != nullptr) << c.current;
    }
    // The override "none" gives no desktop even with a window system present.
    setenv("Q840_DESKTOP_MOUSE", "none", 1);
    std::string why;
    EXPECT_EQ(ChooseDesktopMouseSettings(true, &why), nullptr);
}

// PATH points only at an empty temporary folder. The result stays empty until a matching
// executable exists there, and it stays empty for a desktop without a known program (sway), even
// when both programs are installed.
TEST(DesktopMouse, TheSettingsProgramIsTheDesktopsOwnAndOnlyWhenInstalled) {
    QTemporaryDir bin;
    const std::string folder = bin.path().toStdString();
    unsetenv("Q840_DESKTOP_MOUSE");
    setenv("PATH", folder.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    EXPECT_TRUE(DesktopSettingsProgram(false).empty());
    for (const char* program : {"gnome-control-center", "systemsettings"}) {
        // The unnamed stream closes at the end of this statement, so the script is written before
        // chmod makes it executable.
        std::ofstream(folder + "/" + program) << "#!/bin/sh\n";
        chmod((folder + "/" + program).c_str(), 0755);
    }
    EXPECT_EQ(DesktopSettingsProgram(false),
              (std::vector<std::string>{"gnome-control-center", "mouse"}));
    // Passing true asks for GNOME's keyboard panel instead of its mouse panel.
    EXPECT_EQ(DesktopSettingsProgram(true),
              (std::vector<std::string>{"gnome-control-center", "keyboard"}));
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_EQ(DesktopSettingsProgram(false),
              (std::vector<std::string>{"systemsettings", "kcm_mouse"}));
    setenv("XDG_CURRENT_DESKTOP", "sway", 1);
    EXPECT_TRUE(DesktopSettingsProgram(false).empty());
}
