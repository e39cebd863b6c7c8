/*
 * Records the default output's monitor through a PulseAudio main loop and sends level frames over
 * the session bus. Run sets up signals, the audio context (waited on until ready), the bus name
 * and a watch on the bus socket, then runs the loop until Quit. Server and sink events start a
 * lookup chain, from server info to sink to its monitor source, that stores the monitor and its
 * format and restarts the stream when recording is wanted. Bus commands set m_wanted and
 * m_programGreeted. Read audio goes through a FrameAssembler, and SendFrame sends only while
 * greeted and stops after a run of silent frames.
 */
#include "audio/Recorder.h"

#include <signal.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/audio/RecorderLink.h"
#include "core/audio/RecorderWatch.h"

namespace q840::recorder {

namespace {

// Frames of silence sent after the sound stopped, so that the program's band values fall to
// zero (the means fall by a quarter a frame); after that nothing is sent until sound comes back.
constexpr int kSilentFramesSent = 50;

// A frame counts as silent only when all 500 values are 0; any one nonzero bin counts as sound.
bool IsSilent(const LevelFrame& frame) {
    for (int32_t v : frame) {
        if (v != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Only stores the options; nothing connects until Run.
Recorder::Recorder(Options options) : m_options(options) {}

// Tears down in dependency order: the stream before the context it belongs to, and the bus watch
// and signal handlers before the loop that owns them. Each pointer is checked, so this also holds
// after Run returned early.
Recorder::~Recorder() {
    StopStream();
    if (m_busEvent != nullptr && m_loop != nullptr) {
        pa_mainloop_get_api(m_loop)->io_free(m_busEvent);
    }
    if (m_context != nullptr) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop != nullptr) {
        pa_signal_done();
        pa_mainloop_free(m_loop);
    }
}

// Prints nothing unless verbose; each message gets the program prefix and a newline.
void Recorder::Say(const char* format, ...) {
    if (!m_options.verbose) {
        return;
    }
    std::fputs("q840-audio-recorder: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// The code reaches Run as the value pa_mainloop_run leaves in `code`.
void Recorder::Quit(int code) {
    pa_mainloop_quit(m_loop, code);
}

int Recorder::Run() {
    m_loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(m_loop);
    // SIGINT and SIGTERM are delivered through the loop, so Run returns 0 and the destructor
    // cleans up. SIGPIPE is ignored so that a write to a closed socket fails instead of ending the
    // process.
    pa_signal_init(api);
    pa_signal_new(SIGINT, &Recorder::OnSignal, this);
    pa_signal_new(SIGTERM, &Recorder::OnSignal, this);
    signal(SIGPIPE, SIG_IGN);

    // The audio server first: without one there is nothing to record, and the name on the bus
    // would only make the program believe there is.
    m_context = pa_context_new(api, "Halvorn Q840-VEX audio recorder");
    pa_context_set_state_callback(m_context, &Recorder::OnContextState, this);
    // PA_CONTEXT_NOAUTOSPAWN: a missing server is reported, not started.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr,
                     "q840-audio-recorder: no audio server to record from (%s). Start PulseAudio, "
                     "or PipeWire with its PulseAudio server (pipewire-pulse).\n",
                     pa_strerror(pa_context_errno(m_context)));
        return 1;
    }
    // Until the context is ready or failed.
    while (!m_contextReady) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (!PA_CONTEXT_IS_GOOD(state)) {
            std::fprintf(stderr,
                         "q840-audio-recorder: no audio server to record from (%s). Start "
                         "PulseAudio, or PipeWire with its PulseAudio server (pipewire-pulse).\n",
                         pa_strerror(pa_context_errno(m_context)));
            return 1;
        }
        if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0) {
            return 1;
        }
    }

    std::string why;
    RecorderBus::Handlers handlers;
    handlers.command = [this](uint64_t code, int64_t value) { OnCommand(code, value); };
    handlers.copyData = [this](uint64_t kind, const uint8_t* data, size_t size) {
        // Only logs: bytes 0, 4 and 8 are printed, hence the 12-byte minimum.
        if (kind == audio::kKindPresetFrame && size >= 12) {
            Say("audio style %d %d %d", data[0], data[4], data[8]);
        }
    };
    handlers.program = [this](bool present) { OnProgram(present); };
    // Taken exits with 0, because another process already holds the name; NoBus exits with 1.
    switch (m_bus.Connect(SessionBusAddress(), handlers, &why)) {
        case RecorderBus::Claim::Owned:
            break;
        case RecorderBus::Claim::Taken:
            std::fprintf(stderr, "q840-audio-recorder: %s\n", why.c_str());
            return 0;
        case RecorderBus::Claim::NoBus:
            std::fprintf(stderr, "q840-audio-recorder: %s\n", why.c_str());
            return 1;
    }
    // From here the loop wakes OnBusReadable whenever the bus socket has input.
    m_busEvent = api->io_new(api, m_bus.Fd(), PA_IO_EVENT_INPUT, &Recorder::OnBusReadable, this);
    m_bus.Dispatch();  // what came with the replies to the set-up calls
    Say("ready; the program is %s", m_bus.ProgramPresent() ? "there" : "not there");
    // A recorder started by the program (owned) exits at once when that program is no longer on
    // the bus.
    if (m_options.owned && !m_bus.ProgramPresent()) {
        Say("started for a program that is gone");
        return 0;
    }
    int code = 0;
    pa_mainloop_run(m_loop, &code);
    return code;
}

void Recorder::OnSignal(pa_mainloop_api*, pa_signal_event*, int, void* self) {
    static_cast<Recorder*>(self)->Quit(0);
}

// Dispatch runs first so that messages which came with a hang-up are still handled. A lost
// connection, a hang-up or an error then ends the loop with 1.
void Recorder::OnBusReadable(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t events,
                             void* self) {
    auto* r = static_cast<Recorder*>(self);
    r->m_bus.Dispatch();
    if (!r->m_bus.IsConnected() || (events & (PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR)) != 0) {
        std::fprintf(stderr, "q840-audio-recorder: the session bus went away\n");
        r->Quit(1);
    }
}

// FAILED or TERMINATED quits only after READY was seen; before that, the wait in Run reports the
// failure itself.
void Recorder::OnContextState(pa_context* c, void* self) {
    auto* r = static_cast<Recorder*>(self);
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            r->m_contextReady = true;
            // Changes of the default output (server) and of outputs coming and going (sink).
            pa_context_set_subscribe_callback(c, &Recorder::OnSubscription, r);
            pa_operation_unref(pa_context_subscribe(
                c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
                nullptr, nullptr));
            r->LookUpDefaultOutput();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            if (r->m_contextReady) {
                std::fprintf(stderr, "q840-audio-recorder: the audio server went away (%s)\n",
                             pa_strerror(pa_context_errno(c)));
                r->Quit(1);
            }
            break;
        default:
            break;
    }
}

void Recorder::OnSubscription(pa_context*, pa_subscription_event_type_t t, uint32_t, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // Only server events (such as a new default output) and sinks added or removed start a lookup;
    // a plain change of a sink is ignored.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        (facility == PA_SUBSCRIPTION_EVENT_SINK &&
         (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)) {
        r->LookUpDefaultOutput();
    }
}

