// Profiles that follow the application in front, end to end: the real window over the simulated
// mouse, with each desktop's source fed by a desktop of the test's own. An X server (Xvfb) whose
// root window's _NET_ACTIVE_WINDOW the test sets as a window manager would, a fake sway (i3 IPC)
// and a fake Hyprland event socket, and a fake KWin on a private session bus that loads the
// script and calls the program back. The mouse's settings block shows which profile it holds.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QThread>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "controls/CDeviceProfileUI.h"
#include "core/base/ControlInterface.h"
#include "core/base/InstanceLock.h"
#include "core/profile/JsonFileStore.h"
#include "core/rules/WindowEvents.h"
#include "ctl/CtlCommands.h"
#include "ipc/BusTestSupport.h"
#include "platform/activeapp/KWinActiveAppSource.h"
#include "platform/activeapp/SocketActiveAppSource.h"
#include "platform/activeapp/X11ActiveAppSource.h"
#include "platform/ipc/CBusLink.h"
#include "platform/ipc/ControlEndpoint.h"
#include "tests/app/MouseWindowFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XvfbServer.h"

using namespace q840;
using q840::test::WaitFor;

namespace {

// Stage 2's X index in profile 0's block (sensor 0x3104).
constexpr size_t kStage2X = 14 + 18 + 2;

// Three profiles told apart by stage 2's DPI, and rules for three applications.
class FollowTest : public test::MouseWindowTest {
protected:
    void SetUp() override {
        test::MouseWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        controls::CDeviceProfileUI* bar = Page()->GetProfileBar();
        ASSERT_EQ(0, bar->NewProfile());
        ASSERT_EQ(0, bar->NewProfile());
        ASSERT_EQ(bar->List().Count(), 3);
        profile::JsonFileStore store;
        for (int i = 0; i < 3; ++i) {
            const std::string file = bar->GetProfileFilePath(i).toStdString();
            Json::Value content = store.ReadJsonFile(file);
            Json::Value& stage = content["Device"][0]["DPIStages"]["StageDPIs"][2];
            m_x[i] = 20 + 10 * i;
            stage["StageDPIX"] = m_x[i];
            stage["StageDPIY"] = m_x[i];
            ASSERT_EQ(0, store.WriteJsonFile(file, content));
        }
        rules::ProfileRules* rules = Following().RulesOf(*Page());
        ASSERT_NE(rules, nullptr);
        const auto& entries = bar->List().Entries();
        ASSERT_EQ(rules::RuleResult::Done, rules->Set("GameA", entries[1]));
        ASSERT_EQ(rules::RuleResult::Done, rules->Set("Passing", entries[2]));
        ASSERT_EQ(rules::RuleResult::Done, rules->Set("Desktop", entries[0]));
    }
    void TearDown() override {
        Following().UseSource(nullptr, {});
        test::MouseWindowTest::TearDown();
    }
    ProfileFollowing& Following() { return m_wnd->Following(); }
    int Current() { return Page()->GetProfileBar()->List().StoredSelection(); }
    // The mouse holds profile `index` (its stage 2) and the bar shows it.
    bool Holds(int index) { return Current() == index && MouseSettings()[kStage2X] == m_x[index]; }
    bool FrontIs(const char* cls) { return Following().Switcher().Front().className == cls; }

    int m_x[3] = {};
};

// --- X11 -----------------------------------------------------------------------------------

// A client of the test's X server: windows with a class, and the window manager's part of
// naming the active one.
class XDesktop {
public:
    explicit XDesktop(const std::string& display) {
        m_c = xcb_connect(display.c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_active = Atom("_NET_ACTIVE_WINDOW");
    }
    ~XDesktop() { xcb_disconnect(m_c); }
    bool Ok() const { return xcb_connection_has_error(m_c) == 0; }
    xcb_window_t Window(const std::string& instance, const std::string& cls) {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string wmClass = instance + '\0' + cls + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
        return w;
    }
    // The window manager's list of its windows.
    void ListClients(const std::vector<xcb_window_t>& windows) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_CLIENT_LIST"),
                            XCB_ATOM_WINDOW, 32, uint32_t(windows.size()), windows.data());
        xcb_flush(m_c);
    }
    void Activate(xcb_window_t w) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW, 32, 1,
                            &w);
        xcb_flush(m_c);
    }

private:
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = 0;
};

