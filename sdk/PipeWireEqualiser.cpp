/*
 * Runs the equaliser on a PipeWire server through a client library opened with dlopen at first
 * use, so the program works without it. A pw_thread_loop thread carries every server event. Public
 * calls take the loop's lock, while callbacks run on that thread. Refresh connects, using one
 * context to watch the registry and metadata and another to own the filter-chain module, or else
 * syncs with the server. Reconcile then makes or removes the chain so that it exists while it is
 * wanted and a headset sink is listed. Registry, node and metadata events keep m_objects, the
 * default-sink values and the chain's bound node current, and sink changes call Follow to
 * reconcile again.
 */
#include "sdk/PipeWireEqualiser.h"

#include <dlfcn.h>
#include <pipewire/device.h>
#include <pipewire/extensions/metadata.h>
#include <pipewire/impl-module.h>
#include <pipewire/node.h>
#include <pipewire/pipewire.h>
#include <spa/param/props.h>
#include <spa/pod/builder.h>
#include <spa/utils/dict.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace q840::sdk {

namespace {

// How long one exchange with the server may take (a connection makes two).
constexpr int64_t kWaitNs = 45 * 1000 * 1000;

// The few functions of libpipewire that are not inline, looked up at run time.
struct PipeWireApi {
    // Each pointer stays null until Load fills it. The inline header helpers, such as pw_core_sync
    // and pw_registry_bind, are called directly and are not listed here.
    void (*init)(int*, char***) = nullptr;
    pw_thread_loop* (*loopNew)(const char*, const spa_dict*) = nullptr;
    pw_loop* (*loopGetLoop)(pw_thread_loop*) = nullptr;
    int (*loopStart)(pw_thread_loop*) = nullptr;
    void (*loopStop)(pw_thread_loop*) = nullptr;
    void (*loopDestroy)(pw_thread_loop*) = nullptr;
    void (*loopLock)(pw_thread_loop*) = nullptr;
    void (*loopUnlock)(pw_thread_loop*) = nullptr;
    void (*loopSignal)(pw_thread_loop*, bool) = nullptr;
    int (*loopGetTime)(pw_thread_loop*, timespec*, int64_t) = nullptr;
    int (*loopTimedWait)(pw_thread_loop*, timespec*) = nullptr;
    pw_context* (*contextNew)(pw_loop*, pw_properties*, size_t) = nullptr;
    void (*contextDestroy)(pw_context*) = nullptr;
    pw_core* (*connect)(pw_context*, pw_properties*, size_t) = nullptr;
    int (*disconnect)(pw_core*) = nullptr;
    pw_impl_module* (*loadModule)(pw_context*, const char*, const char*, pw_properties*) = nullptr;
    void (*moduleDestroy)(pw_impl_module*) = nullptr;
    void (*moduleAddListener)(pw_impl_module*, spa_hook*, const pw_impl_module_events*,
                              void*) = nullptr;
    void (*proxyDestroy)(pw_proxy*) = nullptr;

    // Every symbol is looked up even after a miss, and the result is true only when all were
    // found. Start rejects a partial load and never tries again.
    bool Load(void* lib) {
        bool all = true;
        // The pointer type is taken from the reference, so one lambda serves every signature.
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            all = all && fn != nullptr;
        };
        get(init, "pw_init");
        get(loopNew, "pw_thread_loop_new");
        get(loopGetLoop, "pw_thread_loop_get_loop");
        get(loopStart, "pw_thread_loop_start");
        get(loopStop, "pw_thread_loop_stop");
        get(loopDestroy, "pw_thread_loop_destroy");
        get(loopLock, "pw_thread_loop_lock");
        get(loopUnlock, "pw_thread_loop_unlock");
        get(loopSignal, "pw_thread_loop_signal");
        get(loopGetTime, "pw_thread_loop_get_time");
        get(loopTimedWait, "pw_thread_loop_timed_wait_full");
        get(contextNew, "pw_context_new");
        get(contextDestroy, "pw_context_destroy");
        get(connect, "pw_context_connect");
        get(disconnect, "pw_core_disconnect");
        get(loadModule, "pw_context_load_module");
        get(moduleDestroy, "pw_impl_module_destroy");
        get(moduleAddListener, "pw_impl_module_add_listener");
        get(proxyDestroy, "pw_proxy_destroy");
        return all;
    }
};