void Recorder::LookUpDefaultOutput() {
    // The operation is unreferenced at once; its callback still runs when the reply comes.
    pa_operation_unref(pa_context_get_server_info(m_context, &Recorder::OnServerInfo, this));
}

void Recorder::OnServerInfo(pa_context* c, const pa_server_info* info, void* self) {
    auto* r = static_cast<Recorder*>(self);
    if (info == nullptr || info->default_sink_name == nullptr) {
        r->Say("the audio server names no default output");
        return;
    }
    // Stored so that OnSinkInfo can drop replies for a default output that has since changed.
    r->m_defaultSink = info->default_sink_name;
    pa_operation_unref(
        pa_context_get_sink_info_by_name(c, info->default_sink_name, &Recorder::OnSinkInfo, r));
}

void Recorder::OnSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self) {
    auto* r = static_cast<Recorder*>(self);
    // A nonzero eol marks the end of the list, which carries no info.
    if (eol != 0 || info == nullptr) {
        return;
    }
    if (r->m_defaultSink != info->name || info->monitor_source_name == nullptr) {
        return;  // an older answer
    }
    // The monitor's own rate and channels, so that the server need not convert.
    pa_operation_unref(pa_context_get_source_info_by_name(c, info->monitor_source_name,
                                                          &Recorder::OnSourceInfo, r));
}

