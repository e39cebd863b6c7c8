// The recorder and the program's band analysis on a bus of their own, with an audio server of
// their own: a tone played into a null output reaches the band that holds its frequency, and
// the bands fall to zero once it stops. The server is PulseAudio, started by the test with its
// own runtime folder; where it cannot start at all the tests say so and are skipped.

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pulse/simple.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>
#include <vector>

#include "core/audio/AudioFrames.h"
#include "core/audio/RecorderLink.h"
#include "core/audio/RecorderWatch.h"
#include "tests/audio/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace q840;
using namespace q840::audio;
using q840::test::ChildProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kRate = 48000;
// Bin 22 of the recorder's 1024-point transform at 48 kHz; band 4 holds bins 20 to 23.
constexpr double kToneHz = 22.0 * kRate / 1024;
constexpr int kToneBand = 4;

// Joins the compile-time build folder Q840_TEST_BUILD_DIR and kRecorderProgram into the path of
// the recorder binary that the tests start as a child process.
std::string Recorder() {
    return std::string(Q840_TEST_BUILD_DIR) + "/" + kRecorderProgram;
}

// A private connection to the test's bus (libdbus keeps the first session bus address it saw
// for the process, so the tests name theirs each time).
DBusConnection* OpenBus() {
    DBusConnection* bus = dbus_connection_open_private(SessionBusAddress().c_str(), nullptr);
    // A private connection must be closed before its last unref, so a connection that opened but
    // could not register is closed, unreffed and reported as nullptr, the same as one that never
    // opened.
    if (bus != nullptr && !dbus_bus_register(bus, nullptr)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return nullptr;
    }
    if (bus != nullptr) {
        // This keeps the test process alive when the bus daemon goes away as the rig is torn down.
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
    }
    return bus;
}

// A bus daemon and, where asked, a PulseAudio server with a null output, in a folder of their
// own; the test process and the programs it starts use them.
class Rig {
public:
    Rig() { dbus_threads_init_default(); }
    bool StartBus(std::string* why) {
        // The daemon listens on a socket file inside the rig's temporary folder, so each Rig has a
        // bus that no other test shares.
        m_busAddress = "unix:path=" + (m_dir / "bus").string();
        if (!m_bus.Start({"dbus-daemon", "--session", "--nofork", "--address=" + m_busAddress},
                         (m_dir / "bus.log").string())) {
            *why = "dbus-daemon cannot be started";
            return false;
        }
        // With --nofork the daemon creates its socket some time after it starts, so the rig waits
        // for the file to appear; a connection made before then would fail.
        if (!ChildProcess::WaitUntil([&] { return std::filesystem::exists(m_dir / "bus"); },
                                     5000)) {
            *why = "dbus-daemon did not come up: " + m_bus.Output();
            return false;
        }
        // Set only once the daemon is up, so that programs started afterwards find this bus and
        // not the user's.
        setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
        return true;
    }

    bool StartAudioServer(std::string* why) {
        const auto runtime = m_dir / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(m_dir / "home");
        // The folder is made owner-only (0700) before the server uses it as XDG_RUNTIME_DIR.
        chmod(runtime.c_str(), 0700);
        {
            std::ofstream config(m_dir / "default.pa");
            // With -n the server loads no default script, so only these lines run: the native
            // socket, one stereo null sink at kRate named q840test, and that sink as the default;
            // the second test expects its monitor to be named q840test.monitor.
            config << "load-module module-native-protocol-unix\n"
                   << "load-module module-null-sink sink_name=q840test rate=" << kRate
                   << " channels=2\n"
                   << "set-default-sink q840test\n";
        }
        // module-native-protocol-unix puts its socket at pulse/native under XDG_RUNTIME_DIR, and
        // ServerEnvironment points that at the rig's run folder.
        m_serverSocket = (runtime / "pulse" / "native").string();
        // The server stays in the foreground so ChildProcess owns it, and --exit-idle-time=-1
        // keeps it running while nothing plays.
        if (!m_pulse.Start(
                {"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--log-target=stderr", "-F", (m_dir / "default.pa").string()},
                (m_dir / "pulse.log").string(), ServerEnvironment())) {
            *why = "pulseaudio cannot be started (is it installed? tools/install-deps.sh)";
            return false;
        }
        // The wait also ends when the server exits, so a server that dies on start-up fails at
        // once with its log instead of waiting out the full 10000.
        if (!ChildProcess::WaitUntil(
                [&] { return std::filesystem::exists(m_serverSocket) || m_pulse.HasEnded(); },
                10000) ||
            m_pulse.HasEnded()) {
            *why = "pulseaudio did not come up: " + m_pulse.Output();
            return false;
        }
        // The test process's own PulseAudio clients, such as TonePlayer, and the recorder started
        // later reach this server through this variable.
        setenv("PULSE_SERVER", ("unix:" + m_serverSocket).c_str(), 1);
        return true;
    }

