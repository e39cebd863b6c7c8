// The headset's equaliser against a real PipeWire server of the test's own (its own runtime
// folder, no session manager): a null sink carrying the headset's USB ids stands for the
// headset, the test links what a session manager would, plays a 1 kHz tone through the
// equaliser and measures it at the sink's monitor. Skipped, saying why, only where the server
// cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/profile/CVa6533Profiledata.h"
#include "core/session/HeadsetAudio.h"
#include "sdk/AlsaHeadset.h"
#include "sdk/PipeWireEqualiser.h"
#include "tests/sdk/StandInHost.h"
#include "tests/session/FakeHeadsetAudioView.h"
#include "tests/support/TempDir.h"

using namespace q840;

namespace {

// Must match the node.name of the headset's null sink in the server's configuration and in
// PlugHeadset, since the test finds that sink only by this name.
constexpr const char* kHeadsetSink = "test-headset";
constexpr double kToneHz = 1000;  // band 6's centre
// The peak of each sample; its RMS is 0.05/√2 ≈ 0.0354, and +12 dB lifts the peak to about 0.2,
// still well below full scale.
constexpr double kToneAmplitude = 0.05;

// Polls the condition every 2 ms and reports whether it held before the deadline. The condition is
// checked at least once, and a false return means it never held within timeoutMs (3 s by default).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        usleep(2000);
    }
    return true;
}

// A PipeWire server with the null sink that stands for the headset and the default output's
// metadata, in a runtime folder of its own.
class Server {
public:
    // Writes the server's configuration: a default metadata object, a null sink with the headset's
    // USB ids, and a second null sink marked as ALSA card 0 for the computer.
    explicit Server(const std::filesystem::path& runtime) {
        const std::filesystem::path conf = runtime / "server.conf";
        std::ofstream(conf) << R"(
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.quantum = 256
    support.dbus = false
    mem.mlock-all = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = test-headset
          media.class = Audio/Sink
          audio.position = [ FL FR ]
          device.vendor.id = 0x0c76
          device.product.id = 0x1630
      }
    }
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = test-computer
          media.class = Audio/Sink
          audio.position = [ FL FR ]
          api.alsa.pcm.card = 0
      }
    }
]
)";
        // The server's stdout and stderr go to this file, so a failed start can report what the
        // server said.
        const std::string log = (runtime / "server.log").string();
        // The child becomes the server; the parent waits for its socket to appear.
        m_pid = fork();
        if (m_pid == 0) {
            // The server gets SIGTERM when the test process dies, so a crashed test leaves no
            // server running.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            // The child connects to nothing else: its socket and runtime data stay in the test's
            // own folder.
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("PIPEWIRE_RUNTIME_DIR", runtime.c_str(), 1);
            unsetenv("PIPEWIRE_REMOTE");
            execlp("pipewire", "pipewire", "-c", conf.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec failed; _exit leaves the parent's copied stdio buffers and exit
            // handlers alone.
            _exit(127);
        }
        const auto socket = runtime / "pipewire-0";
        // Running only if the fork worked and the socket exists after the wait. A child that exits
        // ends the wait early, but then the final check fails.
        m_running =
            m_pid > 0 && WaitUntil([&] {
                return std::filesystem::exists(socket) || waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            }) &&
            std::filesystem::exists(socket);
        // The reason is the server's own log. An empty log is taken to mean the program did not
        // run at all.
        if (!m_running) {
            std::ifstream in(log);
            m_why.assign(std::istreambuf_iterator<char>(in), {});
            if (m_why.empty()) {
                m_why = "the program \"pipewire\" could not be run (install pipewire-bin)";
            }
        }
    }
    // SIGTERM then a blocking waitpid, so the server is gone and reaped before the runtime folder
    // is removed.
    ~Server() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_running; }
    const std::string& Why() const { return m_why; }

private:
    // Stays -1 when fork fails, so the destructor sends no signal.
    pid_t m_pid = -1;
    bool m_running = false;
    std::string m_why;
};