TEST_F(FollowTest, X11WindowsBroughtToTheFrontSwitchTheMouseAndAQuickPassDoesNot) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    XDesktop desktop(server.Display());
    ASSERT_TRUE(desktop.Ok());
    const xcb_window_t game = desktop.Window("gamea", "GameA");
    const xcb_window_t passing = desktop.Window("passing", "Passing");
    const xcb_window_t desk = desktop.Window("desk", "Desktop");

    auto source = std::make_unique<activeapp::X11ActiveAppSource>(server.Display());
    Following().UseSource(std::move(source), {rules::SourceKind::X11, {}, {server.Display()}});
    ASSERT_NE(Following().Source(), nullptr);
    ASSERT_EQ(Following().Source()->Problem(), "");

    desktop.Activate(game);
    ASSERT_TRUE(WaitFor([&] { return Holds(1); })) << "current " << Current();
    const int switches = Following().Switcher().SwitchCount();
    EXPECT_GE(Following().LastSwitchMs(), rules::FollowSwitcher::kSettleMs);
    // The figure: from the window coming to the front to the mouse holding its profile.
    RecordProperty("front_to_profile_ms", int(Following().LastSwitchMs()));
    std::cout << "front to profile: " << Following().LastSwitchMs() << " ms\n";
    // The tooltip names the rule.
    m_wnd->RefreshTrayStatus();
    EXPECT_TRUE(m_wnd->TrayToolTip().contains("GameA")) << m_wnd->TrayToolTip().toStdString();
    EXPECT_TRUE(m_wnd->TrayToolTip().contains("profile2")) << m_wnd->TrayToolTip().toStdString();

    // Through "Passing" (which has a rule) to the desktop: only the desktop's profile is written.
    desktop.Activate(passing);
    ASSERT_TRUE(WaitFor([&] { return FrontIs("Passing"); }));
    desktop.Activate(desk);
    ASSERT_TRUE(WaitFor([&] { return Holds(0); })) << "current " << Current();
    EXPECT_EQ(Following().Switcher().SwitchCount(), switches + 1);
    EXPECT_TRUE(WaitFor([&] { return !Following().SettleTimer().isActive(); }));

    // Back to the game: its profile again; the same window again: nothing more is written.
    desktop.Activate(game);
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));
    m_bus->GetTranscript()->Clear();
    desktop.Activate(desk);
    ASSERT_TRUE(WaitFor([&] { return FrontIs("Desktop"); }));
    desktop.Activate(game);
    ASSERT_TRUE(WaitFor([&] { return FrontIs("GameA"); }));
    ASSERT_TRUE(WaitFor([&] { return !Following().SettleTimer().isActive(); }));
    EXPECT_TRUE(Holds(1));
    EXPECT_EQ(Following().Switcher().SwitchCount(), switches + 2);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('|').toStdString();

    // The rule editor offers what was seen in front, the most recent first, then the other
    // windows the window manager lists.
    const xcb_window_t editor = desktop.Window("kate", "org.kde.kate");
    desktop.ListClients({game, editor, desk, passing});
    // (The test's X connection is another than the source's: the server takes the list first.)
    const QStringList offered{"GameA", "Desktop", "Passing", "org.kde.kate"};
    EXPECT_TRUE(WaitFor([&] { return Following().OfferedApplications() == offered; }))
        << Following().OfferedApplications().join(',').toStdString();
}

TEST_F(FollowTest, NoSwitchWhileAWindowCommandWaitsOnTheUser) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    XDesktop desktop(server.Display());
    const xcb_window_t game = desktop.Window("gamea", "GameA");
    Following().UseSource(std::make_unique<activeapp::X11ActiveAppSource>(server.Display()),
                          {rules::SourceKind::X11, {}, {server.Display()}});
    {
        const ProfileCommands::UserWait wait(m_wnd->Profiles().UserWaitCount());
        desktop.Activate(game);
        ASSERT_TRUE(WaitFor([&] { return FrontIs("GameA"); }));
        // Three settle times pass with the question open: nothing is written.
        QElapsedTimer waited;
        waited.start();
        ASSERT_TRUE(
            WaitFor([&] { return waited.elapsed() > 3 * rules::FollowSwitcher::kSettleMs; }));
        EXPECT_EQ(Current(), 0);
    }
    // Answered: the application still in front gets its profile.
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));
}

// --- Compositors' sockets --------------------------------------------------------------------