    std::vector<std::string> ServerEnvironment() const {
        // HOME and XDG_RUNTIME_DIR both lie inside the rig's folder, so the server neither reads
        // nor writes the user's own folders.
        return {"HOME=" + (m_dir / "home").string(), "XDG_RUNTIME_DIR=" + (m_dir / "run").string()};
    }

    // pactl against our server; its output.
    std::string Pactl(const std::string& arguments) const {
        // The arguments are spliced into a shell command as plain words, and 2>&1 puts pactl's
        // error messages into the returned text; if popen fails, the result is an empty string.
        const std::string command =
            "PULSE_SERVER=unix:" + m_serverSocket + " pactl " + arguments + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof(buffer), p) != nullptr) {
                out += buffer;
            }
            pclose(p);
        }
        return out;
    }

    // The names of the sources that record streams read from now.
    std::vector<std::string> RecordedSources() const {
        // Each line of "list short sources" begins with an index and then a name, so this maps
        // index to name; for example, "1 q840test.monitor ..." gives names["1"] =
        // "q840test.monitor".
        std::map<std::string, std::string> names;
        std::istringstream sources(Pactl("list short sources"));
        for (std::string line; std::getline(sources, line);) {
            std::istringstream fields(line);
            std::string index, name;
            fields >> index >> name;
            names[index] = name;
        }
        std::vector<std::string> recorded;
        std::istringstream outputs(Pactl("list short source-outputs"));
        for (std::string line; std::getline(outputs, line);) {
            std::istringstream fields(line);
            std::string index, source;
            // The second field of a source output is the index of its source, which is looked up
            // in names; a blank line leaves source empty and is skipped.
            fields >> index >> source;
            if (!source.empty()) {
                recorded.push_back(names[source]);
            }
        }
        return recorded;
    }

    const std::filesystem::path& Dir() const { return m_dir.path(); }

private:
    // Declared first, so it is destroyed last, after the two child-process members.
    test::TempDir m_dir{"q840audio"};
    ChildProcess m_bus;
    ChildProcess m_pulse;
    std::string m_busAddress;
    std::string m_serverSocket;
};

// The program's side on the bus: owns the program's name and runs every level frame through the
// band analysis, as the program does; the band outputs are kept with the time they came.
class ProgramStandIn : public IAudioFrameSink {
public:
    struct Output {
        // The steady-clock time at which this band output arrived, which the test compares with
        // when the tone started and ended.
        Clock::time_point at;
        std::array<int32_t, kBandCount> bands;
    };

    ~ProgramStandIn() { Stop(); }