void Recorder::OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
    auto* r = static_cast<Recorder*>(self);
    if (eol != 0 || info == nullptr) {
        return;
    }
    // A source that is not a monitor is a real input such as a microphone.
    if (info->monitor_of_sink == PA_INVALID_INDEX) {
        r->Say("%s is not an output's monitor: not recorded", info->name);
        return;
    }
    // changed only decides the log line; the format is stored on every answer.
    const bool changed = r->m_monitor != info->name;
    r->m_monitor = info->name;
    r->m_monitorFormat = info->sample_spec;
    if (changed) {
        r->Say("the default output's monitor is %s (%u Hz, %u channels)", info->name,
               info->sample_spec.rate, info->sample_spec.channels);
    }
    // A running stream on the same monitor is left alone. While recording is wanted, a stream on
    // another source, or no stream, is replaced.
    if (r->m_wanted && (r->m_stream == nullptr || r->m_streamSource != r->m_monitor)) {
        r->StopStream();
        r->StartStream();
    }
}

void Recorder::OnCommand(uint64_t code, int64_t value) {
    Say("command %llu (%lld)", static_cast<unsigned long long>(code),
        static_cast<long long>(value));
    switch (code) {
        case audio::kCmdHello:
            m_programGreeted = true;
            break;
        // When the monitor is not yet known, StartStream returns at once, and m_wanted makes
        // OnSourceInfo start it later.
        case audio::kCmdStart:
            m_wanted = true;
            if (m_stream == nullptr) {
                StartStream();
            }
            break;
        case audio::kCmdStop:
            m_wanted = false;
            StopStream();
            break;
        // Clears the sample ring and the silence count, so the next frames carry no earlier sound.
        case audio::kCmdReset:
            if (m_frames) {
                m_frames->Reset();
            }
            m_silentFrames = 0;
            break;
        case audio::kCmdGoodbye:
            m_programGreeted = false;
            m_wanted = false;
            StopStream();
            break;
        case audio::kCmdQuit:
            if (m_options.owned) {
                Quit(0);
            }
            break;
        case audio::kCmdSliderR:
        case audio::kCmdSliderG:
        case audio::kCmdSliderB:
            // The index is the code's distance from kCmdSliderR, 0 to 2.
            m_levels[code - audio::kCmdSliderR] = int(value);
            break;
        default:
            break;
    }
}

void Recorder::OnProgram(bool present) {
    Say("the program %s", present ? "came" : "went away");
    if (!present) {
        // Nobody to send to: the stream goes, so the audio server can rest.
        m_wanted = false;
        m_programGreeted = false;
        StopStream();
        if (m_options.owned) {
            Quit(0);
        }
    }
}

