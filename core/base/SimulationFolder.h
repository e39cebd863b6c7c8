#pragma once

// Where the program and q840ctl keep their files while they work on simulated devices
// (--simulate): the profiles, macros, shoot patterns, colours and choices of a demo go into a
// folder of their own in the per-user data folder, so that a demo never changes what the real
// mouse gets next. The instance lock stays where it is (UserFolders.h).

#include <string>

namespace q840 {

inline constexpr const char* kSimulationFolder = "simulation/";

// DefaultUserDataFolder() + kSimulationFolder; empty when that is empty.
std::string SimulationUserDataFolder();

}  // namespace q840