    // The loop thread is started only once the program's bus name is held; with DO_NOT_QUEUE, a
    // name that is already owned fails at once instead of waiting in a queue.
    bool Start() {
        m_bus = OpenBus();
        if (m_bus == nullptr ||
            dbus_bus_request_name(m_bus, kProgramBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            return false;
        }
        m_thread = std::thread([this] { Loop(); });
        return true;
    }

    // Writing 1 to the eventfd wakes Loop's poll so the thread returns; it is joined before m_bus
    // is closed, so the loop never touches a closed connection.
    void Stop() {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof(one));
            m_thread.join();
        }
        if (m_bus != nullptr) {
            dbus_connection_close(m_bus);
            dbus_connection_unref(m_bus);
            m_bus = nullptr;
        }
        close(m_wake);
        m_wake = -1;
    }

    // A command to the recorder, waiting until it took it. False when it did not.
    bool Command(int code, int64_t value) {
        // The call carries the message name as a string, the code as uint64 and the value as
        // int64.
        DBusMessage* call = dbus_message_new_method_call(kRecorderBusName, kObjectPath,
                                                         kMessagesInterface, "PostMessage");
        const char* name = kCommandMessage;
        const dbus_uint64_t w = dbus_uint64_t(code);
        const dbus_int64_t l = value;
        dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT64, &w,
                                 DBUS_TYPE_INT64, &l, DBUS_TYPE_INVALID);
        // Each command goes out on a fresh connection, not on m_bus, which the loop thread reads.
        DBusConnection* bus = OpenBus();
        DBusMessage* reply =
            bus ? dbus_connection_send_with_reply_and_block(bus, call, 2000, nullptr) : nullptr;
        dbus_message_unref(call);
        // Only a method return counts as taken: an error reply, no reply within 2000 ms, or no
        // connection all give false.
        const bool taken =
            reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (reply) {
            dbus_message_unref(reply);
        }
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        return taken;
    }

    std::vector<Output> Outputs() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outputs;
    }
    int LevelFrames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.LevelFrames();
    }
    // CPU time of the thread that takes the frames (bus and analysis), in seconds.
    double CpuSeconds() const { return m_cpuSeconds.load(); }

    void SetAudioLevels(const int32_t* levels, int count) override {
        // out.bands is value-initialised, so when count is less than kBandCount the remaining
        // bands stay 0; for example, count 3 leaves bands 3 and above at 0.
        Output out{Clock::now(), {}};
        std::copy(levels, levels + std::min(count, kBandCount), out.bands.begin());
        m_outputs.push_back(out);  // under m_mutex: called from Take
    }
    void SetAudioColours(const uint8_t*, int) override {}

private:
    void Loop() {
        int fd = -1;
        // Loop reads m_bus without blocking, handles every queued message, and flushes the
        // replies; only after that does it sleep in poll on both the bus socket and the wake
        // eventfd.
        dbus_connection_get_unix_fd(m_bus, &fd);
        for (;;) {
            dbus_connection_read_write(m_bus, 0);
            while (DBusMessage* message = dbus_connection_pop_message(m_bus)) {
                Handle(message);
                dbus_message_unref(message);
            }
            dbus_connection_flush(m_bus);
            timespec now{};
            // CLOCK_THREAD_CPUTIME_ID counts only this thread's time, which covers the bus work
            // and the band analysis; it is stored on each pass, so CpuSeconds is as current as the
            // last wake.
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            m_cpuSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            poll(fds, 2, -1);
            // The eventfd is never read, so once Stop writes to it, it stays readable and the loop
            // ends.
            if (fds[1].revents & POLLIN) {
                return;
            }
        }
    }

    void Handle(DBusMessage* message) {
        if (!dbus_message_is_method_call(message, kMessagesInterface, "CopyData")) {
            return;
        }
        dbus_uint64_t kind = 0;
        const uint8_t* bytes = nullptr;
        int size = 0;
        // The byte pointer points into the message itself, which stays alive until Loop unrefs it
        // after Handle returns.
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT64, &kind, DBUS_TYPE_ARRAY,
                                  DBUS_TYPE_BYTE, &bytes, &size, DBUS_TYPE_INVALID)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.Take(kind, bytes, size_t(size), this);
        }
        // A reply goes out whether or not the arguments could be parsed, and is skipped only when
        // the sender asked for none.
        if (!dbus_message_get_no_reply(message)) {
            DBusMessage* reply = dbus_message_new_method_return(message);
            dbus_connection_send(m_bus, reply, nullptr);
            dbus_message_unref(reply);
        }
    }

    DBusConnection* m_bus = nullptr;
    // Created with CLOEXEC, so the programs the test starts do not inherit it.
    int m_wake = eventfd(0, EFD_CLOEXEC);
    std::thread m_thread;
    std::mutex m_mutex;
    AudioFrames m_frames;
    std::vector<Output> m_outputs;
    // Written by the loop thread and read by the test thread, hence atomic.
    std::atomic<double> m_cpuSeconds{0};
};

