#include "core/macro/BoundedRead.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "core/base/RegularFile.h"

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
    // A FIFO swapped in since the look is refused here, not waited on.
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return BoundedRead::Unreadable;
    }
    // Read to the end in pieces, so that a file that grew since it was measured is seen whole.
    std::string data;
    data.reserve(static_cast<size_t>(size));
    std::array<char, 64 * 1024> piece;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || data.size() + static_cast<size_t>(got) > limit) {
            ::close(fd);
            return BoundedRead::Unreadable;
        }
        if (got == 0) {
            break;
        }
        data.append(piece.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    *bytes = std::move(data);
    return BoundedRead::Ok;
}

}  // namespace q840::macro
