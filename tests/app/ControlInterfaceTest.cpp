// The control interface of the running program on a private session bus: q840ctl going through
// the program while it runs (the mouse gets the window's sequence once), and a D-Bus client
// calling the interface with good and bad arguments, watching its properties and signals.

#include <gtest/gtest.h>

#include <json/json.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QVariantMap>
#include <fstream>
#include <map>
#include <filesystem>
#include <optional>
#include <sstream>

#include "controls/CDeviceProfileUI.h"
#include "core/base/ControlInterface.h"
#include "core/base/InstanceLock.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "ctl/CtlCommands.h"
#include "editors/CMacroControlUI.h"
#include "core/rules/ProfileRules.h"
#include "ipc/BusTestSupport.h"
#include "platform/Paths.h"
#include "platform/ipc/CBusLink.h"
#include "platform/ipc/ControlEndpoint.h"
#include "tests/app/MouseWindowFixture.h"
#include "tests/support/MacroFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace q840;
using q840::test::WaitFor;

// What a D-Bus client of the interface hears.
class SignalListener : public QObject {
    Q_OBJECT
public:
    QVariantMap changed;
    QStringList arrived, left;
public Q_SLOTS:
    void OnPropertiesChanged(const QString& /*interface*/, const QVariantMap& values,
                             const QStringList& /*invalidated*/) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            changed.insert(it.key(), it.value());
        }
    }
    void OnArrived(const QString& kind, const QString& path) { arrived << kind + " " + path; }
    void OnLeft(const QString& kind, const QString& path) { left << kind + " " + path; }
};

namespace {

struct CtlRun {
    int code = -1;
    std::string out;
    std::string err;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name)) {
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv() { m_had ? (void)qputenv(m_name, m_old) : (void)qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

class ControlInterfaceTest : public test::MouseWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_daemon.Start());
        test::MouseWindowTest::SetUp();
        ASSERT_TRUE(m_link.Connect());
        ASSERT_EQ(ipc::CBusLink::InstanceRole::First, m_link.AcquireSingleInstance());
        m_control = ipc::ControlEndpoint::Attach(m_link, &m_wnd->Control());
        ASSERT_NE(m_control, nullptr);
        // The program holds its instance lock while it runs; q840ctl finds the profiles and the
        // factory data where the program has them.
        m_lock.emplace((m_run.path() / "halvorn-q840vex.lock").string());
        ASSERT_TRUE(m_lock->TryAcquire());
    }
    void TearDown() override {
        if (m_control != nullptr) {
            m_control->DetachHandler();
        }
        test::MouseWindowTest::TearDown();
        m_link.Disconnect();
    }

    // q840ctl on a thread of its own, as another process: the window keeps serving the bus.
    CtlRun Ctl(std::vector<std::string> args) {
        return ipc::test::RunElsewhere([args] {
            std::ostringstream out, err;
            CtlRun r;
            r.code = ctl::RunCtl(args, out, err);
            r.out = out.str();
            r.err = err.str();
            return r;
        });
    }
    // A call of the interface from a client connection of its own.
    QDBusMessage Call(const char* member, const QVariantList& arguments,
                      const char* interface = control::kInterface) {
        const QString address = m_daemon.Address();
        return ipc::test::RunElsewhere([=] {
            QDBusConnection client = QDBusConnection::connectToBus(address, "control-client");
            QDBusMessage call = QDBusMessage::createMethodCall(
                control::kBusName, control::kObjectPath, interface, member);
            call.setArguments(arguments);
            QDBusMessage reply = client.call(call, QDBus::Block, 20000);
            QDBusConnection::disconnectFromBus("control-client");
            return reply;
        });
    }
    // The mouse's commands since the last Clear: their command codes, without the periodic
    // battery reads.
    std::vector<int> CommandCodes() {
        std::vector<int> codes;
        for (const auto& e : m_bus->GetTranscript()->Commands()) {
            if (e.bytes.size() > 3 && e.bytes[3] != 0x1A) {
                codes.push_back(e.bytes[3]);
            }
        }
        return codes;
    }
    controls::CDeviceProfileUI* Bar() { return Page()->GetProfileBar(); }
    // A second profile that differs from the first in stage 2's X index and the report rate.
    int AddSecondProfile() {
        m_wnd->Profiles().AddProfile();
        EXPECT_EQ(2, Bar()->GetProfileCount());
        const std::string file = Bar()->GetProfileFilePath(1).toStdString();
        profile::JsonFileStore store;
        Json::Value content = store.ReadJsonFile(file);
        Json::Value& stage = content["Device"][0]["DPIStages"]["StageDPIs"][2];
        const int x = (stage["StageDPIX"].asInt() + 7) % 100;
        stage["StageDPIX"] = x;
        stage["StageDPIY"] = x;
        content["Device"][0]["ReportStages"]["StageActive"] = 1;
        EXPECT_EQ(0, store.WriteJsonFile(file, content));
        return x;
    }

    ipc::test::PrivateSessionBus m_daemon;
    ipc::CBusLink m_link;
    ipc::ControlEndpoint* m_control = nullptr;
    q840::test::TempDir m_run{"q840-control"};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", QString::fromStdString(m_run.path().string())};
    ScopedEnv m_userData{"Q840_USER_DATA_DIR", UserDataFolder()};
    ScopedEnv m_programDir{"Q840_PROGRAM_DIR", ProgramFolder()};
    std::optional<InstanceLock> m_lock;
};

