#pragma once

// A bounded read of a stored file that a user may have replaced by anything: only a regular
// file is opened (a FIFO or a device could block for ever), one larger than the limit is
// refused, and so is one that grew past the limit after it was measured. A small file costs no
// buffer of the limit's size.

#include <cstdint>
#include <filesystem>
#include <string>

namespace q840::macro {

enum class BoundedRead {
    Ok,
    Missing,     // no such file (or an empty path)
    Unreadable,  // not a regular file, larger than the limit, or a read error
};

BoundedRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit,
                            std::string* bytes);

}  // namespace q840::macro