// What a session manager would do, and the test's ears: the objects the server lists, the
// default output's metadata, links made on request, a tone to play and the level heard at the
// headset's monitor.
class Room {
public:
    // The loop thread starts before any object exists; every later call into PipeWire is made
    // under its lock, because the callbacks below run on that thread.
    Room() {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("q840-test-room", nullptr);
        pw_thread_loop_start(m_loop);
        Lock lock(m_loop);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        m_core = pw_context_connect(m_context, nullptr, 0);
        // The streams on a connection of their own: the server holds a connection's messages
        // until the owner of a node it configured has answered.
        m_streamContext = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        m_streamCore = pw_context_connect(m_streamContext, nullptr, 0);
        // Either failed connection leaves the registry unset and Connected() false; the test
        // asserts on that before it uses anything else.
        if (m_core == nullptr || m_streamCore == nullptr) {
            return;
        }
        // The event tables are built once and shared; each registration passes its own Room as the
        // data pointer.
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            // Called for every object the server announces, both those already there and those
            // made later.
            e.global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t,
                          const spa_dict* props) {
                auto* room = static_cast<Room*>(self);
                // The properties are kept as owned strings, so later lookups never depend on the
                // callback's dictionary.
                std::map<std::string, std::string> copy;
                for (uint32_t i = 0; props != nullptr && i < props->n_items; ++i) {
                    copy[props->items[i].key] = props->items[i].value;
                }
                // Only the metadata named "default" is bound. A missing name reads as empty, so
                // other metadata never matches.
                if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 &&
                    copy["metadata.name"] == "default") {
                    room->m_metadata = static_cast<pw_metadata*>(pw_registry_bind(
                        room->m_registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
                    static const pw_metadata_events metadataEvents = [] {
                        pw_metadata_events m{};
                        m.version = PW_VERSION_METADATA_EVENTS;
                        // Fills m_defaults with each key's JSON value, for example
                        // default.audio.sink → { "name": "test-headset" }. A null value is stored
                        // as an empty string.
                        m.property = [](void* self, uint32_t, const char* key, const char*,
                                        const char* value) {
                            auto* room = static_cast<Room*>(self);
                            if (key != nullptr) {
                                room->m_defaults[key] = value != nullptr ? value : "";
                            }
                            return 0;
                        };
                        return m;
                    }();
                    pw_metadata_add_listener(room->m_metadata, &room->m_metadataListener,
                                             &metadataEvents, room);
                }
                // Every object is recorded, ports included; Port() later matches the ports by
                // their node.id, port.direction and audio.channel.
                Object& object = room->m_objects[id];
                object.type = type;
                object.props = copy;
                // Only nodes are bound. A port's registry properties already name its node and
                // channel, but a node's target is read from its info.
                if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
                    // The node's full properties (its target among them).
                    static const pw_node_events nodeEvents = [] {
                        pw_node_events n{};
                        n.version = PW_VERSION_NODE_EVENTS;
                        n.info = [](void* data, const pw_node_info* info) {
                            // The listener's data is the Object inside the map, whose address
                            // stays fixed until global_remove erases it.
                            auto* o = static_cast<Object*>(data);
                            for (uint32_t i = 0; info->props != nullptr && i < info->props->n_items;
                                 ++i) {
                                o->props[info->props->items[i].key] = info->props->items[i].value;
                            }
                        };
                        return n;
                    }();
                    object.proxy = static_cast<pw_proxy*>(pw_registry_bind(
                        room->m_registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
                    pw_node_add_listener(reinterpret_cast<pw_node*>(object.proxy), &object.listener,
                                         &nodeEvents, &object);
                }
            };
            // Forget runs first, so the node's listener is removed before its Object is erased and
            // cannot point into freed memory.
            e.global_remove = [](void* self, uint32_t id) {
                auto* room = static_cast<Room*>(self);
                room->Forget(room->m_objects[id]);
                room->m_objects.erase(id);
            };
            return e;
        }();
        // The registry is asked for last, after its listener's events exist; the announcements
        // then arrive on the loop thread.
        m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(m_registry, &m_registryListener, &events, this);
    }
    // Teardown runs under the lock in dependency order: streams, node proxies, created objects,
    // metadata, registry, connections, contexts. The loop is stopped only after the lock's scope
    // ends.
    ~Room() {
        {
            Lock lock(m_loop);
            for (pw_stream* stream : {m_tone, m_ears}) {
                if (stream != nullptr) {
                    pw_stream_destroy(stream);
                }
            }
            for (auto& [id, object] : m_objects) {
                Forget(object);
            }
            for (pw_proxy* link : m_links) {
                pw_proxy_destroy(link);
            }
            if (m_metadata != nullptr) {
                spa_hook_remove(&m_metadataListener);
                pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_metadata));
            }
            if (m_registry != nullptr) {
                spa_hook_remove(&m_registryListener);
                pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
            }
            for (pw_core* core : {m_core, m_streamCore}) {
                if (core != nullptr) {
                    pw_core_disconnect(core);
                }
            }
            pw_context_destroy(m_streamContext);
            pw_context_destroy(m_context);
        }
        pw_thread_loop_stop(m_loop);
        pw_thread_loop_destroy(m_loop);
    }
    // Both connections are needed: one for the objects and links, one for the streams.
    bool Connected() const { return m_core != nullptr && m_streamCore != nullptr; }

    // The id of the node named `name` (and its target when asked), or 0.
    uint32_t Node(const std::string& name, std::string* targetObject = nullptr) {
        Lock lock(m_loop);
        for (auto& [id, object] : m_objects) {
            if (object.type == PW_TYPE_INTERFACE_Node && object.props["node.name"] == name) {
                if (targetObject != nullptr) {
                    *targetObject = object.props["target.object"];
                }
                return id;
            }
        }
        return 0;
    }
    // The raw JSON value, or empty if the key has not been seen. Callers search it for a node name
    // rather than parse it.
    std::string Default(const std::string& key) {
        Lock lock(m_loop);
        return m_defaults[key];
    }
    // SetDefault uses the bound metadata, so the test waits for this first.
    bool HasMetadata() {
        Lock lock(m_loop);
        return m_metadata != nullptr;
    }
    void SetDefault(const char* key, const std::string& node) {
        Lock lock(m_loop);
        // The value format the metadata uses for defaults, for example { "name": "test-headset" },
        // stored as JSON on the core so it applies as the global default.
        const std::string value = "{ \"name\": \"" + node + "\" }";
        pw_metadata_set_property(m_metadata, PW_ID_CORE, key, "Spa:String:JSON", value.c_str());
    }

    // The node's ports in stereo as separate channels (for a sink with its monitor), as a
    // session manager sets them.
    void Configure(uint32_t node, pw_direction direction, bool monitor = false) {
        // Returns without a change for a node that is unknown or not bound, such as one not yet
        // announced.
        Lock lock(m_loop);
        const auto it = m_objects.find(node);
        if (it == m_objects.end() || it->second.proxy == nullptr) {
            return;
        }
        uint8_t buffer[1024];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer, sizeof buffer);
        spa_audio_info_raw info{};
        // Planar float in dsp mode gives one mono port per channel, each with its audio.channel,
        // which is what Link() pairs by name.
        info.format = SPA_AUDIO_FORMAT_F32P;
        info.rate = 48000;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        spa_pod* format = spa_format_audio_raw_build(&b, SPA_PARAM_Format, &info);
        // With monitor set on a sink's input side, the sink also gets output ports carrying what
        // it receives; the test listens there.
        const auto* param = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamPortConfig, SPA_PARAM_PortConfig,
            SPA_PARAM_PORT_CONFIG_direction,
            SPA_POD_Id(direction == PW_DIRECTION_INPUT ? SPA_DIRECTION_INPUT
                                                       : SPA_DIRECTION_OUTPUT),
            SPA_PARAM_PORT_CONFIG_mode, SPA_POD_Id(SPA_PARAM_PORT_CONFIG_MODE_dsp),
            SPA_PARAM_PORT_CONFIG_monitor, SPA_POD_Bool(monitor), SPA_PARAM_PORT_CONFIG_format,
            SPA_POD_Pod(format)));
        pw_node_set_param(reinterpret_cast<pw_node*>(it->second.proxy), SPA_PARAM_PortConfig, 0,
                          param);
    }

    // The headset unplugged (its sink goes) and plugged in again (a new sink with its name).
    void Unplug(uint32_t node) {
        // Asks the server to destroy the node. Its removal comes back through global_remove, which
        // drops it from m_objects.
        Lock lock(m_loop);
        pw_registry_destroy(m_registry, node);
    }
    void PlugHeadset() {
        Lock lock(m_loop);
        // The same name and USB ids as the configured headset sink, so the equaliser should
        // recognise it as the headset again, under a new id.
        const spa_dict_item items[] = {{"factory.name", "support.null-audio-sink"},
                                       {"node.name", kHeadsetSink},
                                       {"media.class", "Audio/Sink"},
                                       {"audio.position", "[ FL FR ]"},
                                       {"device.vendor.id", "0x0c76"},
                                       {"device.product.id", "0x1630"},
                                       {"object.linger", "true"}};
        const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
        // Kept with the links so the destructor destroys its proxy.
        m_links.push_back(static_cast<pw_proxy*>(pw_core_create_object(
            m_core, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &dict, 0)));
    }

    // Links the two channels of node `from` (its monitor, for a sink) to node `to`, once both
    // list their ports.
    bool Link(uint32_t from, uint32_t to) {
        // Rebuilt on every try, so only one consistent snapshot of the ports is used.
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        const bool found = WaitUntil([&] {
            Lock lock(m_loop);
            pairs.clear();
            for (const char* channel : {"FL", "FR"}) {
                const uint32_t out = Port(from, "out", channel);
                const uint32_t in = Port(to, "in", channel);
                if (out != 0 && in != 0) {
                    pairs.emplace_back(out, in);
                }
            }
            // Both FL and FR must pair. On a timeout, whatever pairs the last try found (none or
            // one) are still linked, and false is returned.
            return pairs.size() == 2;
        });
        // A second lock, taken after WaitUntil returns, because each try's lock is released
        // between polls.
        Lock lock(m_loop);
        for (const auto& [out, in] : pairs) {
            // The link factory takes node and port ids as decimal strings.
            const std::string outNode = std::to_string(from), inNode = std::to_string(to);
            const std::string outPort = std::to_string(out), inPort = std::to_string(in);
            const spa_dict_item items[] = {{"link.output.node", outNode.c_str()},
                                           {"link.output.port", outPort.c_str()},
                                           {"link.input.node", inNode.c_str()},
                                           {"link.input.port", inPort.c_str()}};
            const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
            m_links.push_back(static_cast<pw_proxy*>(pw_core_create_object(
                m_core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &dict, 0)));
        }
        return found;
    }

    // A stereo 1 kHz tone at kToneAmplitude, and a listener that keeps the level of what it
    // hears (the left channel's RMS over the last period).
    uint32_t PlayTone() { return Stream(&m_tone, "q840-test-tone", PW_DIRECTION_OUTPUT); }
    uint32_t Listen() { return Stream(&m_ears, "q840-test-ears", PW_DIRECTION_INPUT); }
    // Written on the stream thread and read here, hence the atomic.
    double Heard() const { return m_heard.load(); }

