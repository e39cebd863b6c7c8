// What the desktops send, read as the sources read it: the i3 IPC's framing over a stream that
// arrives in pieces, its window events, Hyprland's event lines, the KWin script, and which source
// a session's environment chooses.
#include "core/rules/WindowEvents.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/rules/ActiveApp.h"
#include "core/rules/SourceChoice.h"

using namespace q840::rules;

namespace {

// The expected bytes show the frame: the "i3-ipc" magic, a little-endian length of 10 for the
// payload ["window"], a little-endian type of 2, then the payload itself, so 6 + 4 + 4 + 10 = 24
// bytes.
TEST(I3IpcTest, MessagesAreTakenWholeFromAStreamThatArrivesInPieces) {
    const std::string subscribe = i3ipc::Encode(i3ipc::kSubscribe, R"(["window"])");
    EXPECT_EQ(subscribe, std::string("i3-ipc\x0a\0\0\0\x02\0\0\0[\"window\"]", 24));

    const std::string first = i3ipc::Encode(i3ipc::kSubscribe, R"({"success":true})");
    const std::string second = i3ipc::Encode(i3ipc::kEventWindow, R"({"change":"focus"})");
    const std::string stream = first + second;
    // Every split of the stream gives the same two messages.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // Only the first cut bytes arrive at first, so TakeMessage must hand out only whole
        // messages and leave a partial header or payload in the buffer.
        std::string buffer = stream.substr(0, cut);
        std::vector<i3ipc::Message> got;
        i3ipc::Message m;
        while (i3ipc::TakeMessage(buffer, &m) == i3ipc::Take::Message) {
            got.push_back(m);
        }
        // The rest is appended to whatever the first loop left behind; the result matches an uncut
        // stream only if TakeMessage removed nothing but whole messages.
        buffer += stream.substr(cut);
        while (i3ipc::TakeMessage(buffer, &m) == i3ipc::Take::Message) {
            got.push_back(m);
        }
        ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(got[0].type, i3ipc::kSubscribe);
        EXPECT_EQ(got[1].type, i3ipc::kEventWindow);
        EXPECT_EQ(got[1].payload, R"({"change":"focus"})");
        // Both messages are taken and nothing is left over, so each take removes exactly its
        // header and payload.
        EXPECT_TRUE(buffer.empty());
    }
    // Not the IPC, or a length no event has: the connection goes rather than waiting forever.
    i3ipc::Message m;
    std::string bad = "HTTP/1.1 400";
    // Anything without the magic in front is Bad at once, rather than waiting for more bytes.
    EXPECT_EQ(i3ipc::TakeMessage(bad, &m), i3ipc::Take::Bad);
    // The length bytes read as 0x7fffffff little-endian. Only the header is present, so this is
    // refused from the header alone, before any payload could arrive.
    std::string huge = "i3-ipc" + std::string("\xff\xff\xff\x7f\x03\0\0\x80", 8);
    EXPECT_EQ(i3ipc::TakeMessage(huge, &m), i3ipc::Take::Bad);
}

// The app_id names a Wayland window, and the window_properties class and instance name an XWayland
// one. A negative pid comes out as 0. Changes other than focus, a container that is not an object,
// or text that is not JSON give no app.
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
        // Whether an app comes back must match the case; the payload is printed so a failing case
        // can be found.
        ASSERT_EQ(c.focus, app.has_value()) << c.payload;
        if (app) {
            EXPECT_EQ(app->className, c.cls);
            EXPECT_EQ(app->instance, c.instance);
            EXPECT_EQ(app->pid, c.pid);
        }
    }
}

// The prefix includes ">>", so "activewindowv2>>" is not taken for an active window. The class
// ends at the first comma, and a line without a comma gives the whole rest.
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
            // Unknown() is true exactly when the class came out empty, as in "activewindow>>,".
            EXPECT_EQ(app->Unknown(), *c.cls == '\0');
        }
    }
}