// A listening socket of the test's own in place of the compositor's.
class FakeCompositor {
public:
    explicit FakeCompositor(const std::string& path) : m_path(path) {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
    }
    ~FakeCompositor() {
        if (m_client >= 0) {
            ::close(m_client);
        }
        ::close(m_listen);
    }
    // The source has connected (it did in Start): take it.
    bool Accept() {
        m_client = ::accept(m_listen, nullptr, nullptr);
        return m_client >= 0;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(m_client, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string Receive(size_t n) {
        std::string got(n, '\0');
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::read(m_client, got.data() + done, n - done);
            if (r <= 0) {
                break;
            }
            done += size_t(r);
        }
        got.resize(done);
        return got;
    }
    void Close() {
        ::close(m_client);
        m_client = -1;
    }

private:
    std::string m_path;
    int m_listen = -1;
    int m_client = -1;
};

TEST_F(FollowTest, SwayFocusEventsSwitchTheMouseAndAQuickPassDoesNot) {
    test::TempDir dir;
    const std::string path = (dir / "sway-ipc.sock").string();
    FakeCompositor sway(path);
    auto source = std::make_unique<activeapp::SocketActiveAppSource>(
        rules::SourceKind::I3Ipc, std::vector<std::string>{dir.path() / "missing.sock", path});
    Following().UseSource(std::move(source), {rules::SourceKind::I3Ipc, {}, {path}});
    ASSERT_EQ(Following().Source()->Problem(), "");
    ASSERT_TRUE(sway.Accept());
    // The subscription, byte for byte.
    EXPECT_EQ(sway.Receive(24), std::string("i3-ipc\x0a\0\0\0\x02\0\0\0[\"window\"]", 24));
    const auto focus = [](const char* appId) {
        return rules::i3ipc::Encode(rules::i3ipc::kEventWindow,
                                    std::string(R"({"change":"focus","container":{"app_id":")") +
                                        appId + R"(","pid":1,"window_properties":null}})");
    };
    // The reply and the first event in pieces, cut inside the header and the payload.
    const std::string stream = rules::i3ipc::Encode(2, R"({"success":true})") + focus("GameA");
    sway.Send(stream.substr(0, 9));
    sway.Send(stream.substr(9, 20));
    sway.Send(stream.substr(29));
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));
    const int switches = Following().Switcher().SwitchCount();
    // Title changes are no focus change; a quick pass through "Passing", then the desktop.
    sway.Send(rules::i3ipc::Encode(rules::i3ipc::kEventWindow,
                                   R"({"change":"title","container":{"app_id":"Desktop"}})"));
    sway.Send(focus("Passing") + focus("Desktop"));
    ASSERT_TRUE(WaitFor([&] { return Holds(0); }));
    EXPECT_EQ(Following().Switcher().SwitchCount(), switches + 1);

    // The compositor goes away: the source says so, and nothing hangs.
    sway.Close();
    ASSERT_TRUE(WaitFor([&] { return !Following().Source()->Problem().empty(); }));
    EXPECT_TRUE(Following().SourceText().contains("i3 IPC"))
        << Following().SourceText().toStdString();
}

TEST_F(FollowTest, HyprlandActiveWindowLinesSwitchTheMouse) {
    test::TempDir dir;
    const std::string path = (dir / ".socket2.sock").string();
    FakeCompositor hyprland(path);
    Following().UseSource(std::make_unique<activeapp::SocketActiveAppSource>(
                              rules::SourceKind::Hyprland, std::vector<std::string>{path}),
                          {rules::SourceKind::Hyprland, {}, {path}});
    ASSERT_TRUE(hyprland.Accept());
    hyprland.Send("workspace>>2\nactivewindowv2>>55aa\nactivewin");
    hyprland.Send("dow>>GameA,A game, with commas\n");
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));
    const int switches = Following().Switcher().SwitchCount();
    hyprland.Send("activewindow>>Passing,x\nactivewindow>>Desktop,Files\n");
    ASSERT_TRUE(WaitFor([&] { return Holds(0); }));
    EXPECT_EQ(Following().Switcher().SwitchCount(), switches + 1);
}

