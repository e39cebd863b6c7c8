#include "core/macro/BoundedRead.h"

#include <array>
#include <fstream>
#include <system_error>

namespace q840::macro {

namespace fs = std::filesystem;

BoundedRead ReadRegularFile(const fs::path& path, std::uintmax_t limit, std::string* bytes) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (path.empty() || status.type() == fs::file_type::not_found) {
        return BoundedRead::Missing;
    }
    if (status.type() != fs::file_type::regular) {
        return BoundedRead::Unreadable;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > limit) {
        return BoundedRead::Unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return BoundedRead::Unreadable;
    }
    // Read to the end in pieces, so that a file that grew since it was measured is seen whole.
    std::string data;
    data.reserve(static_cast<size_t>(size));
    std::array<char, 64 * 1024> piece;
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (data.size() + got > limit) {
            return BoundedRead::Unreadable;
        }
        data.append(piece.data(), got);
    }
    if (in.bad()) {
        return BoundedRead::Unreadable;
    }
    *bytes = std::move(data);
    return BoundedRead::Ok;
}

}  // namespace q840::macro
