// The hot-plug campaign: the mouse model against the simulated mouse through many cycles of plug
// (cable and receiver by turns), open, a change of the settings or of a key committed and cut by
// an unplug at a random point, replug and read back. The model does what the window and q840ctl
// do: its commit saves the profile first, marks the areas pending before they go, clears a mark
// once the mouse holds the area, and the next arrival writes what is still pending.
//
// It counts, and fails on:
//   hangs       a call that did not return within the protocol's time-out of its channel
//   cut-done    a write reported done although the mouse was pulled out before its last answer,
//               or reported done while the mouse does not hold it
//   half        a settings block or key table on the mouse, after the replug, that is not the
//               profile's (half old and half new, or still old)
//   disk        a profile file that does not read back as the one committed, a cut write with no
//               pending mark, or a pending mark left once the mouse holds the area
//   failed      a step that should have worked and did not (opening, reading back, the rewrite)
//   memory      resident memory growing from the middle of the run to its end
//
//   hotplug_stress [--cycles N] [--seed S] [--dir FOLDER] [--verbose]
//
// Exit code 0 when every count is zero.

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "core/hid/HidBackend.h"
#include "core/profile/JsonFileStore.h"
#include "core/profile/PendingWrites.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/base/UserFolders.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/protocol/codecs/MouseDpi.h"
#include "core/session/DeviceSession.h"
#include "core/session/MouseDevice.h"
#include "core/session/MouseKeys.h"
#include "core/session/MouseSettings.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"

#if defined(__SANITIZE_ADDRESS__)
#define Q840_STRESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q840_STRESS_ASAN 1
#endif
#endif

namespace q840 {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::CDeviceProtocol;

constexpr const char* kCableCommand = "sim:vid_320f&pid_226e&mi_01&col02";
constexpr const char* kReceiverCommand = "sim:vid_320f&pid_226f&mi_01&col02";
// The campaign writes profile 0, as the mouse page does.
constexpr int kProfile = 0;

struct NoEvents : session::IDeviceEventSink {
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};

struct Counts {
    int hangs = 0;
    int cutDone = 0;
    int half = 0;
    int disk = 0;
    int failed = 0;
    int memory = 0;
    // Not faults: what the cycles did.
    int cuts = 0;
    int completed = 0;
    int settingsWrites = 0;
    int keyWrites = 0;
    int rewrites = 0;
    int leftMixed = 0;  // cuts that left an area half old and half new on the mouse
    long long worstCallMs = 0;

