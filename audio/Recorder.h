#pragma once

// The audio recorder: records what the desktop plays (the default output's monitor, through the
// PulseAudio API, which PipeWire's pulse server offers too) while the program asks for it, and
// sends the program a level frame fifty times a second.

#include <pulse/pulseaudio.h>

#include <memory>
#include <optional>
#include <string>

#include "audio/LevelFft.h"
#include "audio/RecorderBus.h"

namespace q840::recorder {

struct Options {
    bool owned = false;    // started by the program: code 5 and the program's leaving end it
    bool verbose = false;  // what happens, on stderr
};

class Recorder {
public:
    explicit Recorder(Options options);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Runs until told to end; the process's exit code.
    int Run();

private:
    static void OnContextState(pa_context* c, void* self);
    static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void OnSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void OnSourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self);
    static void OnSubscription(pa_context* c, pa_subscription_event_type_t t, uint32_t index,
                               void* self);
    static void OnStreamState(pa_stream* s, void* self);
    static void OnStreamRead(pa_stream* s, size_t bytes, void* self);
    static void OnBusReadable(pa_mainloop_api* api, pa_io_event* e, int fd,
                              pa_io_event_flags_t events, void* self);
    static void OnSignal(pa_mainloop_api* api, pa_signal_event* e, int sig, void* self);

    void OnCommand(uint64_t code, int64_t value);
    void OnProgram(bool present);
    void LookUpDefaultOutput();
    void StartStream();
    void StopStream();
    void SendFrame(const LevelFrame& frame);
    void Quit(int code);
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Options m_options;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_io_event* m_busEvent = nullptr;
    RecorderBus m_bus;
    bool m_contextReady = false;
    bool m_wanted = false;          // between the start and the stop code
    bool m_programGreeted = false;  // code 0 came, code 4 did not
    std::string m_defaultSink;
    std::string m_monitor;             // the default output's monitor source
    pa_sample_spec m_monitorFormat{};  // the monitor's own rate and channels
    std::string m_streamSource;        // the source the running stream records
    std::unique_ptr<FrameAssembler> m_frames;
    int m_silentFrames = 0;
    int m_levels[3] = {0, 0, 0};  // the lighting's slider values (codes 6, 7, 8)
};

}  // namespace q840::recorder