// Entries with a null key or value are skipped, and a null dictionary gives an empty map. If a key
// appears twice, the later value wins.
Properties ToProperties(const spa_dict* dict) {
    Properties out;
    if (dict != nullptr) {
        for (uint32_t i = 0; i < dict->n_items; ++i) {
            if (dict->items[i].key != nullptr && dict->items[i].value != nullptr) {
                out[dict->items[i].key] = dict->items[i].value;
            }
        }
    }
    return out;
}

class PipeWireEqualiser : public IEqualiser {
public:
    explicit PipeWireEqualiser(const char* library) : m_library(library) {}
    // Nothing needs undoing if the loop never started. Otherwise the chain is removed and the
    // connection closed under the lock. The loop thread is stopped only after that, because it
    // must still run to answer the roundtrip.
    ~PipeWireEqualiser() override {
        if (m_loop == nullptr) {
            return;
        }
        m_pw.loopLock(m_loop);
        RemoveChain();
        if (m_core != nullptr && !m_broken) {
            Roundtrip();  // the default set back reaches the server before we leave
        }
        Disconnect();
        m_pw.loopUnlock(m_loop);
        m_pw.loopStop(m_loop);
        m_pw.loopDestroy(m_loop);
    }

    void Refresh(int alsaCard) override {
        // When the library cannot be loaded or started, m_why already holds the reason that State
        // reports.
        if (!Start()) {
            return;
        }
        Lock lock(*this);
        m_card = alsaCard;
        // A broken connection is torn down completely, so the code below makes a fresh one.
        if (m_broken) {
            Disconnect();
        }
        if (m_core == nullptr) {
            // Stamped before every attempt, successful or not, which limits State's automatic
            // retries to one a second.
            m_lastConnect = std::chrono::steady_clock::now();
            if (!Connect()) {
                m_why = "needs PipeWire: no PipeWire server is running for this user";
                return;
            }
        } else {
            Roundtrip();  // a headset plugged in meanwhile is listed now
        }
        // Makes the chain if it is wanted and the headset sink is now listed, or removes it if
        // that sink went away or was renamed.
        Reconcile();
    }

    EqualiserState State(std::string* why) override {
        // Without a loop there is no server to ask, so the reason from Start, or a default text,
        // is reported.
        if (m_loop == nullptr) {
            if (why != nullptr) {
                *why = m_why.empty() ? "needs PipeWire: not looked for yet" : m_why;
            }
            return EqualiserState::kNeedsPipeWire;
        }
        // The server restarted, perhaps: looked for again, at most once a second.
        const auto now = std::chrono::steady_clock::now();
        // Retries only once Refresh has seen a headset card. For example, after the server dies,
        // the first State call more than a second after the last attempt reconnects. Refresh takes
        // the lock itself, so it runs before the lock here.
        if ((m_core == nullptr || m_broken) && m_card >= 0 &&
            now - m_lastConnect > std::chrono::seconds(1)) {
            Refresh(m_card);
        }
        Lock lock(*this);
        return StateLocked(why);
    }

    bool SetEnabled(bool on) override {
        if (m_loop == nullptr) {
            return false;
        }
        Lock lock(*this);
        if (StateLocked(nullptr) != EqualiserState::kReady) {
            return false;
        }
        // The wish is recorded even if making the chain then fails. The call returns false only
        // when on was asked and no chain resulted, for example because the module would not load.
        m_wanted = on;
        Reconcile();
        return !on || m_chain != nullptr;
    }
    // Reports the wish, not whether a chain currently exists.
    bool Enabled() const override { return m_wanted; }