// A sway that starts with GameA in front, lists its windows, restarts in place (i3 does so on
// "restart") and then under another process number (sway names its socket by it).
TEST_F(FollowTest, SwayNamesTheWindowInFrontAtStartAndIsFoundAgainAfterARestart) {
    test::TempDir dir;
    const std::string path = (dir / "sway-ipc.1000.1.sock").string();
    auto sway = std::make_unique<FakeCompositor>(path);
    const std::string tree = R"({"nodes":[{"type":"workspace","nodes":[
        {"app_id":"Desktop","pid":3,"focused":false},
        {"app_id":"GameA","pid":4,"focused":true}]}]})";
    Following().UseSource(std::make_unique<activeapp::SocketActiveAppSource>(
                              rules::SourceKind::I3Ipc, std::vector<std::string>{path}),
                          {rules::SourceKind::I3Ipc, {}, {path}});
    ASSERT_TRUE(sway->Accept());
    // The subscription and the tree, asked for at once.
    EXPECT_EQ(sway->Receive(38), rules::i3ipc::Encode(rules::i3ipc::kSubscribe, R"(["window"])") +
                                     rules::i3ipc::Encode(rules::i3ipc::kGetTree, ""));
    sway->Send(rules::i3ipc::Encode(2, R"({"success":true})") +
               rules::i3ipc::Encode(rules::i3ipc::kGetTree, tree));
    ASSERT_TRUE(WaitFor([&] { return Holds(1); })) << "current " << Current();

    // The rule editor asks for the windows on a connection of its own, answered from a thread.
    {
        FakeCompositor editorSway((dir / "editor.sock").string());
        activeapp::SocketActiveAppSource lister(rules::SourceKind::I3Ipc,
                                                {(dir / "editor.sock").string()});
        std::thread replier([&] {
            ASSERT_TRUE(editorSway.Accept());
            EXPECT_EQ(editorSway.Receive(14), rules::i3ipc::Encode(rules::i3ipc::kGetTree, ""));
            editorSway.Send(rules::i3ipc::Encode(rules::i3ipc::kGetTree, tree));
        });
        std::vector<std::string> names;
        for (const rules::ActiveApp& app : lister.RunningApps()) {
            names.push_back(app.Identifier());
        }
        replier.join();
        EXPECT_EQ(names, (std::vector<std::string>{"Desktop", "GameA"}));
    }

    // Restarted in place: the socket goes and comes back at the same path.
    sway.reset();
    ASSERT_TRUE(WaitFor([&] { return !Following().Source()->Problem().empty(); }));
    ::unlink(path.c_str());
    sway = std::make_unique<FakeCompositor>(path);
    // The source connects on the event loop; the connection waits in the backlog until taken.
    ASSERT_TRUE(WaitFor([&] { return Following().Source()->Problem().empty(); }));
    ASSERT_TRUE(sway->Accept());
    EXPECT_EQ(sway->Receive(38).size(), 38u);
    sway->Send(rules::i3ipc::Encode(rules::i3ipc::kEventWindow,
                                    R"({"change":"focus","container":{"app_id":"Desktop"}})"));
    ASSERT_TRUE(WaitFor([&] { return Holds(0); })) << "current " << Current();

    // Ended, and a new sway under another process number.
    sway.reset();
    ::unlink(path.c_str());
    ASSERT_TRUE(WaitFor([&] { return !Following().Source()->Problem().empty(); }));
    const std::string second = (dir / "sway-ipc.1000.2.sock").string();
    FakeCompositor newSway(second);
    ASSERT_TRUE(WaitFor([&] { return Following().Source()->Problem().empty(); }));
    ASSERT_TRUE(newSway.Accept());
    EXPECT_EQ(newSway.Receive(38).size(), 38u);
    newSway.Send(rules::i3ipc::Encode(rules::i3ipc::kEventWindow,
                                      R"({"change":"focus","container":{"app_id":"GameA"}})"));
    ASSERT_TRUE(WaitFor([&] { return Holds(1); })) << "current " << Current();
    EXPECT_EQ(static_cast<activeapp::SocketActiveAppSource*>(Following().Source())->Connected(),
              second);
}

