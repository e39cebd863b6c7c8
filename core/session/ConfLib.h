#pragma once

// The headset's audio configuration library, loaded at run time from the program folder's SDK/
// (on Linux our own stand-in, sdk/). All eleven functions are looked up by name; the program
// calls five of them. A library that is missing, or lacks one of those five, leaves every
// headset audio operation doing nothing: `Loaded()` is false and `Problem()` says why.

#include <string>

#include "sdk/osConfLib.h"

namespace q840::session {

struct ConfLibApi {
    ConfLibInitFn init = nullptr;
    CreateDeviceListFn createDeviceList = nullptr;
    GetDeviceCountFn deviceCount = nullptr;
    GetDeviceByIdFn deviceById = nullptr;
    PropertyControlFn property = nullptr;
    // The stand-in's host hook (only the stand-in has it; null for another library).
    Q840ConfLibSetHostFn setHost = nullptr;
    // The stand-in's equaliser query (only the stand-in has it; null for another library).
    Q840ConfLibEqualiserStatusFn equaliserStatus = nullptr;

    bool Loaded() const {
        return init != nullptr && createDeviceList != nullptr && deviceCount != nullptr &&
               deviceById != nullptr && property != nullptr;
    }
};

// Whether the library's equaliser can work on this computer, for the equaliser editor when
// `HeadsetAudio::Can().equaliser` is false: on Linux it needs PipeWire, and PipeWire must list
// the headset's output. `why` (may be null) gets the library's own words. A library without
// the query answers kReady: what it can do shows in its properties alone.
enum class EqualiserStatus { kReady, kNeedsPipeWire, kNoHeadsetOutput };
EqualiserStatus QueryEqualiser(const ConfLibApi& api, std::string* why);

// Where the program looks for it: programFolder + "SDK/libosConfLib.so" (programFolder ends
// with "/").
std::string ConfLibPath(const std::string& programFolder);

// Loads the library (kept loaded until the process ends, as the vendor's must be) and resolves
// its functions. Empty with `why` set when the file is missing or a used function is not in it.
ConfLibApi LoadConfLib(const std::string& path, std::string* why);

// The library as the headset pages use it: loaded once per process from the program folder (it
// stays loaded, and a second page does not look again), the answer and its reason kept.
const ConfLibApi& ProcessConfLib(const std::string& programFolder, std::string* why);

}  // namespace q840::session
