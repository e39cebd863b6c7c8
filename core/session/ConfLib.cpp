/*
 * Loads the headset's audio library with dlopen and resolves its functions with dlsym into a
 * ConfLibApi. ProcessConfLib keeps one such result per process through call_once, so the first
 * caller's program folder decides the path. Later callers get the same api and reason.
 * QueryEqualiser turns the library's optional status query into an EqualiserStatus.
 */
#include "core/session/ConfLib.h"

#include <dlfcn.h>

#include <mutex>

namespace q840::session {

std::string ConfLibPath(const std::string& programFolder) {
    return programFolder + "SDK/libosConfLib.so";
}

EqualiserStatus QueryEqualiser(const ConfLibApi& api, std::string* why) {
    // The buffer is zero-filled, so `why` gets an empty string when the library has no query.
    char text[256] = {};
    const int status =
        api.equaliserStatus != nullptr ? api.equaliserStatus(text, sizeof text) : Q840_EQ_READY;
    if (why != nullptr) {
        *why = text;
    }
    switch (status) {
        case Q840_EQ_READY:
            return EqualiserStatus::kReady;
        case Q840_EQ_NO_HEADSET_OUTPUT:
            return EqualiserStatus::kNoHeadsetOutput;
        // Any status other than the two known codes, unknown ones included, counts as needing
        // PipeWire.
        default:
            return EqualiserStatus::kNeedsPipeWire;
    }
}

ConfLibApi LoadConfLib(const std::string& path, std::string* why) {
    ConfLibApi api;
    // RTLD_NOW resolves the library's own symbols at load, so unresolved dependencies fail here.
    // The handle is never closed.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        *why = "the headset's audio library could not be loaded: " +
               std::string(error != nullptr ? error : path);
        return api;
    }
    // Of the library's eleven functions the program calls these five; the other six (the
    // callback, the panel, the test sound, the uninit) are never called and not looked up.
    api.init = reinterpret_cast<ConfLibInitFn>(::dlsym(library, "ConfLibInit"));
    api.createDeviceList =
        reinterpret_cast<CreateDeviceListFn>(::dlsym(library, "CreateDeviceList"));
    api.deviceCount = reinterpret_cast<GetDeviceCountFn>(::dlsym(library, "GetDeviceCount"));
    api.deviceById = reinterpret_cast<GetDeviceByIdFn>(::dlsym(library, "GetDeviceById"));
    api.property = reinterpret_cast<PropertyControlFn>(::dlsym(library, "PropertyControl"));
    api.setHost = reinterpret_cast<Q840ConfLibSetHostFn>(::dlsym(library, "Q840ConfLibSetHost"));
    api.equaliserStatus = reinterpret_cast<Q840ConfLibEqualiserStatusFn>(
        ::dlsym(library, "Q840ConfLibEqualiserStatus"));
    // Only the five called functions decide success; setHost and equaliserStatus may stay null.
    if (!api.Loaded()) {
        *why = "the headset's audio library " + path + " lacks a function the program calls";
        // A fresh empty api is returned rather than the partly filled one, so no pointer of a
        // rejected library is kept.
        return ConfLibApi{};
    }
    // `why` is written on every path, so it must not be null.
    why->clear();
    return api;
}

const ConfLibApi& ProcessConfLib(const std::string& programFolder, std::string* why) {
    static std::once_flag once;
    static ConfLibApi api;
    static std::string problem;
    // The lambda runs only on the first call; later program folders are ignored.
    std::call_once(once, [&] { api = LoadConfLib(ConfLibPath(programFolder), &problem); });
    *why = problem;
    return api;
}

}  // namespace q840::session