TEST(StartAnswersTest, TheTreeAndHyprlandsAnswersNameTheWindowInFrontAndEveryWindow) {
    // sway's tree: a Wayland window, and on another output an XWayland window with the focus
    // inside a floating container; workspaces and outputs are no windows.
    const std::string tree = R"({"type":"root","focused":false,"nodes":[
        {"type":"output","name":"HDMI-A-1","nodes":[
          {"type":"workspace","name":"1","focused":false,"nodes":[
            {"type":"con","app_id":"org.kde.konsole","pid":10,"focused":false,"nodes":[]}],
           "floating_nodes":[
            {"type":"floating_con","app_id":null,"pid":20,"focused":true,
             "window_properties":{"class":"steam_app_730","instance":"cs2"}}]}]},
        {"type":"output","name":"DP-1","nodes":[
          {"type":"workspace","name":"2","nodes":[
            {"type":"con","app_id":"firefox","pid":30,"nodes":[]}]}]}]})";
    // The focused node sits in floating_nodes, and its app_id is null, so the class and instance
    // come from window_properties.
    const std::optional<ActiveApp> front = i3ipc::FocusedInTree(tree);
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->className, "steam_app_730");
    EXPECT_EQ(front->instance, "cs2");
    EXPECT_EQ(front->pid, 20);
    std::vector<std::string> names;
    for (const ActiveApp& app : i3ipc::WindowsInTree(tree)) {
        names.push_back(app.Identifier());
    }
    // Windows come in document order: the workspace's nodes, then its floating_nodes, then the
    // next output. Outputs and workspaces add nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"org.kde.konsole", "steam_app_730", "firefox"}));
    // The focus on an empty workspace, or no tree at all: no window in front.
    EXPECT_FALSE(
        i3ipc::FocusedInTree(R"({"nodes":[{"type":"workspace","focused":true,"nodes":[]}]})")
            .has_value());
    // A cut-off tree is not parsed at all and gives no window, rather than part of one.
    EXPECT_FALSE(i3ipc::FocusedInTree("[1,2").has_value());
    EXPECT_TRUE(i3ipc::WindowsInTree("null").empty());
    // A tree deeper than any real one is walked without recursion.
    std::string deep;
    // Builds 200 nested "nodes" levels around one focused window; the walk must still reach the
    // innermost one.
    for (int i = 0; i < 200; ++i) {
        deep += R"({"nodes":[)";
    }
    deep += R"({"app_id":"x","focused":true})";
    for (int i = 0; i < 200; ++i) {
        deep += "]}";
    }
    EXPECT_EQ(i3ipc::WindowsInTree(deep).size(), 1u);

    // Hyprland: j/activewindow and j/clients on the request socket beside the event socket.
    EXPECT_EQ(hyprland::RequestSocketBeside("/run/user/1000/hypr/abc/.socket2.sock"),
              "/run/user/1000/hypr/abc/.socket.sock");
    // The answer's class and pid fill the app; address, initialClass and title do not change it
    // here.
    const std::optional<ActiveApp> active = hyprland::ActiveWindowAnswer(
        R"({"address":"0x55","class":"kitty","initialClass":"kitty","pid":4321,"title":"~"})");
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->className, "kitty");
    EXPECT_EQ(active->pid, 4321);
    // An empty object still counts as an answer and gives an app, only one whose class is unknown.
    ASSERT_TRUE(hyprland::ActiveWindowAnswer("{}").has_value());
    EXPECT_TRUE(hyprland::ActiveWindowAnswer("{}")->Unknown());
    // Text that is not JSON, such as an error reply from the socket, gives no app.
    EXPECT_FALSE(hyprland::ActiveWindowAnswer("unknown request").has_value());
    // Four entries give two apps: an empty class falls back to initialClass, while an object with
    // no class and the bare number 7 are dropped.
    const std::vector<ActiveApp> clients = hyprland::ClientsAnswer(
        R"([{"class":"firefox","pid":1},{"class":"","initialClass":"steam","pid":2},{},7])");
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].className, "firefox");
    EXPECT_EQ(clients[1].className, "steam");
}