// Hyprland tells of changes only: the window in front at start is asked of its request socket,
// and so are its windows for the rule editor.
TEST_F(FollowTest, HyprlandsRequestSocketNamesTheWindowInFrontAndItsWindows) {
    test::TempDir dir;
    const std::string events = (dir / ".socket2.sock").string();
    FakeCompositor hyprland(events);
    FakeCompositor requests((dir / ".socket.sock").string());
    Following().UseSource(std::make_unique<activeapp::SocketActiveAppSource>(
                              rules::SourceKind::Hyprland, std::vector<std::string>{events}),
                          {rules::SourceKind::Hyprland, {}, {events}});
    ASSERT_TRUE(hyprland.Accept());
    ASSERT_TRUE(requests.Accept());
    EXPECT_EQ(requests.Receive(14), "j/activewindow");
    requests.Send(R"({"class":"GameA","pid":12})");
    requests.Close();
    ASSERT_TRUE(WaitFor([&] { return Holds(1); })) << "current " << Current();

    std::thread replier([&] {
        ASSERT_TRUE(requests.Accept());
        EXPECT_EQ(requests.Receive(9), "j/clients");
        requests.Send(R"([{"class":"GameA","pid":12},{"class":"kitty","pid":13}])");
        requests.Close();
    });
    const QStringList offered = Following().OfferedApplications();
    replier.join();
    EXPECT_EQ(offered, (QStringList{"GameA", "kitty"}));
}

// --- KWin ------------------------------------------------------------------------------------

// KWin's scripting interface, on a connection of its own on its own thread (the program's calls
// to it block until answered).
class FakeKWin : public QObject {
    Q_OBJECT
public:
    QString scriptText;
    QString scriptPath;
    QStringList calls;

public Q_SLOTS:
    int loadScript(const QString& path, const QString& plugin) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        scriptText = QString::fromUtf8(file.readAll());
        scriptPath = path;
        calls << "load " + plugin;
        return 7;
    }
    bool unloadScript(const QString& plugin) {
        calls << "unload " + plugin;
        return true;
    }
};

class FakeKWinScript : public QObject {
    Q_OBJECT
public:
    bool ran = false;
public Q_SLOTS:
    void run() { ran = true; }
};