    bool SetGain(int band, int32_t db) override {
        if (m_loop == nullptr || band < 0 || band >= kEqualiserBands) {
            return false;
        }
        Lock lock(*this);
        if (StateLocked(nullptr) != EqualiserState::kReady) {
            return false;
        }
        // The clamped gain is kept even without a chain. It reaches the server at once only when
        // the chain's node is bound; otherwise it goes into the arguments of the next chain made.
        m_gains[size_t(band)] = ClampGain(db);
        SendGains();
        return true;
    }
    int32_t Gain(int band) const override {
        // Read without the lock; a band out of range reads as 0.
        return band >= 0 && band < kEqualiserBands ? m_gains[size_t(band)] : 0;
    }

private:
    // Holds the thread loop's lock for one scope, so a public call never runs alongside the loop's
    // callbacks.
    struct Lock {
        explicit Lock(PipeWireEqualiser& eq) : m_eq(eq) { m_eq.m_pw.loopLock(m_eq.m_loop); }
        ~Lock() { m_eq.m_pw.loopUnlock(m_eq.m_loop); }
        PipeWireEqualiser& m_eq;
    };
    // A node or device the server lists. Sinks and audio devices are bound as well: only
    // their full properties carry the USB ids and the ALSA card.
    struct Object {
        std::string type;
        Properties props;
        // Set only for bound sinks and audio devices. Every other object keeps its registry
        // properties and a null proxy.
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        // Lets the static node callback reach Follow on this equaliser.
        PipeWireEqualiser* owner = nullptr;
    };