TEST(RestartTest, ACompositorThatCameBackIsFoundByItsNewSocket) {
    namespace fs = std::filesystem;
    // The folder name carries this process's id so that runs side by side do not share sockets.
    const fs::path root = fs::temp_directory_path() / ("q840-restart-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "hypr" / "old");
    fs::create_directories(root / "hypr" / "new");
    // Binding a Unix socket creates its file, and closing the descriptor leaves that file on disk,
    // which is all the lookup looks at.
    const auto makeSocket = [](const fs::path& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
        ::close(fd);
    };
    // sway names its socket by its process: the one that came back has another number.
    makeSocket(root / "sway-ipc.1000.1.sock");
    makeSocket(root / "sway-ipc.1000.2.sock");
    // A plain file with a socket's name does not count as a socket.
    std::ofstream(root / "sway-ipc.1000.3.sock") << "a file, no socket";
    // A socket whose name lacks the sway pattern is not offered either.
    makeSocket(root / "other.sock");
    // The old socket is made an hour older than the new one. The expected list puts the newer
    // socket first and the last-used one after it.
    fs::last_write_time(root / "sway-ipc.1000.1.sock",
                        fs::last_write_time(root / "sway-ipc.1000.2.sock") - std::chrono::hours(1));
    EXPECT_EQ(SocketsAfterRestart(false, (root / "sway-ipc.1000.1.sock").string()),
              (std::vector<std::string>{(root / "sway-ipc.1000.2.sock").string(),
                                        (root / "sway-ipc.1000.1.sock").string()}));
    // For sway, the folder to watch is the one holding the last socket.
    EXPECT_EQ(WatchFoldersAfterRestart(false, (root / "sway-ipc.1000.1.sock").string()),
              std::vector<std::string>{root.string()});
    // Hyprland makes a folder per instance.
    makeSocket(root / "hypr" / "new" / ".socket2.sock");
    // The old instance's socket is never created, as after a crash.
    const std::string last = (root / "hypr" / "old" / ".socket2.sock").string();
    // Only the socket that exists is offered, from the other instance folder.
    EXPECT_EQ(SocketsAfterRestart(true, last),
              std::vector<std::string>{(root / "hypr" / "new" / ".socket2.sock").string()});
    // Hyprland's watch list holds the hypr folder, where new instance folders appear, and the last
    // instance's folder.
    EXPECT_EQ(
        WatchFoldersAfterRestart(true, last),
        (std::vector<std::string>{(root / "hypr").string(), (root / "hypr" / "old").string()}));
    fs::remove_all(root);
    // With the whole tree gone, the lookup gives an empty list rather than failing.
    EXPECT_TRUE(SocketsAfterRestart(true, last).empty());
}

TEST(ProgramsOnTheDisplayTest, OnlyThisUsersProgramsWithADisplayAreOfferedOnceEach) {
    namespace fs = std::filesystem;
    const fs::path proc = fs::temp_directory_path() / ("q840-proc-" + std::to_string(getpid()));
    fs::remove_all(proc);
    // The helper writes comm with a trailing newline as the kernel does, and environ in binary
    // mode so the NUL separators stay.
    const auto process = [&](const std::string& pid, const std::string& comm,
                             const std::string& environ) {
        fs::create_directories(proc / pid);
        std::ofstream(proc / pid / "comm") << comm << "\n";
        std::ofstream(proc / pid / "environ", std::ios::binary) << environ;
    };
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; a plain literal would stop at the first one.
    process("100", "steam", "HOME=/h\0DISPLAY=:0\0"s);
    process("101", "kitty", "WAYLAND_DISPLAY=wayland-0\0"s);
    process("102", "steam", "DISPLAY=:0\0"s);
    // XDISPLAY only ends in DISPLAY; matching must take the whole variable name.
    process("103", "sshd", "HOME=/h\0XDISPLAY=no\0"s);  // a daemon: no display
    process("104", "bash", ""s);
    // The running test's own process has a display but must not be offered.
    process(std::to_string(getpid()), "q840vex", "DISPLAY=:0\0"s);  // this program
    // A folder whose name is not a number is skipped, even with a display.
    process("self", "self", "DISPLAY=:0\0"s);                       // not a process number
    // steam has a display twice and appears once; bash has no environment. The names come back
    // sorted.
    EXPECT_EQ(ProgramsOnTheDisplay(proc.string()), (std::vector<std::string>{"kitty", "steam"}));
    fs::remove_all(proc);
    // A missing proc folder gives no programs rather than an error.
    EXPECT_TRUE(ProgramsOnTheDisplay(proc.string()).empty());
}

TEST(KWinScriptTest, TheScriptCallsUsBackForEveryActivatedWindowOnBothKWinVersions) {
    // The bus name and object path are placed verbatim into the callDBus call the script makes.
    const std::string text = kwin::ScriptText("com.halvorn.Q840Vex", "/com/halvorn/Q840Vex");
    const std::string call =
        R"(callDBus("com.halvorn.Q840Vex", "/com/halvorn/Q840Vex", "com.halvorn.Q840Vex.Follow", "WindowActivated",)";
    EXPECT_NE(text.find(call), std::string::npos) << text;
    // Both activation signals are hooked to the same reporter, so the script works whichever one
    // this KWin has.
    EXPECT_NE(text.find("workspace.windowActivated.connect(q840Report)"), std::string::npos);
    EXPECT_NE(text.find("workspace.clientActivated.connect(q840Report)"), std::string::npos);
    EXPECT_NE(text.find("window.resourceClass"), std::string::npos);
    EXPECT_NE(text.find("window.resourceName"), std::string::npos);
    EXPECT_NE(text.find("window.pid"), std::string::npos);
    // A bus name cannot break out of its string in the script.
    const std::string odd = kwin::ScriptText("a\"); evil(\"", "/p");
    // The quotes in the bus name must not end the script's string literal.
    EXPECT_EQ(odd.find("\"a\"); evil"), std::string::npos);
    // Each quote is escaped with a backslash instead, so the whole name stays one string.
    EXPECT_NE(odd.find(R"("a\"); evil(\"")"), std::string::npos);
}

TEST(SourceChoiceTest, TheSessionsEnvironmentChoosesTheSource) {
    using Env = std::map<std::string, std::string>;
    // The cases show the order of choice: an explicit Q840_APP_SOURCE wins over everything, and
    // SWAYSOCK, I3SOCK and a Hyprland signature beat DISPLAY. Plasma on Wayland gets KWin, and
    // other Wayland desktops fall back to X11 through XWayland with a note.
    const struct {
        const char* what;
        Env env;
        SourceKind kind;
        SourceNote note;
        // Hyprland's addresses are the socket under XDG_RUNTIME_DIR first, then the one under
        // /tmp.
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
        // The lookup gives nullptr for an unset name, as getenv does. Pointers into the case's map
        // stay valid for the whole call, since the cases outlive it.
        const SourceChoice choice = ChooseSource([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        // Each check prints the case's name so a failing session can be found.
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.note, c.note) << c.what;
        EXPECT_EQ(choice.addresses, c.addresses) << c.what;
    }
}

}  // namespace
