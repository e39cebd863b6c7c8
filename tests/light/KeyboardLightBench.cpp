// What the keyboard's light costs: one frame of the music's spectrum rendered, one light frame
// built and streamed to the simulated keyboard (against the 5 ms at which the page streams), and
// the light thread's CPU time and wake-ups over a few seconds while the music plays (band outputs
// as the recorder sends them) and while a static effect shows.
//
//   build/bench/bench_keyboard_light [--benchmark_filter=...]
// The thread figures are printed after the benchmarks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/hid/HidBackend.h"
#include "core/light/KeyboardLightThread.h"
#include "core/session/KeyboardDevice.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"

namespace {

using namespace q840;

struct NoEvents : session::IDeviceEventSink {
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};

light::KeyboardLightSettings Spectrum() {
    light::KeyboardLightSettings s;
    s.effect = light::kEffectAudioSpectrum;
    s.audio.fgRed = 255;
    s.audio.sevenColourFlags = 1;
    return s;
}

void BM_RenderSpectrumFrame(benchmark::State& state) {
    light::AudioInputs audio;
    light::RendererState st;
    light::LedList leds{};
    const light::LedList none{};
    const auto s = Spectrum();
    int i = 0;
    for (auto _ : state) {
        for (auto& level : audio.levels) {
            level = (i * 37) % 2200;
        }
        ++i;
        light::RenderFrame(s, st, leds, none, &audio);
        benchmark::DoNotOptimize(leds);
    }
}
BENCHMARK(BM_RenderSpectrumFrame);

// One light frame of 128 key slots (384 bytes, 7 packets) to the simulated keyboard on the cable,
// with no pauses: the frame time the 5 ms stream timer leaves room for.
void BM_StreamFrame(benchmark::State& state) {
    sim::DemoOptions only;
    only.receiver = only.mousePad = only.headset = false;
    only.keyboard = true;
    auto bus = sim::MakeDemoBus(only);
    bus->GetTranscript()->SetEnabled(false);
    hid::SetHidBackend(bus);
    {
        NoEvents sink;
        session::DeviceSession device(sink);
        auto& p = device.CommandProtocol();
        protocol::CDeviceProtocol::Timing quick;
        quick.pauseMs = 0;
        p.SetTiming(quick);
        p.PrimaryChannel().Open(sim::kKeyboardCommandPath, true, true, true, false);
        p.SetChannel(1);
        p.SetOpen(true);
        session::KeyboardDevice model(device);
        model.Identify();
        session::KeyboardLeds leds{};
        uint32_t n = 0;
        for (auto _ : state) {
            leds.fill(0xFF000000u | (n++ & 0xFFFFFF));
            if (model.StreamFrame(leds) != protocol::kResultOk) {
                state.SkipWithError("frame not taken");
                break;
            }
        }
        state.counters["floor_ms"] = 5.0;
    }
    hid::SetHidBackend(nullptr);
}
BENCHMARK(BM_StreamFrame)->Unit(benchmark::kMicrosecond);

// CPU time (ms) and voluntary context switches of the thread named `name` in this process.
bool ThreadFigures(const char* name, double& cpuMs, long& switches) {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (dirent* e = readdir(dir)) {
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string c;
        if (!std::getline(comm, c) || c != name) {
            continue;
        }
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) {
                utime = std::atol(field.c_str());
            } else if (i == 15) {
                stime = std::atol(field.c_str());
            }
        }
        cpuMs = double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        std::ifstream status(task + "/status");
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                switches = std::atol(line.c_str() + 24);
            }
        }
        found = true;
    }
    closedir(dir);
    return found;
}

void Measure(const char* what, const light::KeyboardLightSettings& s, bool music, int seconds) {
    light::KeyboardLightThread engine;
    engine.SetSettings(s);
    engine.Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int32_t output[500] = {};
    int n = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (music) {
            // A band output every third level frame of the recorder: about every 32 ms.
            for (int b = 0; b < light::kAudioBands; ++b) {
                output[b] = (n * 131 + b * 97) % 2000;
            }
            ++n;
            engine.SetAudioLevels(output, 500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(32));
    }
    double cpu = 0;
    long switches = 0;
    ThreadFigures("kb-light", cpu, switches);
    std::printf("%-28s %d s: %6llu frames, %6llu wake-ups (%.1f/s), %ld context switches, "
                "CPU %.0f ms (%.2f %%)\n",
                what, seconds, (unsigned long long)engine.Frames(),
                (unsigned long long)engine.Wakeups(), double(engine.Wakeups()) / seconds, switches,
                cpu, cpu / (seconds * 10.0));
    engine.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    light::KeyboardLightSettings still;
    still.effect = light::kEffectStatic;
    Measure("light thread, static", still, false, 5);
    Measure("light thread, music (29)", Spectrum(), true, 5);
    return 0;
}