void Recorder::StartStream() {
    if (m_monitor.empty() || m_stream != nullptr || !m_contextReady) {
        return;  // the monitor's answer starts it when it comes
    }
    pa_sample_spec format;
    format.format = PA_SAMPLE_FLOAT32LE;
    // Without a known format, 48000 Hz and 2 channels are used. The assembler is created anew for
    // each stream, so no samples carry over.
    format.rate = m_monitorFormat.rate > 0 ? m_monitorFormat.rate : 48000;
    format.channels = m_monitorFormat.channels > 0 ? m_monitorFormat.channels : 2;
    m_frames = std::make_unique<FrameAssembler>(format.rate, format.channels);
    m_stream = pa_stream_new(m_context, "desktop sound for the lighting", &format, nullptr);
    if (m_stream == nullptr) {
        Say("no stream: %s", pa_strerror(pa_context_errno(m_context)));
        return;
    }
    pa_stream_set_state_callback(m_stream, &Recorder::OnStreamState, this);
    pa_stream_set_read_callback(m_stream, &Recorder::OnStreamRead, this);
    // A hop's worth at a time: short delay, few wake-ups.
    pa_buffer_attr attr;
    // Filling with 0xff sets every field to (uint32_t)-1, which PulseAudio reads as the server's
    // default; only fragsize is chosen. At 48000 Hz stereo that is 960 samples of 8 bytes, 7680
    // bytes.
    std::memset(&attr, 0xff, sizeof(attr));
    attr.fragsize = uint32_t(m_frames->Hop() * pa_frame_size(&format));
    // The monitor named, and not moved elsewhere: a source that is gone must not turn into the
    // microphone.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // On failure StopStream releases the unconnected stream so a later start can try again.
    if (pa_stream_connect_record(m_stream, m_monitor.c_str(), &attr, flags) < 0) {
        Say("cannot record %s: %s", m_monitor.c_str(), pa_strerror(pa_context_errno(m_context)));
        StopStream();
        return;
    }
    // OnStreamState and OnSourceInfo compare the stream's source with this name.
    m_streamSource = m_monitor;
    m_silentFrames = 0;
}

void Recorder::StopStream() {
    if (m_stream == nullptr) {
        return;
    }
    // Callbacks are cleared before the disconnect so no state or read callback reaches this object
    // for a stream being dropped; m_frames stays.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_streamSource.clear();
    Say("recording stopped");
}

void Recorder::OnStreamState(pa_stream* s, void* self) {
    auto* r = static_cast<Recorder*>(self);
    switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY: {
            // The server may hand out another source than the one asked for (an unknown name
            // falls back to the default source, the microphone): only the monitor is recorded.
            const char* got = pa_stream_get_device_name(s);
            if (got == nullptr || r->m_streamSource != got) {
                std::fprintf(stderr,
                             "q840-audio-recorder: asked for %s, the server gave %s: not "
                             "recorded\n",
                             r->m_streamSource.c_str(), got ? got : "nothing");
                r->StopStream();
                return;
            }
            r->Say("recording %s", got);
            break;
        }
        case PA_STREAM_FAILED:
            r->Say("the stream failed: %s", pa_strerror(pa_context_errno(r->m_context)));
            r->StopStream();
            break;
        case PA_STREAM_TERMINATED:
            // The monitor went (its output was removed): the next default output brings it back.
            r->StopStream();
            break;
        default:
            break;
    }
}

void Recorder::OnStreamRead(pa_stream* s, size_t, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const void* data = nullptr;
    size_t bytes = 0;
    // Each peek returns one fragment. A null data pointer with a nonzero size marks a hole, which
    // is fed as zeros in pieces of 1024 bytes, and the assembler's partial-sample buffer joins the
    // pieces.
    while (pa_stream_readable_size(s) > 0) {
        if (pa_stream_peek(s, &data, &bytes) < 0) {
            return;
        }
        if (bytes == 0) {
            break;  // nothing buffered
        }
        if (data != nullptr) {
            r->m_frames->Take(data, bytes, [r](const LevelFrame& frame) { r->SendFrame(frame); });
        } else {
            // A hole in the recording: silence of that length.
            static const float kZeros[256] = {};
            for (size_t left = bytes; left > 0;) {
                const size_t n = std::min(left, sizeof(kZeros));
                r->m_frames->Take(kZeros, n, [r](const LevelFrame& frame) { r->SendFrame(frame); });
                left -= n;
            }
        }
        // Each peek must be followed by a drop before the next peek.
        pa_stream_drop(s);
        if (r->m_stream != s) {
            return;  // stopped while sending
        }
    }
}

// Nothing goes out before the program's hello. After the sound stops, 50 silent frames are sent,
// one second at 50 frames a second, then none until a frame with any nonzero value resets the
// count.
void Recorder::SendFrame(const LevelFrame& frame) {
    if (!m_programGreeted) {
        return;
    }
    if (IsSilent(frame)) {
        if (m_silentFrames >= kSilentFramesSent) {
            return;
        }
        ++m_silentFrames;
    } else {
        m_silentFrames = 0;
    }
    m_bus.SendLevelFrame(frame);
}

}  // namespace q840::recorder