private:
    // Holds the loop's lock for a scope. Every public method takes it because the loop thread's
    // callbacks change m_objects, m_defaults and m_metadata.
    struct Lock {
        explicit Lock(pw_thread_loop* loop) : m_loop(loop) { pw_thread_loop_lock(m_loop); }
        ~Lock() { pw_thread_loop_unlock(m_loop); }
        pw_thread_loop* m_loop;
    };
    // proxy and listener are set only for nodes; for other types they stay empty.
    struct Object {
        std::string type;
        std::map<std::string, std::string> props;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
    };
    // Setting proxy to null makes a second call do nothing; the destructor may call it on objects
    // already forgotten.
    void Forget(Object& object) {
        if (object.proxy != nullptr) {
            spa_hook_remove(&object.listener);
            pw_proxy_destroy(object.proxy);
            object.proxy = nullptr;
        }
    }

    // Takes no lock itself, so it is only called from inside Link's locked condition. For example,
    // Port(42, "out", "FL") returns the id of node 42's left output port, or 0.
    uint32_t Port(uint32_t node, const char* direction, const char* channel) {
        for (auto& [id, object] : m_objects) {
            if (object.type == PW_TYPE_INTERFACE_Port &&
                object.props["node.id"] == std::to_string(node) &&
                object.props["port.direction"] == direction &&
                object.props["audio.channel"] == channel) {
                return id;
            }
        }
        return 0;
    }

    uint32_t Stream(pw_stream** stream, const char* name, pw_direction direction) {
        static const pw_stream_events toneEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = [](void* self) { static_cast<Room*>(self)->Play(); };
            return e;
        }();
        static const pw_stream_events earsEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = [](void* self) { static_cast<Room*>(self)->Hear(); };
            return e;
        }();
        // The direction chooses both the callbacks and the hook: output plays the tone, input
        // listens.
        const bool tone = direction == PW_DIRECTION_OUTPUT;
        {
            Lock lock(m_loop);
            // Autoconnect is off because there is no session manager; the test links the streams
            // itself.
            pw_properties* props =
                pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_NODE_NAME, name,
                                  PW_KEY_NODE_AUTOCONNECT, "false", nullptr);
            *stream = pw_stream_new(m_streamCore, name, props);
            pw_stream_add_listener(*stream, tone ? &m_toneListener : &m_earsListener,
                                   tone ? &toneEvents : &earsEvents, this);
            uint8_t buffer[512];
            spa_pod_builder b{};
            spa_pod_builder_init(&b, buffer, sizeof buffer);
            spa_audio_info_raw info{};
            // Interleaved stereo float at 48 kHz, the server's clock rate, so each frame is two
            // floats.
            info.format = SPA_AUDIO_FORMAT_F32;
            info.rate = 48000;
            info.channels = 2;
            info.position[0] = SPA_AUDIO_CHANNEL_FL;
            info.position[1] = SPA_AUDIO_CHANNEL_FR;
            const spa_pod* params[] = {spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
            // MAP_BUFFERS makes d.data usable directly; RT_PROCESS runs Play and Hear on the data
            // thread rather than the main loop.
            pw_stream_connect(
                *stream, direction, PW_ID_ANY,
                pw_stream_flags(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS), params, 1);
        }
        uint32_t id = 0;
        // Outside the stream's lock scope, since Node takes the lock itself and the node's
        // announcement needs the loop thread to run.
        WaitUntil([&] { return (id = Node(name)) != 0; });
        return id;
    }

    // On the stream thread.
    void Play() {
        // With no free buffer this cycle, nothing is written and the tone's phase does not
        // advance.
        pw_buffer* b = pw_stream_dequeue_buffer(m_tone);
        if (b == nullptr) {
            return;
        }
        spa_data& d = b->buffer->datas[0];
        if (auto* samples = static_cast<float*>(d.data)) {
            // For example, maxsize 8192 bytes holds 1024 frames; with 256 requested, 256 frames
            // are written and the chunk size is 2048 bytes.
            const uint32_t frames = d.maxsize / (2 * sizeof(float));
            const uint32_t n = std::min<uint32_t>(frames, b->requested != 0 ? b->requested : 256);
            for (uint32_t i = 0; i < n; ++i) {
                // m_phase counts frames across buffers, so the sine stays continuous from one
                // period to the next.
                const double t = double(m_phase++) / 48000.0;
                // Both channels get the same sample, so the left channel alone measures the level.
                samples[2 * i] = samples[2 * i + 1] =
                    float(kToneAmplitude * std::sin(2 * M_PI * kToneHz * t));
            }
            d.chunk->offset = 0;
            d.chunk->stride = 2 * sizeof(float);
            d.chunk->size = n * 2 * sizeof(float);
        }
        pw_stream_queue_buffer(m_tone, b);
    }
    void Hear() {
        pw_buffer* b = pw_stream_dequeue_buffer(m_ears);
        if (b == nullptr) {
            return;
        }
        const spa_data& d = b->buffer->datas[0];
        if (d.data != nullptr) {
            // Frames actually delivered, from the chunk size over 8 bytes per frame.
            const uint32_t n = d.chunk->size / (2 * sizeof(float));
            const float* in = reinterpret_cast<const float*>(static_cast<const uint8_t*>(d.data) +
                                                             d.chunk->offset);
            double sum = 0;
            for (uint32_t i = 0; i < n; ++i) {
                // Only the left sample of each frame is summed.
                sum += double(in[2 * i]) * in[2 * i];
            }
            // An empty chunk keeps the previous level instead of reporting silence.
            if (n > 0) {
                m_heard = std::sqrt(sum / n);
            }
        }
        pw_stream_queue_buffer(m_ears, b);
    }

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_context* m_streamContext = nullptr;
    pw_core* m_streamCore = nullptr;
    pw_registry* m_registry = nullptr;
    pw_metadata* m_metadata = nullptr;
    spa_hook m_registryListener{}, m_metadataListener{}, m_toneListener{}, m_earsListener{};
    std::map<uint32_t, Object> m_objects;
    std::map<std::string, std::string> m_defaults;
    std::vector<pw_proxy*> m_links;
    pw_stream* m_tone = nullptr;
    pw_stream* m_ears = nullptr;
    // Touched only by Play on the data thread.
    uint64_t m_phase = 0;
    std::atomic<double> m_heard{0};
};

