// What the desktops send, read as the sources read it: the i3 IPC's framing over a stream that
// arrives in pieces, its window events, Hyprland's event lines, the KWin script, and which source
// a session's environment chooses.
#include "core/rules/WindowEvents.h"

#include <gtest/gtest.h>

#include <map>

#include "core/rules/SourceChoice.h"

using namespace q840::rules;

namespace {

TEST(I3IpcTest, MessagesAreTakenWholeFromAStreamThatArrivesInPieces) {
    const std::string subscribe = i3ipc::Encode(i3ipc::kSubscribe, R"(["window"])");
    EXPECT_EQ(subscribe, std::string("i3-ipc\x0a\0\0\0\x02\0\0\0[\"window\"]", 24));

    const std::string first = i3ipc::Encode(i3ipc::kSubscribe, R"({"success":true})");
    const std::string second = i3ipc::Encode(i3ipc::kEventWindow, R"({"change":"focus"})");
    const std::string stream = first + second;
    // Every split of the stream gives the same two messages.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        std::string buffer = stream.substr(0, cut);
        std::vector<i3ipc::Message> got;
        i3ipc::Message m;
        while (i3ipc::TakeMessage(buffer, &m) == i3ipc::Take::Message) {
            got.push_back(m);
        }
        buffer += stream.substr(cut);
        while (i3ipc::TakeMessage(buffer, &m) == i3ipc::Take::Message) {
            got.push_back(m);
        }
        ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(got[0].type, i3ipc::kSubscribe);
        EXPECT_EQ(got[1].type, i3ipc::kEventWindow);
        EXPECT_EQ(got[1].payload, R"({"change":"focus"})");
        EXPECT_TRUE(buffer.empty());
    }
    // Not the IPC, or a length no event has: the connection goes rather than waiting forever.
    i3ipc::Message m;
    std::string bad = "HTTP/1.1 400";
    EXPECT_EQ(i3ipc::TakeMessage(bad, &m), i3ipc::Take::Bad);
    std::string huge = "i3-ipc" + std::string("\xff\xff\xff\x7f\x03\0\0\x80", 8);
    EXPECT_EQ(i3ipc::TakeMessage(huge, &m), i3ipc::Take::Bad);
}

TEST(I3IpcTest, FocusEventsNameTheWaylandOrXWaylandApplication) {
    const struct {
        const char* payload;
        bool focus;
        const char* cls;
        const char* instance;
        int64_t pid;
    } cases[] = {
        {R"({"change":"focus","container":{"app_id":"org.kde.konsole","pid":4242,
             "window_properties":null}})",
         true, "org.kde.konsole", "", 4242},
        {R"({"change":"focus","container":{"app_id":null,"pid":77,
             "window_properties":{"class":"steam_app_730","instance":"steam_app_730"}}})",
         true, "steam_app_730", "steam_app_730", 77},
        {R"({"change":"focus","container":{"app_id":"x","pid":-5}})", true, "x", "", 0},
        {R"({"change":"title","container":{"app_id":"org.kde.konsole"}})", false, "", "", 0},
        {R"({"change":"focus","container":"nothing"})", false, "", "", 0},
        {R"({"change":"focus"})", false, "", "", 0},
        {"not json", false, "", "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<ActiveApp> app = i3ipc::FocusedApp(c.payload);
        ASSERT_EQ(c.focus, app.has_value()) << c.payload;
        if (app) {
            EXPECT_EQ(app->className, c.cls);
            EXPECT_EQ(app->instance, c.instance);
            EXPECT_EQ(app->pid, c.pid);
        }
    }
}