// Plays into the default output: `plan` gives the sample value for each sample index; the time
// the first sample of the tone was handed to the server is kept.
class TonePlayer {
public:
    bool Open() {
        // Stereo 32-bit float frames take 8 bytes, so kRate / 50 × 8 = 960 frames × 8 = 7680
        // bytes; the fields set to -1 are left to the server.
        pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(kRate / 50 * 8);  // 20 ms
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        int error = 0;
        // A null server and a null device make libpulse use PULSE_SERVER and the default sink.
        m_stream = pa_simple_new(nullptr, "q840 test", PA_STREAM_PLAYBACK, nullptr, "tone", &format,
                                 nullptr, &attr, &error);
        return m_stream != nullptr;
    }
    ~TonePlayer() {
        if (m_stream) {
            pa_simple_free(m_stream);
        }
    }
    // `ms` milliseconds, the tone switched on and off every `gateMs` (0: silence).
    void Play(int ms, int gateMs, Clock::time_point* firstTone = nullptr) {
        // Each block holds 480 frames (10 ms), and the loop writes whole blocks; for example, ms =
        // 300 gives 14400 frames, which is 30 blocks.
        const size_t block = kRate / 100;
        std::vector<float> samples(block * 2);
        const size_t total = size_t(ms) * kRate / 1000;
        for (size_t done = 0; done < total; done += block) {
            bool anyTone = false;
            for (size_t i = 0; i < block; ++i) {
                const size_t n = done + i;
                // The gate counts from the start of this call: with gateMs = 100, samples 0 to
                // 4799 (0 to 99 ms) are on and samples 4800 to 9599 are off.
                const bool on = gateMs > 0 && (n * 1000 / kRate / size_t(gateMs)) % 2 == 0;
                const float v = on ? float(0.5 * std::sin(2 * std::numbers::pi * kToneHz *
                                                          double(m_phase) / kRate))
                                   : 0.0f;
                // m_phase advances on every sample, silent ones included, and across calls, so the
                // sine's phase follows total time played rather than restarting at each gate.
                ++m_phase;
                samples[i * 2] = samples[i * 2 + 1] = v;
                anyTone = anyTone || on;
            }
            // The time is stamped before the write of the first block that holds tone; later
            // blocks leave it alone because it is no longer the default time_point.
            if (anyTone && firstTone != nullptr && *firstTone == Clock::time_point()) {
                *firstTone = Clock::now();
            }
            // pa_simple_write waits while the stream's buffer is full, so with a 20 ms target
            // length Play lasts about as long as the audio it writes; a write error is ignored.
            pa_simple_write(m_stream, samples.data(), samples.size() * sizeof(float), nullptr);
        }
    }

private:
    pa_simple* m_stream = nullptr;
    uint64_t m_phase = 0;
};

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name in parentheses may itself contain spaces or ')', so the fields are read
    // from after the last ')'. An empty or missing file has no ')' and gives 0.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;  // state .. cmajflt
    }
    double utime = 0, stime = 0;
    // utime and stime are given in clock ticks; for example, 250 ticks at 100 ticks per second is
    // 2.5 s.
    fields >> utime >> stime;
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool HasOwner(const char* name) {
    // Each query opens its own short connection; if that fails, the name is reported as unowned.
    DBusConnection* bus = OpenBus();
    if (bus == nullptr) {
        return false;
    }
    const bool owned = dbus_bus_name_has_owner(bus, name, nullptr) != 0;
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return owned;
}

// Written as a macro because ASSERT_TRUE and GTEST_SKIP return only from the function they are
// written in; a failed bus is a test failure, while a missing audio server skips the test.
#define START_RIG(rig)                                                                   \
    do {                                                                                 \
        std::string why;                                                                 \
        ASSERT_TRUE(rig.StartBus(&why)) << why;                                          \
        if (!rig.StartAudioServer(&why)) {                                               \
            GTEST_SKIP() << "no PulseAudio-compatible server could be started: " << why; \
        }                                                                                \
    } while (0)

}  // namespace