// The gain heard at band 6 follows the slider: 0 dB passes the tone as it is, +12 dB about
// four times its amplitude, -12 dB about a quarter. Turning the equaliser on makes it the
// default output where the headset was; turning it off takes the chain away and gives the
// default back.
TEST(PipeWireEqualiserTest, TheToneThroughTheChainHasTheBandsGainAndTurningItOffUndoesAll) {
    // The server's socket, config and log all live in this folder.
    test::TempDir runtime("q840-pw");
    Server server(runtime.path());
    // A missing or failing server skips the test with the server's own reason instead of failing
    // it.
    if (!server.Running()) {
        GTEST_SKIP() << "PipeWire could not start here: " << server.Why();
    }
    // Set after the server starts, so both the Room and the program's PipeWire equaliser connect
    // to the socket in this folder.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    Room room;
    ASSERT_TRUE(room.Connected());
    // SetDefault needs the bound metadata, and the headset sink must be listed before it is named
    // as the default.
    ASSERT_TRUE(WaitUntil([&] { return room.HasMetadata() && room.Node(kHeadsetSink) != 0; }));
    // The headset is the default output, as the user chose it.
    room.SetDefault("default.audio.sink", kHeadsetSink);
    room.SetDefault("default.configured.audio.sink", kHeadsetSink);
    // Waits for the value to come back through the metadata's events, so the equaliser starts from
    // a known default.
    ASSERT_TRUE(WaitUntil([&] {
        return room.Default("default.configured.audio.sink").find(kHeadsetSink) !=
               std::string::npos;
    }));

    // The headset on ALSA card 1, which is the card the Property call near the end addresses.
    test::TempDir cards;
    std::filesystem::create_directories(cards / "card1");
    std::ofstream(cards / "card1" / "usbid") << "0c76:1630\n";
    sdk::AlsaHeadset alsa(std::make_unique<test::PlainMixer>(), cards.path().string(),
                          sdk::MakePipeWireEqualiser());
    test::FakeHeadsetAudioView view;
    profile::CVa6533Profiledata profile;
    session::HeadsetAudio audio(test::ApiOver(alsa), view, {});
    // Timed so that Initialise is shown not to block on the PipeWire connection.
    const auto started = std::chrono::steady_clock::now();
    audio.Initialise();
    const auto took = std::chrono::steady_clock::now() - started;
    audio.LoadProfile(profile);
    std::string why;
    // Filled only to explain a failure of the assertion below.
    alsa.Equaliser()->State(&why);
    ASSERT_TRUE(audio.Can().equaliser) << why;
    EXPECT_LT(took, std::chrono::milliseconds(300)) << "the page's start waited on PipeWire";
    EXPECT_EQ(room.Node(sdk::kEqualiserSinkName), 0u) << "no chain before it is turned on";

    audio.SelectEqType(5);  // flat: the chain is made
    // Both chain nodes must be listed, and the output's info must already name its target.
    uint32_t eqSink = 0, eqOutput = 0;
    std::string target;
    ASSERT_TRUE(WaitUntil([&] {
        eqSink = room.Node(sdk::kEqualiserSinkName);
        eqOutput = room.Node(sdk::kEqualiserOutputName, &target);
        return eqSink != 0 && eqOutput != 0 && !target.empty();
    }));
    EXPECT_EQ(target, kHeadsetSink) << "the chain plays to the headset, not the computer";
    // Turning it on moves the configured default from the headset to the equaliser's sink.
    EXPECT_TRUE(WaitUntil([&] {
        return room.Default("default.configured.audio.sink").find(sdk::kEqualiserSinkName) !=
               std::string::npos;
    })) << room.Default("default.configured.audio.sink");

    // What a session manager would link: the tone into the equaliser, the equaliser's output
    // to the headset, the headset's monitor to the ears.
    const uint32_t tone = room.PlayTone();
    const uint32_t ears = room.Listen();
    ASSERT_NE(tone, 0u);
    ASSERT_NE(ears, 0u);
    const uint32_t headset = room.Node(kHeadsetSink);
    // Every node taking part gets dsp ports before linking; the headset also gets monitor ports,
    // so its output side can feed the ears.
    room.Configure(tone, PW_DIRECTION_OUTPUT);
    room.Configure(eqSink, PW_DIRECTION_INPUT);
    room.Configure(eqOutput, PW_DIRECTION_OUTPUT);
    room.Configure(headset, PW_DIRECTION_INPUT, true);
    room.Configure(ears, PW_DIRECTION_INPUT);
    ASSERT_TRUE(room.Link(tone, eqSink));
    // The headset's id is looked up again by name rather than reused.
    ASSERT_TRUE(room.Link(eqOutput, room.Node(kHeadsetSink)));
    ASSERT_TRUE(room.Link(room.Node(kHeadsetSink), ears));

    // The RMS of a 0.05 sine, about 0.0354. A band at 0 dB should give this level at the monitor.
    const double flat = kToneAmplitude / std::sqrt(2.0);
    const auto hears = [&](double gain) {
        // Within 12% of the expected RMS: for gain 1 that is about 0.0311 to 0.0396.
        return WaitUntil([&] { return std::abs(room.Heard() / (flat * gain) - 1) < 0.12; });
    };
    EXPECT_TRUE(hears(1.0)) << "heard " << room.Heard() << " for " << flat;
    view.bands[5] = 12;
    audio.SetEqBand(5);
    // +12 dB is 10^0.6 ≈ 3.98 times, about 0.141 RMS.
    EXPECT_TRUE(hears(std::pow(10, 12 / 20.0))) << "heard " << room.Heard() / flat;
    view.bands[5] = -12;
    audio.SetEqBand(5);
    // -12 dB is 10^-0.6 ≈ 0.251 times, about 0.0089 RMS.
    EXPECT_TRUE(hears(std::pow(10, -12 / 20.0))) << "heard " << room.Heard() / flat;

    // The headset unplugged: the chain goes with it and the default output is given back; the
    // headset back: the chain is made again, still playing only to the headset.
    room.Unplug(room.Node(kHeadsetSink));
    // The chain is expected to go away on its own once its target sink is gone.
    EXPECT_TRUE(WaitUntil([&] { return room.Node(sdk::kEqualiserSinkName) == 0; }));
    EXPECT_TRUE(WaitUntil([&] {
        return room.Default("default.configured.audio.sink").find(kHeadsetSink) !=
               std::string::npos;
    })) << room.Default("default.configured.audio.sink");
    // The new sink has a new id; the chain should return and target it by name.
    room.PlugHeadset();
    EXPECT_TRUE(WaitUntil([&] {
        target.clear();
        return room.Node(sdk::kEqualiserSinkName) != 0 &&
               room.Node(sdk::kEqualiserOutputName, &target) != 0 && target == kHeadsetSink;
    })) << target;

    // Off: the chain goes, the default is the headset again.
    char buffer[OS_CONF_BUFFER_BYTES] = {};
    const std::u16string enable = u"Enable_EQ_GFX";
    // Card 1 matches the usbid file written above; OS_CONF_SET with 0 is the off request.
    EXPECT_EQ(alsa.Property(OsConfAudioDevice{1, 1, 0, 1},
                            reinterpret_cast<const OsConfChar*>(enable.c_str()), buffer, nullptr,
                            OS_CONF_SET),
              0);
    EXPECT_TRUE(WaitUntil([&] { return room.Node(sdk::kEqualiserSinkName) == 0; }));
    EXPECT_TRUE(WaitUntil([&] {
        return room.Default("default.configured.audio.sink").find(kHeadsetSink) !=
               std::string::npos;
    })) << room.Default("default.configured.audio.sink");
}

}  // namespace