TEST(HyprlandTest, ActiveWindowLinesGiveTheClassUpToTheFirstComma) {
    const struct {
        const char* line;
        bool active;
        const char* cls;
    } cases[] = {
        {"activewindow>>firefox,Mozilla Firefox", true, "firefox"},
        {"activewindow>>steam_app_730,Counter-Strike 2, the game", true, "steam_app_730"},
        {"activewindow>>,", true, ""},
        {"activewindow>>kitty", true, "kitty"},
        {"activewindowv2>>55d1c8d2f3a0", false, ""},
        {"workspace>>2", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const std::optional<ActiveApp> app = hyprland::ActiveWindowLine(c.line);
        ASSERT_EQ(c.active, app.has_value()) << c.line;
        if (app) {
            EXPECT_EQ(app->className, c.cls);
            EXPECT_EQ(app->Unknown(), *c.cls == '\0');
        }
    }
}

TEST(KWinScriptTest, TheScriptCallsUsBackForEveryActivatedWindowOnBothKWinVersions) {
    const std::string text = kwin::ScriptText("com.halvorn.Q840Vex", "/com/halvorn/Q840Vex");
    const std::string call =
        R"(callDBus("com.halvorn.Q840Vex", "/com/halvorn/Q840Vex", "com.halvorn.Q840Vex.Follow", "WindowActivated",)";
    EXPECT_NE(text.find(call), std::string::npos) << text;
    EXPECT_NE(text.find("workspace.windowActivated.connect(q840Report)"), std::string::npos);
    EXPECT_NE(text.find("workspace.clientActivated.connect(q840Report)"), std::string::npos);
    EXPECT_NE(text.find("window.resourceClass"), std::string::npos);
    EXPECT_NE(text.find("window.resourceName"), std::string::npos);
    EXPECT_NE(text.find("window.pid"), std::string::npos);
    // A bus name cannot break out of its string in the script.
    const std::string odd = kwin::ScriptText("a\"); evil(\"", "/p");
    EXPECT_EQ(odd.find("\"a\"); evil"), std::string::npos);
    EXPECT_NE(odd.find(R"("a\"); evil(\"")"), std::string::npos);
}

TEST(SourceChoiceTest, TheSessionsEnvironmentChoosesTheSource) {
    using Env = std::map<std::string, std::string>;
    const struct {
        const char* what;
        Env env;
        SourceKind kind;
        SourceNote note;
        std::vector<std::string> addresses;
    } cases[] = {
        {"Xorg",
         {{"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "KDE"}},
         SourceKind::X11,
         SourceNote::None,
         {":0"}},
        {"Plasma on Wayland",
         {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}},
         SourceKind::KWin,
         SourceNote::None,
         {}},
        {"sway",
         {{"DISPLAY", ":1"},
          {"WAYLAND_DISPLAY", "wayland-1"},
          {"SWAYSOCK", "/run/sway.sock"},
          {"XDG_CURRENT_DESKTOP", "sway"}},
         SourceKind::I3Ipc,
         SourceNote::None,
         {"/run/sway.sock"}},
        {"i3 on Xorg",
         {{"DISPLAY", ":0"}, {"I3SOCK", "/run/i3.sock"}},
         SourceKind::I3Ipc,
         SourceNote::None,
         {"/run/i3.sock"}},
        {"Hyprland",
         {{"WAYLAND_DISPLAY", "wayland-1"},
          {"HYPRLAND_INSTANCE_SIGNATURE", "abc"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"}},
         SourceKind::Hyprland,
         SourceNote::None,
         {"/run/user/1000/hypr/abc/.socket2.sock", "/tmp/hypr/abc/.socket2.sock"}},
        {"GNOME on Wayland",
         {{"DISPLAY", ":0"},
          {"WAYLAND_DISPLAY", "wayland-0"},
          {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
         SourceKind::X11,
         SourceNote::XWaylandOnlyGnome,
         {":0"}},
        {"GNOME on Wayland without XWayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}},
         SourceKind::None,
         SourceNote::XWaylandOnlyGnome,
         {}},
        {"another Wayland desktop",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "COSMIC"}},
         SourceKind::X11,
         SourceNote::XWaylandOnly,
         {":0"}},
        {"GNOME on Xorg",
         {{"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}},
         SourceKind::X11,
         SourceNote::None,
         {":0"}},
        {"a console", {}, SourceKind::None, SourceNote::NoDesktop, {}},
        {"empty values are unset",
         {{"DISPLAY", ""}, {"SWAYSOCK", ""}},
         SourceKind::None,
         SourceNote::NoDesktop,
         {}},
        {"forced",
         {{"DISPLAY", ":3"}, {"SWAYSOCK", "/s"}, {"Q840_APP_SOURCE", "x11"}},
         SourceKind::X11,
         SourceNote::None,
         {":3"}},
        {"forced off",
         {{"DISPLAY", ":3"}, {"Q840_APP_SOURCE", "none"}},
         SourceKind::None,
         SourceNote::None,
         {}},
    };
    for (const auto& c : cases) {
        const SourceChoice choice = ChooseSource([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.note, c.note) << c.what;
        EXPECT_EQ(choice.addresses, c.addresses) << c.what;
    }
}

}  // namespace