TEST(AudioEndToEnd, ToneReachesItsBandAndTheBandsFallToZeroAfterIt) {
    Rig rig;
    START_RIG(rig);
    ProgramStandIn program;
    ASSERT_TRUE(program.Start());
    ChildProcess recorder;
    ASSERT_TRUE(recorder.Start({Recorder(), "--verbose"}, (rig.Dir() / "recorder.log").string()));
    ASSERT_TRUE(ChildProcess::WaitUntil([] { return HasOwner(kRecorderBusName); }, 5000))
        << recorder.Output();
    // Hello carries this test process's pid as its value; Reset and Start follow it, and each must
    // be taken.
    ASSERT_TRUE(program.Command(kCmdHello, getpid()));
    ASSERT_TRUE(program.Command(kCmdReset, 0));
    ASSERT_TRUE(program.Command(kCmdStart, 0));
    // The recorder records the null output's monitor and frames come.
    ASSERT_TRUE(ChildProcess::WaitUntil([&] { return program.LevelFrames() >= 3; }, 5000))
        << recorder.Output();

    TonePlayer player;
    ASSERT_TRUE(player.Open());
    player.Play(300, 0);  // silence: the output runs
    // These CPU baselines are taken after the silent lead-in, so only the gated tone's 3 s are
    // measured.
    const double recorderCpu0 = ProcessCpuSeconds(recorder.Pid());
    const double programCpu0 = program.CpuSeconds();
    const Clock::time_point playing = Clock::now();
    Clock::time_point toneStart{};
    player.Play(3000, 100, &toneStart);  // 100 ms on, 100 ms off
    const Clock::time_point toneEnd = Clock::now();
    const double seconds = std::chrono::duration<double>(toneEnd - playing).count();
    // CPU seconds are divided by wall seconds; for example, 0.06 s of CPU over 3.0 s is 0.02,
    // which prints as 2.00 % of a core.
    const double recorderCpu = (ProcessCpuSeconds(recorder.Pid()) - recorderCpu0) / seconds;
    const double programCpu = (program.CpuSeconds() - programCpu0) / seconds;
    player.Play(1500, 0);  // silence after the tone

    const std::vector<ProgramStandIn::Output> outputs = program.Outputs();
    std::array<int64_t, kBandCount> sums{};
    int withSound = 0, toneHighest = 0;
    Clock::time_point firstReached{};
    // Only outputs stamped between toneStart and toneEnd count, and all-zero outputs are skipped;
    // max_element picks the first band on a tie.
    for (const auto& out : outputs) {
        if (out.at < toneStart || out.at > toneEnd) {
            continue;
        }
        const auto top = std::max_element(out.bands.begin(), out.bands.end());
        if (*top == 0) {
            continue;
        }
        ++withSound;
        toneHighest += int(top - out.bands.begin()) == kToneBand;
        if (firstReached == Clock::time_point() && int(top - out.bands.begin()) == kToneBand) {
            firstReached = out.at;
        }
        for (int j = 0; j < kBandCount; ++j) {
            sums[size_t(j)] += out.bands[size_t(j)];
        }
    }
    ASSERT_GT(withSound, 20) << recorder.Output();
    EXPECT_EQ(std::max_element(sums.begin(), sums.end()) - sums.begin(), kToneBand);
    // At least nine in ten outputs with sound must have the tone's band highest; for example, 45
    // of 50 gives 450 ≥ 450 and passes, while 44 of 50 fails.
    EXPECT_GE(toneHighest * 10, withSound * 9) << toneHighest << " of " << withSound;
    // After the tone every band falls to zero.
    ASSERT_TRUE(ChildProcess::WaitUntil(
        [&] {
            // The last output must be stamped after toneEnd, so zeros from before the tone or from
            // its gaps do not count.
            const auto all = program.Outputs();
            return !all.empty() && all.back().at > toneEnd &&
                   std::all_of(all.back().bands.begin(), all.back().bands.end(),
                               [](int32_t v) { return v == 0; });
        },
        5000));

    // If band 4 was never on top, firstReached stays at the default time_point, so latencyMs is
    // negative and EXPECT_GT fails.
    const double latencyMs =
        std::chrono::duration<double, std::milli>(firstReached - toneStart).count();
    std::printf(
        "[audio figures] recorder CPU %.2f %% of a core, analysis (bus and bands) %.2f %%, "
        "tone start to band output %.0f ms, the tone's band highest in %d of %d band outputs "
        "while it played\n",
        recorderCpu * 100, programCpu * 100, latencyMs, toneHighest, withSound);
    EXPECT_GT(latencyMs, 0);
    EXPECT_LT(latencyMs, 500);  // the aim is under 100 ms; a loaded machine may take longer
    // The result of this stop is not checked.
    program.Command(kCmdStop, 0);
}