class FollowKWinTest : public FollowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_daemon.Start());
        FollowTest::SetUp();
        ASSERT_TRUE(m_link.Connect());
        ASSERT_EQ(ipc::CBusLink::InstanceRole::First, m_link.AcquireSingleInstance());
        m_thread.start();
        m_kwin.moveToThread(&m_thread);
        m_script.moveToThread(&m_thread);
        const QString address = m_daemon.Address();
        QMetaObject::invokeMethod(
            &m_kwin,
            [this, address] {
                QDBusConnection bus = QDBusConnection::connectToBus(address, "fake-kwin");
                bus.registerService("org.kde.KWin");
                bus.registerObject("/Scripting", "org.kde.kwin.Scripting", &m_kwin,
                                   QDBusConnection::ExportAllSlots);
                bus.registerObject("/Scripting/Script7", "org.kde.kwin.Script", &m_script,
                                   QDBusConnection::ExportAllSlots);
            },
            Qt::BlockingQueuedConnection);
    }
    void TearDown() override {
        Following().UseSource(nullptr, {});
        QMetaObject::invokeMethod(
            &m_kwin, [] { QDBusConnection::disconnectFromBus("fake-kwin"); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        FollowTest::TearDown();
        m_link.Disconnect();
    }
    // KWin's script calls the program back (from KWin's own connection, or another's).
    void Activated(const QString& cls, const char* connection = "fake-kwin") {
        QMetaObject::invokeMethod(
            &m_kwin,
            [cls, connection, address = m_daemon.Address()] {
                QDBusConnection bus = QString(connection) == "fake-kwin"
                                          ? QDBusConnection("fake-kwin")
                                          : QDBusConnection::connectToBus(address, connection);
                QDBusMessage call =
                    QDBusMessage::createMethodCall(control::kBusName, control::kObjectPath,
                                                   "com.halvorn.Q840Vex.Follow", "WindowActivated");
                call << cls << cls.toLower() << 0;
                bus.send(call);
            },
            Qt::BlockingQueuedConnection);
    }

    ipc::test::PrivateSessionBus m_daemon;
    ipc::CBusLink m_link;
    QThread m_thread;
    FakeKWin m_kwin;
    FakeKWinScript m_script;
    test::TempDir m_scripts;
};

TEST_F(FollowKWinTest, TheScriptIsLoadedRunAndItsCallsSwitchTheMouse) {
    auto source = std::make_unique<activeapp::KWinActiveAppSource>(
        m_link.ConnectionName(), m_link.ExportedObject(), control::kBusName, control::kObjectPath,
        QString::fromStdString(m_scripts.path().string()));
    activeapp::KWinActiveAppSource* kwin = source.get();
    Following().UseSource(std::move(source), {rules::SourceKind::KWin, {}, {}});
    ASSERT_EQ(kwin->Problem(), "");
    EXPECT_TRUE(m_script.ran);
    EXPECT_EQ(m_kwin.calls, (QStringList{"unload q840vex-follow", "load q840vex-follow"}));
    // The script KWin got is ours, calling this program back.
    EXPECT_EQ(m_kwin.scriptText.toStdString(),
              rules::kwin::ScriptText(control::kBusName, control::kObjectPath));
    EXPECT_TRUE(m_kwin.scriptText.contains(
        R"(callDBus("com.halvorn.Q840Vex", "/com/halvorn/Q840Vex", "com.halvorn.Q840Vex.Follow", "WindowActivated")"));

    // Another program calling the callback is not KWin: ignored.
    Activated("GameA", "someone-else");
    Activated("GameA");
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));
    EXPECT_EQ(Following().Switcher().SwitchCount(), 1);
    const int switches = Following().Switcher().SwitchCount();
    Activated("Passing");
    Activated("Desktop");
    ASSERT_TRUE(WaitFor([&] { return Holds(0); }));
    EXPECT_EQ(Following().Switcher().SwitchCount(), switches + 1);

    // KWin restarts: it leaves the bus and comes back, and gets the script again.
    const auto onKWinThread = [this](auto work) {
        QMetaObject::invokeMethod(&m_kwin, work, Qt::BlockingQueuedConnection);
    };
    onKWinThread([this] {
        m_script.ran = false;
        QDBusConnection("fake-kwin").unregisterService("org.kde.KWin");
    });
    ASSERT_TRUE(WaitFor([&] { return !kwin->Problem().empty(); }));
    onKWinThread([] { QDBusConnection("fake-kwin").registerService("org.kde.KWin"); });
    ASSERT_TRUE(WaitFor([&] { return kwin->Problem().empty(); }));
    bool ranAgain = false;
    QStringList calls;
    onKWinThread([&] {
        ranAgain = m_script.ran;
        calls = m_kwin.calls;
    });
    EXPECT_TRUE(ranAgain);
    EXPECT_EQ(calls.mid(2), (QStringList{"unload q840vex-follow", "load q840vex-follow"}));
    Activated("GameA");
    ASSERT_TRUE(WaitFor([&] { return Holds(1); }));

    // Stopped: the script is unloaded and its file gone.
    const QString path = m_kwin.scriptPath;
    Following().UseSource(nullptr, {});
    ASSERT_TRUE(WaitFor([&] { return m_kwin.calls.size() == 5; }));
    EXPECT_EQ(m_kwin.calls.back(), "unload q840vex-follow");
    EXPECT_FALSE(QFile::exists(path));
}

// --- Rules and profiles ---------------------------------------------------------------------

TEST_F(FollowTest, RulesSurviveARenameAndLoseADeletedProfileWithTheUserTold) {
    controls::CDeviceProfileUI* bar = Page()->GetProfileBar();
    const auto click = [&](const char* name) {
        QWidget* control = bar->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        m_wnd->PaintManager().SendNotify(control, ui::notify::kClick);
    };
    // Rename profile2 (the game's) through the bar.
    bar->SelectProfile(1, false);
    bar->SetNameEditText("Shooter");
    click("device_profile_edit_save_btn");
    ASSERT_EQ(bar->List().Entries()[1].name, "Shooter");
    rules::ProfileRules again;
    again.SetFolder(bar->List().ListFilePath().parent_path());
    again.Load();
    ASSERT_EQ(again.Rules().size(), 3u);
    EXPECT_EQ(again.Rules()[0].profileName, "Shooter") << "the stored name follows the rename";

    // Delete profile3 (Passing's): its rule goes, and the user is told which.
    bar->SelectProfile(2, false);
    m_answer = 1;
    click("device_sub_btn");
    ASSERT_EQ(bar->List().Count(), 2);
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages.back().contains("Passing")) << m_messages.back().toStdString();
    again.Load();
    EXPECT_EQ(again.Rules().size(), 2u);
    for (const rules::Rule& rule : again.Rules()) {
        EXPECT_NE(rule.application, "Passing");
    }
}

}  // namespace

#include "FollowTest.moc"