    // The library and the thread the connection runs on, once.
    bool Start() {
        if (m_loop != nullptr) {
            return true;
        }
        // A failed load is remembered, so later Refreshes return at once without calling dlopen
        // again.
        if (m_triedLibrary) {
            return false;
        }
        m_triedLibrary = true;
        // RTLD_LOCAL keeps the library's symbols out of the global namespace; they are reached
        // only through m_pw.
        void* lib = ::dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr || !m_pw.Load(lib)) {
            m_why = "needs PipeWire: its client library (" + m_library + ") is not installed";
            return false;
        }
        // pw_init runs before any other PipeWire call, as the library expects.
        m_pw.init(nullptr, nullptr);
        m_loop = m_pw.loopNew("q840-equaliser", nullptr);
        if (m_loop == nullptr || m_pw.loopStart(m_loop) < 0) {
            m_why = "needs PipeWire: its client library could not start";
            if (m_loop != nullptr) {
                m_pw.loopDestroy(m_loop);
            }
            m_loop = nullptr;
            return false;
        }
        return true;
    }

    // Called with the loop's lock held. On any failure, whatever was made so far is undone and
    // m_core is left null.
    bool Connect() {
        m_context = m_pw.contextNew(m_pw.loopGetLoop(m_loop), nullptr, 0);
        if (m_context == nullptr) {
            return false;
        }
        m_core = m_pw.connect(m_context, nullptr, 0);
        if (m_core == nullptr) {
            m_pw.contextDestroy(m_context);
            m_context = nullptr;
            return false;
        }
        // The chain gets a context of its own, so it makes its own connection: the server holds
        // a connection's next messages until the owner of a node it changed has answered, and
        // the gains we set would otherwise wait for ourselves.
        m_chainContext = m_pw.contextNew(m_pw.loopGetLoop(m_loop), nullptr, 0);
        if (m_chainContext == nullptr) {
            Disconnect();
            return false;
        }
        m_broken = false;
        // The event tables are static and shared, with this object as the user data. done
        // completes a Roundtrip when its sequence number comes back. Only -EPIPE on the core
        // itself marks the connection broken and wakes any waiter; other errors are ignored.
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = [](void* self, uint32_t id, int seq) {
                auto* eq = static_cast<PipeWireEqualiser*>(self);
                if (id == PW_ID_CORE && seq == eq->m_syncSeq) {
                    eq->m_synced = true;
                    eq->m_pw.loopSignal(eq->m_loop, false);
                }
            };
            e.error = [](void* self, uint32_t id, int seq, int res, const char* message) {
                auto* eq = static_cast<PipeWireEqualiser*>(self);
                if (id == PW_ID_CORE && res == -EPIPE) {
                    eq->m_broken = true;
                    eq->m_pw.loopSignal(eq->m_loop, false);
                }
            };
            return e;
        }();
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t,
                          const spa_dict* props) {
                static_cast<PipeWireEqualiser*>(self)->OnGlobal(id, type, props);
            };
            e.global_remove = [](void* self, uint32_t id) {
                static_cast<PipeWireEqualiser*>(self)->OnGlobalRemove(id);
            };
            return e;
        }();
        m_coreListener = {};
        pw_core_add_listener(m_core, &m_coreListener, &coreEvents, this);
        m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
        m_registryListener = {};
        pw_registry_add_listener(m_registry, &m_registryListener, &registryEvents, this);
        // The objects, then the default output's values (the metadata is bound on the way).
        if (!Roundtrip() || !Roundtrip()) {
            Disconnect();
            return false;
        }
        return true;
    }

    // Tears down the chain first, while the metadata proxy still exists to set the default output
    // back, then the bound objects, the proxies, the core and both contexts. The bookkeeping is
    // cleared last, so the next Connect starts from empty.
    void Disconnect() {
        RemoveChain();
        for (auto& [id, object] : m_objects) {
            Unbind(*object);
        }
        if (m_eqNode != nullptr) {
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_eqNode));
            m_eqNode = nullptr;
        }
        if (m_metadata != nullptr) {
            spa_hook_remove(&m_metadataListener);
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_metadata));
            m_metadata = nullptr;
        }
        if (m_registry != nullptr) {
            spa_hook_remove(&m_registryListener);
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_registry));
            m_registry = nullptr;
        }
        if (m_core != nullptr) {
            spa_hook_remove(&m_coreListener);
            m_pw.disconnect(m_core);
            m_core = nullptr;
        }
        if (m_chainContext != nullptr) {
            m_pw.contextDestroy(m_chainContext);
            m_chainContext = nullptr;
        }
        if (m_context != nullptr) {
            m_pw.contextDestroy(m_context);
            m_context = nullptr;
        }
        m_objects.clear();
        m_eqNodeId = SPA_ID_INVALID;
        m_metadataId = SPA_ID_INVALID;
        m_defaultSink.clear();
        m_configuredSink.clear();
    }

    // Waits (at most kWaitNs) until the server has handled everything sent before.
    bool Roundtrip() {
        if (m_core == nullptr || m_broken) {
            return false;
        }
        m_synced = false;
        // pw_core_sync returns the sequence number that the matching done event carries back.
        m_syncSeq = pw_core_sync(m_core, PW_ID_CORE, 0);
        timespec until{};
        // The deadline is absolute and computed once, so wakeups from other signals do not extend
        // the wait. The timed wait releases the lock while waiting, which lets the loop thread
        // deliver done. A timeout returns false without marking the connection broken.
        m_pw.loopGetTime(m_loop, &until, kWaitNs);
        while (!m_synced && !m_broken) {
            if (m_pw.loopTimedWait(m_loop, &until) < 0) {
                return false;
            }
        }
        return m_synced;
    }

    // Called on the loop thread for each global. Nodes, devices and metadata are kept in
    // m_objects, and the rest is ignored.
    void OnGlobal(uint32_t id, const char* type, const spa_dict* dict) {
        if (type == nullptr) {
            return;
        }
        const bool node = std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0;
        const bool device = std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0;
        const bool metadata = std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0;
        if (!node && !device && !metadata) {
            return;
        }
        // Held through a unique_ptr, so the address given to its listener stays fixed while the
        // map changes.
        auto object = std::make_unique<Object>();
        object->type = type;
        object->props = ToProperties(dict);
        Properties& props = object->props;
        // Only the first metadata object named "default" is bound; it supplies the default-sink
        // keys that OnDefault keeps.
        if (metadata && m_metadata == nullptr && props["metadata.name"] == "default") {
            static const pw_metadata_events metadataEvents = [] {
                pw_metadata_events e{};
                e.version = PW_VERSION_METADATA_EVENTS;
                e.property = [](void* self, uint32_t subject, const char* key, const char* type,
                                const char* value) {
                    static_cast<PipeWireEqualiser*>(self)->OnDefault(subject, key, value);
                    return 0;
                };
                return e;
            }();
            m_metadata = static_cast<pw_metadata*>(pw_registry_bind(
                m_registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
            if (m_metadata != nullptr) {
                m_metadataId = id;
                m_metadataListener = {};
                pw_metadata_add_listener(m_metadata, &m_metadataListener, &metadataEvents, this);
            }
        }
        // The chain's own sink is bound only while this process has a chain loaded. SendGains then
        // pushes any gains changed since the chain was made.
        if (node && m_chain != nullptr && m_eqNode == nullptr &&
            props["node.name"] == kEqualiserSinkName) {
            m_eqNode = static_cast<pw_node*>(
                pw_registry_bind(m_registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
            m_eqNodeId = id;
            SendGains();
        }
        const std::string& mediaClass = props["media.class"];
        // The equaliser's own sink is left unbound, so it never triggers Follow.
        if ((node && mediaClass == "Audio/Sink" && props["node.name"] != kEqualiserSinkName) ||
            (device && mediaClass == "Audio/Device")) {
            Bind(id, *object);
        }
        // When an id is announced again, the earlier object is unbound and replaced.
        auto& slot = m_objects[id];
        if (slot != nullptr) {
            Unbind(*slot);
        }
        slot = std::move(object);
    }

    void Bind(uint32_t id, Object& object) {
        static const pw_node_events nodeEvents = [] {
            pw_node_events e{};
            e.version = PW_VERSION_NODE_EVENTS;
            // info carries the full property set, which Merge adds before Follow reconsiders the
            // chain.
            e.info = [](void* data, const pw_node_info* info) {
                auto* object = static_cast<Object*>(data);
                Merge(*object, info->props);
                // A sink that came or changed: the headset's, plugged in again, perhaps.
                object->owner->Follow();
            };
            return e;
        }();
        static const pw_device_events deviceEvents = [] {
            pw_device_events e{};
            e.version = PW_VERSION_DEVICE_EVENTS;
            e.info = [](void* data, const pw_device_info* info) {
                Merge(*static_cast<Object*>(data), info->props);
            };
            return e;
        }();
        // Nodes and devices are bound with their own interface versions. A failed bind leaves
        // proxy null, and the object is then kept with its registry properties only.
        const bool node = object.type == PW_TYPE_INTERFACE_Node;
        object.owner = this;
        object.proxy = static_cast<pw_proxy*>(pw_registry_bind(
            m_registry, id, object.type.c_str(), node ? PW_VERSION_NODE : PW_VERSION_DEVICE, 0));
        if (object.proxy == nullptr) {
            return;
        }
        if (node) {
            pw_node_add_listener(reinterpret_cast<pw_node*>(object.proxy), &object.listener,
                                 &nodeEvents, &object);
        } else {
            pw_device_add_listener(reinterpret_cast<pw_device*>(object.proxy), &object.listener,
                                   &deviceEvents, &object);
        }
    }
    // Adds or overwrites keys. A key missing from a later info event keeps its earlier value.
    static void Merge(Object& object, const spa_dict* props) {
        for (auto& [key, value] : ToProperties(props)) {
            object.props[key] = value;
        }
    }
    // The listener is removed before the proxy is destroyed, so no event reaches the Object
    // afterwards.
    void Unbind(Object& object) {
        if (object.proxy != nullptr) {
            spa_hook_remove(&object.listener);
            m_pw.proxyDestroy(object.proxy);
            object.proxy = nullptr;
        }
    }

    // The removed global is forgotten and unbound; if it was the chain's sink or the default
    // metadata, that proxy is dropped too. Follow runs only when a bound sink went away, which is
    // how unplugging the headset removes the chain.
    void OnGlobalRemove(uint32_t id) {
        const auto it = m_objects.find(id);
        bool sink = false;
        if (it != m_objects.end()) {
            sink = it->second->proxy != nullptr && it->second->type == PW_TYPE_INTERFACE_Node;
            Unbind(*it->second);
            m_objects.erase(it);
        }
        if (id == m_eqNodeId && m_eqNode != nullptr) {
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_eqNode));
            m_eqNode = nullptr;
            m_eqNodeId = SPA_ID_INVALID;
        }
        if (id == m_metadataId && m_metadata != nullptr) {
            spa_hook_remove(&m_metadataListener);
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_metadata));
            m_metadata = nullptr;
            m_metadataId = SPA_ID_INVALID;
        }
        if (sink) {
            Follow();
        }
    }

    // Only whole-server keys, those with subject PW_ID_CORE, are kept. Values are stored as raw
    // JSON text, from which MetadataName later extracts the node name. A null key clears both
    // values.
    void OnDefault(uint32_t subject, const char* key, const char* value) {
        if (subject != PW_ID_CORE) {
            return;
        }
        if (key == nullptr) {  // everything cleared
            m_defaultSink.clear();
            m_configuredSink.clear();
        } else if (std::strcmp(key, "default.audio.sink") == 0) {
            m_defaultSink = value != nullptr ? value : "";
        } else if (std::strcmp(key, "default.configured.audio.sink") == 0) {
            m_configuredSink = value != nullptr ? value : "";
        }
    }

    // The node name of the headset's sink; empty when PipeWire does not list it.
    std::string HeadsetSink() const {
        // Objects are visited in id order and the first accepted node wins. Its device is found
        // through device.id; for example, "45" looks up object 45.
        for (const auto& [id, object] : m_objects) {
            if (object->type != PW_TYPE_INTERFACE_Node) {
                continue;
            }
            const Properties* device = nullptr;
            const auto deviceId = object->props.find("device.id");
            if (deviceId != object->props.end()) {
                const auto it = m_objects.find(uint32_t(std::atol(deviceId->second.c_str())));
                device = it != m_objects.end() ? &it->second->props : nullptr;
            }
            if (IsHeadsetSink(object->props, device, m_card)) {
                const auto name = object->props.find("node.name");
                return name != object->props.end() ? name->second : std::string();
            }
        }
        return {};
    }

    // Expects the lock to be held. Ready means connected, not broken, and a headset sink listed,
    // whether or not a chain exists.
    EqualiserState StateLocked(std::string* why) {
        EqualiserState state = EqualiserState::kReady;
        std::string text;
        if (m_core == nullptr || m_broken) {
            state = EqualiserState::kNeedsPipeWire;
            text = m_why.empty() ? "needs PipeWire: no PipeWire server is running" : m_why;
        } else if (HeadsetSink().empty()) {
            state = EqualiserState::kNoHeadsetOutput;
            text = "PipeWire does not list the headset's output (USB 0c76:1630)";
        }
        if (why != nullptr) {
            *why = text;
        }
        return state;
    }

    // On the loop's thread, when a sink comes or goes: the chain follows the headset's sink
    // (removed with it, so the default output is given back; made again when it returns).
    void Follow() {
        if (m_wanted && m_core != nullptr) {
            Reconcile();
        }
    }

    // The chain as wanted: there, playing to the headset's sink as it is named now, or gone.
    void Reconcile() {
        // A missing or broken connection counts as no sink, which removes the chain. If the
        // headset sink is renamed from "a" to "b", the chain made for "a" is removed and one for
        // "b" is made in the same pass.
        const std::string sink = m_core != nullptr && !m_broken ? HeadsetSink() : std::string();
        if (m_chain != nullptr && (!m_wanted || sink != m_chainTarget)) {
            RemoveChain();
        }
        if (m_chain == nullptr && m_wanted && !sink.empty()) {
            MakeChain(sink);
        }
    }

    // Loaded into m_chainContext, as Connect explains. The arguments carry the current gains, so a
    // chain made again keeps the last settings.
    void MakeChain(const std::string& sink) {
        const std::string args = FilterChainArgs(sink, m_gains);
        m_chain = m_pw.loadModule(m_chainContext, "libpipewire-module-filter-chain", args.c_str(),
                                  nullptr);
        if (m_chain == nullptr) {
            m_why = "PipeWire's filter chain module could not be loaded";
            return;
        }
        static const pw_impl_module_events moduleEvents = [] {
            pw_impl_module_events e{};
            e.version = PW_VERSION_IMPL_MODULE_EVENTS;
            // m_chain is cleared before RemoveChain, so the module is not destroyed a second time.
            // The default output and the bound node are still cleaned up.
            e.destroy = [](void* self) {
                // The module ends itself when the server goes or its output is refused.
                auto* eq = static_cast<PipeWireEqualiser*>(self);
                spa_hook_remove(&eq->m_moduleListener);
                eq->m_chain = nullptr;
                eq->RemoveChain();
            };
            return e;
        }();
        m_moduleListener = {};
        m_pw.moduleAddListener(m_chain, &m_moduleListener, &moduleEvents, this);
        m_chainTarget = sink;
        // What plays on the headset plays through the equaliser, when the headset is the
        // default output.
        if (m_metadata != nullptr && MetadataName(m_defaultSink) == sink) {
            // The configured default is saved so that RemoveChain can put it back.
            m_previousConfigured = m_configuredSink;
            const std::string ours = std::string("{ \"name\": \"") + kEqualiserSinkName + "\" }";
            pw_metadata_set_property(m_metadata, PW_ID_CORE, "default.configured.audio.sink",
                                     "Spa:String:JSON", ours.c_str());
            m_changedDefault = true;
        }
    }

    void RemoveChain() {
        // The default is set back only if this process changed it and it still names the
        // equaliser's sink, so an output the user chose in the meantime is left alone. An empty
        // saved value deletes the key, passing null for both type and value.
        if (m_changedDefault && m_metadata != nullptr && !m_broken &&
            MetadataName(m_configuredSink) == kEqualiserSinkName) {
            pw_metadata_set_property(
                m_metadata, PW_ID_CORE, "default.configured.audio.sink",
                m_previousConfigured.empty() ? nullptr : "Spa:String:JSON",
                m_previousConfigured.empty() ? nullptr : m_previousConfigured.c_str());
        }
        m_changedDefault = false;
        if (m_eqNode != nullptr) {
            m_pw.proxyDestroy(reinterpret_cast<pw_proxy*>(m_eqNode));
            m_eqNode = nullptr;
            m_eqNodeId = SPA_ID_INVALID;
        }
        if (m_chain != nullptr) {
            spa_hook_remove(&m_moduleListener);
            m_pw.moduleDestroy(m_chain);
            m_chain = nullptr;
        }
        m_chainTarget.clear();
    }

    // The ten gains to the chain's sink, once the server lists it (the chain starts with the
    // gains of its making).
    void SendGains() {
        // Without a bound node the gains stay in m_gains until the next chain is made.
        if (m_eqNode == nullptr) {
            return;
        }
        // Builds one Props object whose params field is a struct of name and value pairs:
        // "band1:Gain", 0.0, "band2:Gain" and so on. All ten pairs are sent, even when only one
        // band changed.
        uint8_t buffer[2048];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer, sizeof buffer);
        spa_pod_frame object{}, list{};
        spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
        spa_pod_builder_prop(&b, SPA_PROP_params, 0);
        spa_pod_builder_push_struct(&b, &list);
        for (int i = 0; i < kEqualiserBands; ++i) {
            spa_pod_builder_string(&b, GainControl(i).c_str());
            spa_pod_builder_float(&b, float(m_gains[size_t(i)]));
        }
        spa_pod_builder_pop(&b, &list);
        const auto* pod = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
        pw_node_set_param(m_eqNode, SPA_PARAM_Props, 0, pod);
    }

    std::string m_library;
    // Set at the first Start attempt, so the library is tried only once.
    bool m_triedLibrary = false;
    PipeWireApi m_pw;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_context* m_chainContext = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    spa_hook m_coreListener{}, m_registryListener{}, m_metadataListener{}, m_moduleListener{};
    // Set by the core's broken-pipe error. Exchanges stop until Refresh reconnects.
    bool m_broken = false;
    // The sequence number of the pending roundtrip; m_synced turns true when its done event
    // arrives.
    int m_syncSeq = -1;
    bool m_synced = false;
    // The last reason the equaliser could not work, reported by State.
    std::string m_why;
    // The headset's ALSA card from the last Refresh, -1 until one is known; State retries only
    // once it is known.
    int m_card = -1;
    std::chrono::steady_clock::time_point m_lastConnect{};
    std::map<uint32_t, std::unique_ptr<Object>> m_objects;

    pw_metadata* m_metadata = nullptr;
    uint32_t m_metadataId = SPA_ID_INVALID;
    // Raw JSON values of the two default-sink keys, and the configured value saved before the
    // equaliser's sink replaced it.
    std::string m_defaultSink, m_configuredSink, m_previousConfigured;
    bool m_changedDefault = false;

    // The user's wish; the chain follows it whenever a headset sink exists.
    bool m_wanted = false;
    Gains m_gains{};
    pw_impl_module* m_chain = nullptr;
    // The node name the chain was made for. When the current name differs, Reconcile rebuilds the
    // chain.
    std::string m_chainTarget;
    pw_node* m_eqNode = nullptr;
    uint32_t m_eqNodeId = SPA_ID_INVALID;
};

}  // namespace

// The equaliser returned here does not touch PipeWire until its first Refresh.
std::unique_ptr<IEqualiser> MakePipeWireEqualiser(const char* library) {
    return std::make_unique<PipeWireEqualiser>(library);
}

}  // namespace q840::sdk