TEST(AudioEndToEnd, RecordsTheDefaultOutputOnlyBetweenStartAndStopAndFollowsIt) {
    Rig rig;
    START_RIG(rig);
    ProgramStandIn program;
    ASSERT_TRUE(program.Start());
    ChildProcess recorder;
    // The recorder runs here with --owned and, after the final codes, must end with status 0.
    ASSERT_TRUE(recorder.Start({Recorder(), "--verbose", "--owned"},
                               (rig.Dir() / "recorder.log").string()));
    ASSERT_TRUE(ChildProcess::WaitUntil([] { return HasOwner(kRecorderBusName); }, 5000))
        << recorder.Output();
    ASSERT_TRUE(program.Command(kCmdHello, getpid()));
    // Before the start code, no source output may exist on the server.
    EXPECT_TRUE(rig.RecordedSources().empty()) << "recording before the start code";
    ASSERT_TRUE(program.Command(kCmdStart, 0));
    ASSERT_TRUE(ChildProcess::WaitUntil(
        [&] { return rig.RecordedSources() == std::vector<std::string>{"q840test.monitor"}; },
        5000))
        << recorder.Output();
    // Another output becomes the default: the recorder follows it.
    rig.Pactl("load-module module-null-sink sink_name=second");
    // The new sink's monitor is named second.monitor, which the wait below expects to be the only
    // source recorded.
    rig.Pactl("set-default-sink second");
    ASSERT_TRUE(ChildProcess::WaitUntil(
        [&] { return rig.RecordedSources() == std::vector<std::string>{"second.monitor"}; }, 5000))
        << recorder.Output();
    ASSERT_TRUE(program.Command(kCmdStop, 0));
    ASSERT_TRUE(ChildProcess::WaitUntil([&] { return rig.RecordedSources().empty(); }, 5000));
    // Started by the program, it ends with the shut-down codes.
    for (int code : {kCmdStop, kCmdGoodbye, kCmdQuit}) {
        // The replies to these shut-down codes are not checked; the recorder's exit status is what
        // the test judges.
        program.Command(code, 0);
    }
    int status = -1;
    ASSERT_TRUE(recorder.WaitForEnd(5000, &status));
    EXPECT_EQ(status, 0);
}

TEST(AudioEndToEnd, WithoutAnAudioServerTheRecorderSaysSoAndEnds) {
    Rig rig;
    std::string why;
    ASSERT_TRUE(rig.StartBus(&why)) << why;
    ChildProcess recorder;
    // PULSE_SERVER points at a socket path in the rig's folder that nothing listens on.
    ASSERT_TRUE(recorder.Start({Recorder()}, (rig.Dir() / "recorder.log").string(),
                               {"PULSE_SERVER=unix:" + (rig.Dir() / "none").string()}));
    int status = -1;
    ASSERT_TRUE(recorder.WaitForEnd(5000, &status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(recorder.Output().find("no audio server"), std::string::npos) << recorder.Output();
    // A recorder that ended for want of an audio server leaves the recorder's bus name unowned.
    EXPECT_FALSE(HasOwner(kRecorderBusName));
}

TEST(RecorderWatch, ReportsTheRecorderComingAndGoingWithoutPolling) {
    Rig rig;
    std::string why;
    ASSERT_TRUE(rig.StartBus(&why)) << why;
    StopEvent stop;
    std::mutex mutex;
    std::vector<bool> seen;
    std::thread watch([&] {
        // The callback is expected first with false, because no one owns the name yet, then true
        // when the stand connection takes it, then false when that connection closes.
        WatchBusName(stop, SessionBusAddress(), kRecorderBusName, [&](bool present) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(present);
        });
    });
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    };
    ASSERT_TRUE(ChildProcess::WaitUntil([&] { return count() == 1; }, 5000));
    DBusConnection* stand = OpenBus();
    ASSERT_NE(stand, nullptr);
    // The result of the name request is not checked; the watch's second report is what proves the
    // name was taken.
    dbus_bus_request_name(stand, kRecorderBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    ASSERT_TRUE(ChildProcess::WaitUntil([&] { return count() == 2; }, 5000));
    // Closing the only connection that owns the name releases it, which produces the third report.
    dbus_connection_close(stand);
    dbus_connection_unref(stand);
    ASSERT_TRUE(ChildProcess::WaitUntil([&] { return count() == 3; }, 5000));
    stop.Set();
    watch.join();  // the stop reaches the watch's wait
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}
