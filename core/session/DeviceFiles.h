#pragma once

// Where a device model finds its profiles: the device folder, the factory profile, the light
// configuration, and which built-in effect list the device's profiles use.

#include <filesystem>

namespace q840::session {

struct DeviceFiles {
    std::filesystem::path deviceFolder;
    std::filesystem::path factoryProfile;
    std::filesystem::path lightConfig;  // empty: none
    int lightListIndex = 1;
};

}  // namespace q840::session
