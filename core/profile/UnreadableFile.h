#pragma once

// Words for the user about a stored file that is there but could not be read, for the messages
// that say such a file is left as it is (JsonFileStore's ReadStatus::Unreadable).

#include <filesystem>
#include <string>

namespace q840::profile {

// Why a file that is there could not be read, in a few words ("Permission denied", "it is a
// folder, not a file", "it is not a regular file", ...); empty when it can be read.
std::string WhyUnreadable(const std::filesystem::path& path);

}  // namespace q840::profile