    int Faults() const { return hangs + cutDone + half + disk + failed + memory; }
};

struct Options {
    int cycles = 1000;
    unsigned seed = 1;
    std::string dir;
    bool verbose = false;
};

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The factory profile the program installs beside itself (the build tree has it one folder up
// from this tool).
std::filesystem::path FactoryProfile() {
    std::filesystem::path here = ExecutableFolder();
    if (!here.has_filename()) {
        here = here.parent_path();  // the folder comes with a slash at its end
    }
    for (const auto& folder : {here, here.parent_path()}) {
        const auto file = folder / "DefaultData" / "mouse.Json";
        if (std::filesystem::exists(file)) {
            return file;
        }
    }
    return {};
}

class Campaign {
public:
    Campaign(const Options& o, const std::filesystem::path& folder)
        : m_options(o), m_rng(o.seed), m_folder(folder), m_profilePath(folder / "Profile1.Json") {
        sim::DemoOptions none;
        none.cable = none.receiver = none.mousePad = none.headset = false;
        m_bus = sim::MakeDemoBus(none);
        // Every report kept would grow the memory this campaign watches.
        m_bus->GetTranscript()->SetEnabled(false);
        hid::SetHidBackend(m_bus);
        m_mouse = m_bus->Mouse();
        m_cable = m_bus->Find(sim::kCableChannel);
        m_receiver = m_bus->Find(sim::kReceiverChannel);
        m_files.deviceFolder = folder;
        m_files.factoryProfile = FactoryProfile();
        std::error_code error;
        std::filesystem::copy_file(m_files.factoryProfile, m_profilePath,
                                   std::filesystem::copy_options::overwrite_existing, error);
        m_ready = !m_files.factoryProfile.empty() && !error;
    }
    ~Campaign() { hid::SetHidBackend(nullptr); }

    int Run() {
        if (!m_ready) {
            std::fprintf(stderr, "hotplug_stress: no factory profile (DefaultData/mouse.Json)\n");
            return 2;
        }
        if (!Align()) {
            std::fprintf(stderr, "hotplug_stress: the first whole-profile write failed\n");
            return 2;
        }
        const int n = m_options.cycles;
        long rss[3] = {0, 0, 0};
        for (int c = 0; c < n; ++c) {
            Cycle(c);
            if (c == 0) {
                rss[0] = ResidentKiB();
            }
            if (c == n / 2) {
                rss[1] = ResidentKiB();
            }
        }
        rss[2] = ResidentKiB();
        // Allowed: what the allocator keeps in reserve. A leak of even one block per cycle
        // over the second half of 1000 cycles shows well above it.
        const long allowed = std::max(512L, rss[1] / 50);
#ifdef Q840_STRESS_ASAN
        const bool checkMemory = false;  // AddressSanitizer's quarantine holds freed memory
#else
        const bool checkMemory = true;
#endif
        if (checkMemory && n >= 10 && rss[2] - rss[1] > allowed) {
            ++m_counts.memory;
        }
        std::printf("hot-plug campaign: %d cycles, seed %u\n", n, m_options.seed);
        std::printf(
            "  commits: %d settings, %d key table; cut %d, completed %d, written again "
            "after the replug %d\n",
            m_counts.settingsWrites, m_counts.keyWrites, m_counts.cuts, m_counts.completed,
            m_counts.rewrites);
        std::printf("  cuts that left the mouse half old and half new until the rewrite: %d\n",
                    m_counts.leftMixed);
        std::printf("  longest call: %lld ms (time-outs: %d ms cable, %d ms receiver)\n",
                    m_counts.worstCallMs, m_timing.primaryTimeoutMs, m_timing.receiverTimeoutMs);
        std::printf("  resident memory: %ld KiB at cycle 0, %ld KiB at %d, %ld KiB at %d%s\n",
                    rss[0], rss[1], n / 2, rss[2], n,
                    checkMemory ? "" : " (not judged under AddressSanitizer)");
        std::printf(
            "  hangs %d, cut but done %d, half-written %d, disk %d, failed steps %d, "
            "memory growth %d\n",
            m_counts.hangs, m_counts.cutDone, m_counts.half, m_counts.disk, m_counts.failed,
            m_counts.memory);
        std::printf("%s\n", m_counts.Faults() == 0 ? "PASS" : "FAIL");
        return m_counts.Faults() == 0 ? 0 : 1;
    }

private:
    using Area = profile::PendingArea;

    void Fault(int& counter, int cycle, const char* what) {
        ++counter;
        std::fprintf(stderr, "cycle %d: %s\n", cycle, what);
    }

    // Runs one call and counts it as a hang when it outlasts what its reports may take: with the
    // mouse answering at once, only a wait for something that never comes takes that long.
    template <typename F>
    auto Timed(int cycle, const char* what, int reports, F&& call) {
        const auto start = Clock::now();
        auto result = call();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        m_counts.worstCallMs = std::max<long long>(m_counts.worstCallMs, ms);
        const int limit = m_onReceiver ? m_timing.receiverTimeoutMs : m_timing.primaryTimeoutMs;
        if (ms >= (limit * reports)) {
            Fault(m_counts.hangs, cycle, what);
        }
        return result;
    }

    // The main window's part: the command interface opened, the channel chosen, the open flag.
    bool Open(session::DeviceSession& s, int cycle) {
        auto& p = s.CommandProtocol();
        p.SetTiming(m_timing);
        std::lock_guard<std::recursive_mutex> lock(p.IoLock());
        hid::CHidDevice& channel = m_onReceiver ? p.ReceiverChannel() : p.PrimaryChannel();
        if (!channel.Open(m_onReceiver ? kReceiverCommand : kCableCommand, true, true, true,
                          false)) {
            Fault(m_counts.failed, cycle, "the command interface did not open");
            return false;
        }
        p.SetOpen(true);
        p.SetChannel(m_onReceiver ? 2 : 1);
        return true;
    }

    // ... and when the interface leaves: the open flag cleared, both handles closed.
    static void Close(session::DeviceSession& s) {
        auto& p = s.CommandProtocol();
        p.SetOpen(false);
        p.SetMuted(false);
        p.PrimaryChannel().Close();
        p.ReceiverChannel().Close();
    }

    // The mouse arrives as the page takes it: identity and key table, then the profile.
    // The files come first: the key slots learned in an earlier run are kept in the device folder.
    bool Arrive(session::MouseDevice& model, int cycle) {
        model.SetFiles(m_files);
        if (Timed(cycle, "the identity read hung", 1, [&] { return model.Identify(); }) != 1) {
            Fault(m_counts.failed, cycle, "the information record and key table were not read");
            return false;
        }
        model.LoadProfile(m_profilePath);
        return true;
    }

    // Before the first cycle the mouse gets the whole profile, uncut, as a profile switch sends
    // it: from then on the mouse holds the profile whenever nothing is pending.
    bool Align() {
        m_onReceiver = false;
        m_bus->Plug(m_cable);
        NoEvents sink;
        session::DeviceSession s(sink);
        session::MouseDevice model(s);
        bool ok = Open(s, -1) && Arrive(model, -1);
        if (ok) {
            model.MarkProfile();
            ok = model.Commit().Ok() && !model.Pending().Any();
        }
        Close(s);
        m_bus->Unplug(m_cable);
        return ok;
    }

    // A change of the profile as a user makes it: a DPI stage, its colour and the report and
    // debounce values, or one key button given another button's factory function.
    void Change(session::MouseDevice& model, Area area) {
        profile::CMouseProfiledata& data = model.Profile();
        if (area == Area::Settings) {
            const auto& info = model.Info();
            const int top = protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10);
            auto stages = data.GetDpiStages();
            if (!stages.empty()) {
                auto& st = stages[std::uniform_int_distribution<size_t>(0, stages.size() - 1)(
                    m_rng)];
                st.dpiX = st.dpiY = uint16_t(std::uniform_int_distribution<int>(0, top)(m_rng));
                st.red = uint8_t(m_rng());
                st.green = uint8_t(m_rng());
                st.blue = uint8_t(m_rng());
                data.WriteDpiStages(stages);
            }
            auto sys = data.GetSystemSettings();
            sys.reportRate = uint16_t(std::uniform_int_distribution<int>(0, 3)(m_rng));
            sys.keyDebounceTime = uint16_t(std::uniform_int_distribution<int>(0, 5)(m_rng));
            data.WriteSystemSettings(sys);
        } else {
            auto pairs = data.GetKeyAssignments();
            if (!pairs.empty()) {
                const size_t key = std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(m_rng);
                const size_t function = std::uniform_int_distribution<size_t>(
                    0, protocol::kMouseKeyIdentification.size() - 1)(m_rng);
                pairs[key].current.SetCode(protocol::kMouseKeyIdentification[function].Code());
                data.WriteKeyAssignments(pairs);
            }
        }
        model.Mark(area);
    }

    // Whether the mouse's memory holds what the profile asks of `area`: the block built from it,
    // or each key button's assignment in its slot.
    bool MouseHolds(const session::MouseDevice& model, Area area) const {
        const profile::CMouseProfiledata& data = model.Profile();
        if (area == Area::Settings) {
            const auto block = session::BuildMouseSettingsBlock(data, model.Info().sensorId, 0);
            const auto settings = m_mouse->Settings();
            return std::equal(block.begin() + 1, block.end(), settings.begin() + kProfile * 128 + 1);
        }
        const auto table = m_mouse->KeyTable();
        const std::vector<int> codes = session::ProfileKeyCodes(data.GetKeyAssignments());
        const auto& slots = model.SlotMap();
        for (size_t j = 0; j < codes.size() && j < slots.size(); ++j) {
            if (slots[j] == protocol::kNoSlot) {
                continue;
            }
            const auto held =
                protocol::ReadKeySlot(table.data(), model.Info().KeyTableBytes(), slots[j]);
            if (int(held.Code()) != codes[j]) {
                return false;
            }
        }
        return true;
    }

    // The profile file reads back as the profile the model committed.
    void CheckProfileOnDisk(const session::MouseDevice& model, int cycle) {
        profile::CMouseProfiledata disk;
        disk.SetDeviceIndex(0);
        disk.LoadDeviceNode(m_profilePath);
        const auto stages = disk.ReadDpiStages();
        const auto sys = disk.ReadSystemSettings();
        const auto pairs = disk.ReadKeyAssignments();
        const auto& data = model.Profile();
        bool same = stages.size() == data.GetDpiStages().size() &&
                    std::memcmp(stages.data(), data.GetDpiStages().data(),
                                stages.size() * sizeof(profile::DpiStage)) == 0 &&
                    std::memcmp(&sys, &data.GetSystemSettings(), sizeof(sys)) == 0 &&
                    pairs.size() == data.GetKeyAssignments().size();
        for (size_t j = 0; same && j < pairs.size(); ++j) {
            same = pairs[j].current.Code() == data.GetKeyAssignments()[j].current.Code();
        }
        if (!same) {
            Fault(m_counts.disk, cycle, "the profile file is not the one committed");
        }
    }

    void Cycle(int cycle) {
        m_onReceiver = cycle % 2 == 1;
        const auto link = m_onReceiver ? m_receiver : m_cable;
        link->ClearFaults();
        m_bus->Plug(link);

        NoEvents sink;
        auto s = std::make_unique<session::DeviceSession>(sink);
        auto model = std::make_unique<session::MouseDevice>(*s);
        if (!Open(*s, cycle) || !Arrive(*model, cycle)) {
            Close(*s);
            m_bus->Unplug(link);
            return;
        }
        if (model->Pending().Any()) {
            Fault(m_counts.disk, cycle, "a pending mark was left after the mouse took the write");
        }

        // The change, committed and cut at a random point: after a chosen command (any of them,
        // or none: the count may run past the last one), or by another thread after a while.
        const Area area = std::bernoulli_distribution(0.5)(m_rng) ? Area::Settings : Area::KeyTable;
        ++(area == Area::Settings ? m_counts.settingsWrites : m_counts.keyWrites);
        const auto before = m_mouse->Settings();
        const auto beforeKeys = m_mouse->KeyTable();
        Change(*model, area);
        m_bus->GetTranscript()->Clear();
        const bool byCommand = std::bernoulli_distribution(0.5)(m_rng);
        // Reports of a whole commit: its writes and read-backs, Begin and End, link checks.
        const int commands = area == Area::Settings ? (m_onReceiver ? 14 : 6)
                                                    : (m_onReceiver ? 24 : 12);
        const int cutAt = std::uniform_int_distribution<int>(1, 2 * commands)(m_rng);
        const int afterUs = std::uniform_int_distribution<int>(0, 400)(m_rng);
        std::thread puller;
        if (byCommand) {
            link->UnplugOnCommand(cutAt);
        } else {
            puller = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(afterUs));
                m_bus->Unplug(link);
            });
        }
        const session::CommitResult result =
            Timed(cycle, "the commit hung", 2, [&] { return model->Commit(); });
        if (puller.joinable()) {
            puller.join();
        }
        link->UnplugOnCommand(0);
        const bool pulled = !link->IsPlugged();
        if (result.Wrote(area)) {
            ++m_counts.completed;
            if (!MouseHolds(*model, area)) {
                Fault(m_counts.cutDone, cycle, "a commit reported written is not on the mouse");
            }
        } else {
            ++m_counts.cuts;
            if (!model->Pending().Has(area)) {
                Fault(m_counts.disk, cycle, "a cut commit left no pending mark");
            }
            const bool wasOld = area == Area::Settings ? m_mouse->Settings() == before
                                                       : m_mouse->KeyTable() == beforeKeys;
            if (!MouseHolds(*model, area) && !wasOld) {
                ++m_counts.leftMixed;
            }
            if (!pulled) {
                Fault(m_counts.failed, cycle, "a commit nothing cut did not write");
            }
        }
        CheckProfileOnDisk(*model, cycle);

        // The mouse leaves (if the cut did not take it already) and comes back: a new session and
        // model, as after a replug, write what is pending.
        Close(*s);
        model.reset();
        s.reset();
        m_bus->Unplug(link);
        m_bus->Plug(link);
        s = std::make_unique<session::DeviceSession>(sink);
        model = std::make_unique<session::MouseDevice>(*s);
        if (!Open(*s, cycle) || !Arrive(*model, cycle)) {
            Close(*s);
            m_bus->Unplug(link);
            return;
        }
        if (model->Pending().Any()) {
            ++m_counts.rewrites;
            session::CommitOptions pendingToo;
            pendingToo.saveProfile = false;
            pendingToo.includePending = true;
            const session::CommitResult again =
                Timed(cycle, "the pending write hung", 2, [&] { return model->Commit(pendingToo); });
            if (!again.Ok() || model->Pending().Any()) {
                Fault(m_counts.failed, cycle, "the pending write did not reach the mouse");
            }
        }
        for (Area a : {Area::Settings, Area::KeyTable}) {
            if (!MouseHolds(*model, a)) {
                Fault(m_counts.half, cycle,
                      a == Area::Settings ? "the mouse's settings block is not the profile's"
                                          : "the mouse's key table is not the profile's");
            }
        }
        if (model->ReadSettings({}, nullptr) != 1) {
            Fault(m_counts.failed, cycle, "the settings were not read back");
        }
        CheckProfileOnDisk(*model, cycle);
        if (m_options.verbose) {
            std::printf("cycle %d: %s %s, %s %s\n", cycle, m_onReceiver ? "receiver" : "cable",
                        area == Area::Settings ? "settings" : "key",
                        byCommand ? "cut at command" : "pulled after",
                        result.Wrote(area) ? "done" : "cut");
        }
        Close(*s);
        m_bus->Unplug(link);
    }

    const Options m_options;
    std::mt19937 m_rng;
    const std::filesystem::path m_folder;
    const std::filesystem::path m_profilePath;
    session::MouseFiles m_files;
    bool m_ready = false;
    std::shared_ptr<sim::VirtualBus> m_bus;
    std::shared_ptr<sim::VirtualPeripheral> m_mouse;
    std::shared_ptr<sim::VirtualHidDevice> m_cable;
    std::shared_ptr<sim::VirtualHidDevice> m_receiver;
    // The device's pauses are for real mice; the time-outs stay the protocol's.
    CDeviceProtocol::Timing m_timing = [] {
        CDeviceProtocol::Timing t;
        t.pauseMs = 0;
        return t;
    }();
    bool m_onReceiver = false;
    Counts m_counts;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--cycles" && hasValue) {
            o.cycles = std::atoi(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--dir" && hasValue) {
            o.dir = argv[++i];
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            return false;
        }
    }
    return o.cycles > 0;
}

}  // namespace
}  // namespace q840

int main(int argc, char** argv) {
    q840::Options options;
    if (!q840::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: hotplug_stress [--cycles N (1000)] [--seed S (1)] [--dir FOLDER] "
                     "[--verbose]\n");
        return 2;
    }
    std::filesystem::path folder = options.dir;
    bool own = false;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "q840-stress-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("hotplug_stress: mkdtemp");
            return 2;
        }
        folder = pattern;
        own = true;
    }
    int code = 0;
    {
        q840::Campaign campaign(options, folder);
        code = campaign.Run();
    }
    if (own) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return code;
}