// Stage 2's X index and the report rate in profile 0's block (sensor 0x3104).
constexpr size_t kStage2X = 14 + 18 + 2;
constexpr size_t kReportRate = 11;

TEST_F(ControlInterfaceTest, Q840ctlGoesThroughTheRunningProgramAndTheWindowFollows) {
    const int x = AddSecondProfile();
    // The window's first switch after an arrival also sends the shoot patterns, which are the
    // same for every profile; later switches leave them on the mouse. One switch there and back
    // first, so the sequence taken below is the one every later switch sends.
    m_wnd->Profiles().SwitchPageProfile(*Page(), 1);
    m_wnd->Profiles().SwitchPageProfile(*Page(), 0);
    // The window's own switch, for the sequence the mouse gets from it.
    m_bus->GetTranscript()->Clear();
    m_wnd->Profiles().SwitchPageProfile(*Page(), 1);
    const std::vector<int> window = CommandCodes();
    ASSERT_FALSE(window.empty());
    m_wnd->Profiles().SwitchPageProfile(*Page(), 0);
    ASSERT_NE(x, MouseSettings()[kStage2X]);

    m_bus->GetTranscript()->Clear();
    CtlRun r = Ctl({"profile", "switch", "profile2"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("profile: profile2\n", r.out);
    EXPECT_EQ(window, CommandCodes()) << "one switch, as from the window";
    EXPECT_EQ(x, MouseSettings()[kStage2X]);
    EXPECT_EQ(1, MouseSettings()[kReportRate]);
    EXPECT_EQ(1, Bar()->GetSelectedIndex());
    EXPECT_EQ(Bar()->GetCurrentProfileId(), Page()->GetProfileFileName());

    // A setting: into the page's profile (the window shows it) and the mouse, read back.
    r = Ctl({"set", "report-rate", "500"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("report rate: 500 Hz\nprofile: profile2\n", r.out);
    EXPECT_EQ(2, MouseSettings()[kReportRate]);
    EXPECT_EQ(2, Page()->MouseProfile()->GetSystemSettings().reportRate);

    r = Ctl({"--json", "settings"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    Json::Value root;
    std::istringstream in(r.out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) << r.out;
    EXPECT_EQ(500, root["reportRate"]["hz"].asInt());
    EXPECT_EQ("mouse", root["device"]["kind"].asString());
    r = Ctl({"settings"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("report rate: 500 Hz")) << r.out;

    // Refusals keep their exit codes and words; nothing reaches the mouse.
    m_bus->GetTranscript()->Clear();
    r = Ctl({"set", "report-rate", "300"});
    EXPECT_EQ(ctl::kExitUsage, r.code);
    EXPECT_NE(std::string::npos, r.err.find("300 Hz is not one of the choices")) << r.err;
    r = Ctl({"raw", "3"});
    EXPECT_EQ(ctl::kExitDeviceError, r.code);
    EXPECT_NE(std::string::npos, r.err.find("raw commands")) << r.err;
    r = Ctl({"profile", "switch", "9"});
    EXPECT_EQ(ctl::kExitUsage, r.code);
    EXPECT_TRUE(CommandCodes().empty());

    // Without the program (its lock let go) q840ctl talks to the mouse itself: after reading the
    // mouse's identity and key table, the mouse gets what the window's switch sends it.
    m_lock.reset();
    m_bus->GetTranscript()->Clear();
    r = Ctl({"profile", "switch", "1"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    const std::vector<int> direct = CommandCodes();
    ASSERT_GT(direct.size(), window.size());
    EXPECT_TRUE(std::equal(window.begin(), window.end(), direct.end() - long(window.size())))
        << ::testing::PrintToString(window) << " / " << ::testing::PrintToString(direct);
    EXPECT_NE(x, MouseSettings()[kStage2X]);
}

TEST_F(ControlInterfaceTest, AClientGetsAnswersErrorsPropertiesAndSignals) {
    AddSecondProfile();
    SignalListener listener;
    QDBusConnection watcher = QDBusConnection::connectToBus(m_daemon.Address(), "watcher");
    ASSERT_TRUE(watcher.connect(control::kBusName, control::kObjectPath,
                                "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                                SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(watcher.connect(control::kBusName, control::kObjectPath, control::kInterface,
                                "DeviceArrived", &listener, SLOT(OnArrived(QString, QString))));
    ASSERT_TRUE(watcher.connect(control::kBusName, control::kObjectPath, control::kInterface,
                                "DeviceLeft", &listener, SLOT(OnLeft(QString, QString))));

    // Both interfaces at the one object, with the members and properties.
    QDBusMessage reply = Call("Introspect", {}, "org.freedesktop.DBus.Introspectable");
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
    const QString xml = reply.arguments().value(0).toString();
    for (const char* part : {"com.halvorn.Q840Vex.Messages", "com.halvorn.Q840Vex.Control",
                             "SetSettings", "SwitchProfile", "ListProfiles", "ReadSettings",
                             "ActiveProfile", "BatteryLevel", "DeviceArrived", "DeviceLeft"}) {
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part;
    }

    reply = Call("ListProfiles", {});
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
    EXPECT_EQ((QStringList{"Profile1", "profile2"}), reply.arguments().value(0).toStringList());
    EXPECT_EQ(0, reply.arguments().value(1).toInt());

    // Wrong types, unknown names, values out of range and too much: errors, nothing written.
    const std::vector<uint8_t> before = MouseSettings();
    m_bus->GetTranscript()->Clear();
    struct Bad {
        const char* member;
        QVariantList arguments;
        const char* error;
    };
    QStringList many;
    for (int i = 0; i < control::kMaxSetWords + 1; ++i) {
        many << "ripple";
    }
    const std::vector<Bad> bad = {
        {"SwitchProfile", {QString("profile2")}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"SwitchProfile", {uint(2)}, control::kErrorUsage},
        {"SetSettings", {uint(1)}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"SetSettings", {QStringList{"dpi", "2", "99999"}}, control::kErrorUsage},
        {"SetSettings", {QStringList{"no-such-setting", "1"}}, control::kErrorUsage},
        {"SetSettings", {QStringList{"ripple"}}, control::kErrorUsage},
        {"SetSettings", {QStringList{}}, control::kErrorUsage},
        {"SetSettings", {many}, control::kErrorUsage},
        {"SetSettings", {QStringList{"light-effect", QString(200, 'x')}}, control::kErrorUsage},
        {"NoSuchMethod", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        // Arguments beyond the signature are wrong argument types too.
        {"ReadSettings", {QString("extra")}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"ReadInfo", {uint(1)}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"ListProfiles", {uint(0)}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"SwitchProfile", {uint(1), uint(1)}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"SetSettings",
         {QStringList{"ripple", "on"}, QString("extra")},
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Bad& b : bad) {
        reply = Call(b.member, b.arguments);
        EXPECT_EQ(QDBusMessage::ErrorMessage, reply.type()) << b.member;
        EXPECT_EQ(QString::fromLatin1(b.error), reply.errorName())
            << b.member << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(CommandCodes().empty());
    EXPECT_EQ(before, MouseSettings());

    // A switch through the interface shows in the properties and their signal.
    reply = Call("SwitchProfile", {uint(1)});
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
    EXPECT_EQ("profile2", reply.arguments().value(0).toString());
    EXPECT_TRUE(WaitFor([&] { return listener.changed.contains("ActiveProfile"); }));
    EXPECT_EQ(1, listener.changed.value("ActiveProfile").toInt());
    EXPECT_EQ("profile2", listener.changed.value("ActiveProfileName").toString());
    reply = Call("Get", {QString(control::kInterface), QString("ActiveProfile")},
                 "org.freedesktop.DBus.Properties");
    EXPECT_EQ(1, reply.arguments().value(0).value<QDBusVariant>().variant().toInt());

    reply = Call("ReadBattery", {});
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toString().contains("\"percent\""));
    reply = Call("GetDevices", {});
    EXPECT_TRUE(reply.arguments().value(0).toString().contains("\"kind\":\"mouse\""));

    // The mouse pulled out: the device signal, then "no device" answers.
    m_bus->Unplug(m_bus->Find(sim::kCableChannel));
    EXPECT_TRUE(WaitFor([&] { return !listener.left.isEmpty(); }));
    EXPECT_TRUE(listener.left.value(0).startsWith("mouse "))
        << listener.left.join(",").toStdString();
    EXPECT_TRUE(WaitFor([&] { return listener.changed.value("ActiveProfile").toInt() == -1; }));
    reply = Call("ReadSettings", {});
    EXPECT_EQ(QString::fromLatin1(control::kErrorNoDevice), reply.errorName());
    QDBusConnection::disconnectFromBus("watcher");
}

// A switch whose selection cannot be stored (a full or read-only disk) fails with the reason and
// changes nothing: not the mouse, not the current profile, not the profile a later SetSettings
// writes into and names. From the bus, and from q840ctl through the program alike.
TEST_F(ControlInterfaceTest, ASwitchTheDiskRefusesFailsAndChangesNothing) {
    AddSecondProfile();
    const std::vector<uint8_t> before = MouseSettings();
    const QString firstId = Page()->GetProfileFileName();
    m_bus->GetTranscript()->Clear();
    profile::JsonFileStore::SetBeforeRenameHook(
        [](const std::filesystem::path&, const std::filesystem::path&) { return false; });
    const QDBusMessage reply = Call("SwitchProfile", {uint(1)});
    const CtlRun r = Ctl({"profile", "switch", "profile2"});
    profile::JsonFileStore::SetBeforeRenameHook(nullptr);

    EXPECT_EQ(QString::fromLatin1(control::kErrorDevice), reply.errorName());
    EXPECT_TRUE(
        reply.errorMessage().contains("could not be written (read-only or full?): "
                                      "nothing was changed"))
        << reply.errorMessage().toStdString();
    EXPECT_EQ(ctl::kExitDeviceError, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.err.find("nothing was changed")) << r.err;
    EXPECT_TRUE(CommandCodes().empty());
    EXPECT_EQ(before, MouseSettings());
    EXPECT_EQ(0, Bar()->GetSelectedIndex());
    EXPECT_EQ(firstId, Page()->GetProfileFileName());
    EXPECT_EQ(firstId, Bar()->GetCurrentProfileId());

    // The next setting goes into the profile the list names, and names it.
    const CtlRun set = Ctl({"set", "report-rate", "500"});
    ASSERT_EQ(ctl::kExitOk, set.code) << set.err;
    EXPECT_EQ(0u, set.out.find("report rate: 500 Hz\n")) << set.out;
    EXPECT_NE(std::string::npos, set.out.find("\nprofile: Profile1\n")) << set.out;
    profile::CMouseProfiledata first;
    first.LoadDeviceNode(Bar()->GetProfileFilePath(0).toStdString());
    EXPECT_EQ(2, first.ReadSystemSettings().reportRate);
}

// A mouse that stops answering: each call that reads or writes it ends after the first command
// that got no answer (its two tries), not after every step's time-outs in turn.
TEST_F(ControlInterfaceTest, ACallOnAMouseThatDoesNotAnswerEndsAfterItsFirstUnansweredCommand) {
    AddSecondProfile();
    // The page's own first battery read is over before the mouse falls silent: a call that waits
    // for the page's read to time out first is not what is measured here.
    ASSERT_TRUE(WaitFor([&] { return m_bus->Mouse()->GetStats().statusReads > 0; }));
    m_bus->Find(sim::kCableChannel)->InjectNoReply(-1);
    const struct {
        const char* member;
        QVariantList arguments;
    } calls[] = {
        {"ReadSettings", {}},
        {"ReadBattery", {}},
        {"SetSettings", {QStringList{"ripple", "on"}}},
        {"SwitchProfile", {uint(1)}},
    };
    for (const auto& c : calls) {
        m_bus->GetTranscript()->Clear();
        QElapsedTimer timer;
        timer.start();
        const QDBusMessage reply = Call(c.member, c.arguments);
        const qint64 took = timer.elapsed();
        EXPECT_EQ(QString::fromLatin1(control::kErrorDevice), reply.errorName())
            << c.member << ": " << reply.errorMessage().toStdString();
        EXPECT_LE(CommandCodes().size(), 2u) << c.member;
        // Two tries of one second each, the pauses and the bus.
        EXPECT_LT(took, 3500) << c.member;
        std::printf("%s on a mouse that does not answer: %lld ms\n", c.member,
                    static_cast<long long>(took));
    }
}


TEST_F(ControlInterfaceTest, RulesAreListedAndChangedThroughTheProgramAsQ840ctlDoes) {
    ASSERT_EQ(0, Page()->GetProfileBar()->NewProfile());
    CtlRun r = Ctl({"rule", "add", "steam_app_730", "profile2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\"steam_app_730\" -> profile \"profile2\"\n");
    // The program follows the rule it holds, and it is on the disk.
    rules::ProfileRules* held = m_wnd->Following().RulesOf(*Page());
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Rules().size(), 1u);
    EXPECT_EQ(held->Rules()[0].profileName, "profile2");
    rules::ProfileRules stored;
    stored.SetFolder(held->FilePath().parent_path());
    stored.Load();
    EXPECT_EQ(stored.AllRules(), held->AllRules());

    r = Ctl({"rule", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "steam_app_730  ->  profile2\n"
              "* (any other application)  ->  the profile stays as it is\n"
              "the program learns the application in front through: none\n");
    r = Ctl({"rule", "add", "game", "nosuch"});
    EXPECT_EQ(r.code, ctl::kExitUsage) << r.out;

    // Wrong numbers of words are the caller's mistake; a change waits for the window's question.
    QDBusMessage reply = Call(control::kAddRule, {QStringList{"only-one"}});
    EXPECT_EQ(reply.errorName(), control::kErrorUsage);
    reply = Call(control::kRemoveRule, {QStringList{"a", "b"}});
    EXPECT_EQ(reply.errorName(), control::kErrorUsage);
    {
        const ProfileCommands::UserWait wait(m_wnd->Profiles().UserWaitCount());
        reply = Call(control::kRemoveRule, {QStringList{"steam_app_730"}});
        EXPECT_EQ(reply.errorName(), control::kErrorBusy);
    }
    reply = Call(control::kRemoveRule, {QStringList{"steam_app_730"}});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(held->AllRules().empty());
}

// Profiles, buttons and macros changed by q840ctl while the program runs: the window's own
// profile bar, key model and macro list take the change, the mouse gets it in one commit.
TEST_F(ControlInterfaceTest, ProfilesButtonsAndMacrosChangeThroughTheRunningProgram) {
    CtlRun r = Ctl({"profile", "new"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("made profile 2 \"profile2\" with the factory settings\n", r.out);
    r = Ctl({"profile", "copy", "1"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    r = Ctl({"profile", "rename", "3", "FPS"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("renamed profile 3 \"Profile1 copy1\" to \"FPS\"\n", r.out);
    ASSERT_EQ(3, Bar()->GetProfileCount());
    EXPECT_EQ("FPS", Bar()->List().Entries()[2].name);
    EXPECT_EQ("FPS", profile::JsonFileStore()
                         .ReadJsonFile(Bar()->GetProfileFilePath(2).toStdString())["profilename"]
                         .asString());
    r = Ctl({"profile", "rename", "FPS", "a b"});
    EXPECT_EQ(ctl::kExitUsage, r.code);
    EXPECT_NE(std::string::npos, r.err.find("no spaces")) << r.err;

    // Deleting the current profile: the one before it is current, in the window and the mouse.
    ASSERT_EQ(ctl::kExitOk, Ctl({"profile", "switch", "FPS"}).code);
    ASSERT_EQ(ctl::kExitOk, Ctl({"set", "report-rate", "250"}).code);
    ASSERT_EQ(1, MouseSettings()[kReportRate]);
    r = Ctl({"profile", "delete", "FPS"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("deleted profile \"FPS\"\nprofile: profile2\n", r.out);
    EXPECT_EQ(2, Bar()->GetProfileCount());
    EXPECT_EQ(1, Bar()->GetSelectedIndex());
    EXPECT_EQ(Bar()->GetCurrentProfileId(), Page()->GetProfileFileName());
    EXPECT_EQ(3, MouseSettings()[kReportRate]);
    r = Ctl({"settings"});
    EXPECT_NE(std::string::npos, r.out.find("profile: profile2\n")) << r.out;

    // A button: the page's profile and the mouse's key table.
    const auto info = m_mouse->Info();
    const auto record = protocol::InfoRecord::Decode(info.data(), info.size());
    auto keySlots = [&] {
        const auto table = m_mouse->KeyTable();
        return protocol::BuildKeySlotMap(table.data(), record.KeyTableBytes(), record.keySlots);
    }();
    auto mouseKey = [&](size_t button) {
        const auto table = m_mouse->KeyTable();
        return protocol::ReadKeySlot(table.data(), record.KeyTableBytes(), keySlots[button]);
    };
    r = Ctl({"button", "4", "play/pause"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ("button 4 (Forward): Play/Pause\nprofile: profile2\n", r.out);
    EXPECT_EQ(0x30CD00u, Page()->MouseProfile()->GetKeyAssignments()[3].current.Code());
    EXPECT_EQ(protocol::KeyAssignment::FromCode(0x30CD00), mouseKey(3));

    // A macro imported through the program is in its macro list at once, and a button plays it.
    const std::filesystem::path file = m_run.path() / "fire.mac";
    ASSERT_EQ(0, profile::JsonFileStore().WriteJsonFile(file, test::MacroFileOfSteps(4)));
    r = Ctl({"macro", "import", file.string()});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_EQ(1, Page()->GetMacroEditor()->Store().Count());
    r = Ctl({"button", "3", "macro", "fire"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_TRUE(mouseKey(2).IsMacro());

    // Refusals keep their exit codes; nothing reaches the mouse.
    m_bus->GetTranscript()->Clear();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"button", "2", "disco"},
                                                 {"button", "2", "macro", "nosuch"},
                                                 {"profile", "delete", "nosuch"},
                                                 {"profile", "copy"}}) {
        r = Ctl(args);
        EXPECT_EQ(ctl::kExitUsage, r.code) << args[1] << " " << args[2] << ": " << r.err;
    }
    for (const auto& [member, words] : {std::pair{"ChangeProfile", QStringList{"bogus"}},
                                        {"ChangeProfile", QStringList{}},
                                        {"SetButton", QStringList{"2"}},
                                        {"ImportMacro", QStringList{"a", "b"}}}) {
        const QDBusMessage reply = Call(member, {words});
        EXPECT_EQ(QString::fromLatin1(control::kErrorUsage), reply.errorName()) << member;
    }
    EXPECT_TRUE(CommandCodes().empty());
}

// Every control call that writes, with a disk that refuses every write: each fails with an error,
// nothing reaches the mouse, and the data folder is as it was, file for file.
TEST_F(ControlInterfaceTest, EveryWritingCallFailsWholeWhenTheDiskRefuses) {
    AddSecondProfile();
    const std::filesystem::path macroFile = m_run.path() / "fire.mac";
    ASSERT_EQ(0, profile::JsonFileStore().WriteJsonFile(macroFile, test::MacroFileOfSteps(4)));
    const std::filesystem::path folder = UserDataFolder().toStdString();
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            // The refusal stands in for a crash before the rename: its temporary files stay, as
            // a crash's would, for the next start to remove.
            const std::string name = e.path().filename().string();
            const bool temporary = name.find(".~") != std::string::npos &&
                                   name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
            if (e.is_regular_file() && !temporary) {
                std::ifstream in(e.path(), std::ios::binary);
                files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    };
    const auto before = snapshot();
    const auto mouseBefore = MouseSettings();
    const auto keysBefore = m_mouse->KeyTable();
    m_bus->GetTranscript()->Clear();
    profile::JsonFileStore::SetBeforeRenameHook(
        [](const std::filesystem::path&, const std::filesystem::path&) { return false; });
    const std::vector<std::vector<std::string>> commands = {
        {"set", "report-rate", "250"},      {"profile", "switch", "profile2"},
        {"profile", "new"},                 {"profile", "copy", "1"},
        {"profile", "rename", "1", "Other"}, {"profile", "delete", "profile2"},
        {"button", "4", "play/pause"},      {"macro", "import", macroFile.string()},
        {"rule", "add", "steam_app_730", "Profile1"},
    };
    for (const auto& args : commands) {
        const CtlRun r = Ctl(args);
        EXPECT_NE(ctl::kExitOk, r.code) << args[0] << " " << args[1] << ": " << r.out;
        EXPECT_FALSE(r.err.empty()) << args[0] << " " << args[1];
    }
    profile::JsonFileStore::SetBeforeRenameHook(nullptr);
    EXPECT_TRUE(CommandCodes().empty()) << "the mouse got something";
    EXPECT_EQ(mouseBefore, MouseSettings());
    EXPECT_EQ(keysBefore, m_mouse->KeyTable());
    const auto after = snapshot();
    for (const auto& [path, content] : after) {
        const auto it = before.find(path);
        EXPECT_TRUE(it != before.end() && it->second == content) << path << " changed";
    }
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(2, Bar()->GetProfileCount());
}

}  // namespace

namespace {

TEST_F(ControlInterfaceTest, Q840ctlReadsThePadAndTheHeadsetThroughTheRunningProgram) {
    m_bus->Plug(m_bus->Find(sim::kPadChannel));
    m_bus->Plug(m_bus->Find(sim::kHeadsetChannel));
    ASSERT_TRUE(q840::test::WaitFor(
        [&] { return m_wnd->Devices().VisibleEntryCount() == 3 && m_wnd->FirstReadsDone(); },
        5000));
    auto area = m_bus->MousePad()->Settings();
    area[1] = 4;  // the pad's blinking
    area[6] = 0x12;
    m_bus->MousePad()->SetSettings(area);

    CtlRun r = Ctl({"--device=pad", "--json", "settings"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    Json::Value root;
    std::istringstream in(r.out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) << r.out;
    EXPECT_EQ("pad", root["device"]["kind"].asString());
    EXPECT_EQ(4, root["light"]["effect"]["raw"].asInt()) << "what the pad holds";
    EXPECT_EQ("#120000", root["light"]["colour"].asString());
    r = Ctl({"--device=pad", "settings"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("device: mouse pad")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("light colour: #120000")) << r.out;

    r = Ctl({"--device=headset", "battery"});
    ASSERT_EQ(ctl::kExitOk, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("100")) << r.out;
    r = Ctl({"--device=headset", "info"});
    EXPECT_EQ(ctl::kExitOk, r.code) << r.err;

    // Changes go to the mouse only; the pad and the headset are changed in the window.
    r = Ctl({"--device=pad", "set", "light-brightness", "2"});
    EXPECT_EQ(ctl::kExitDeviceError, r.code);
    EXPECT_NE(std::string::npos, r.err.find("changes the mouse only")) << r.err;

    // Gone: q840ctl says so as it does alone.
    m_bus->Unplug(m_bus->Find(sim::kHeadsetChannel));
    ASSERT_TRUE(q840::test::WaitFor([&] { return m_wnd->Devices().VisibleEntryCount() == 2; }));
    r = Ctl({"--device=headset", "settings"});
    EXPECT_EQ(ctl::kExitNoDevice, r.code) << r.err;
}

}  // namespace

#include "ControlInterfaceTest.moc"
