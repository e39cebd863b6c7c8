#pragma once

// Opening the files the program reads by a path it did not make itself: one stored in a setting
// (the chosen background), named by a skin (pictures, layouts, language files, fonts) or found in
// the data folders (profiles, macros). Only a regular file is opened. Anything else put at such a
// path would hold or harm the reader: open() of a FIFO waits until a writer comes, for ever and
// beyond SIGTERM's reach while the program blocks in it; a device node may act on being opened;
// a read of /dev/zero never ends.

#include <filesystem>

namespace q840 {

// Opens `path` for reading (close-on-exec) when it is a regular file, links followed. The
// descriptor, or -1 with errno set: ENOENT when nothing is there, EINVAL when something other
// than a regular file is. The check is made on what was opened, so a file swapped for a FIFO
// between a look and the open is refused as well.
int OpenRegularFile(const std::filesystem::path& path);

}  // namespace q840
