#pragma once

// The Qt side of core/base/RegularFile.h: every file the program reads by a stored path or a
// skin's (pictures, layouts, style sheets, language files, fonts, the chosen background) is
// opened here, so that a FIFO, a device or a socket put at that path is refused instead of
// holding the program in open() or in a read without end.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace q840 {

// Opens `file` read-only on `path` when it is a regular file; false otherwise (`file` stays
// closed).
bool OpenRegularFile(QFile& file, const QString& path);

// The whole content of a regular file of at most `limit` bytes; false (and `bytes` empty) when
// the path is no regular file, cannot be read or holds more.
bool ReadRegularFile(const QString& path, QByteArray* bytes, qint64 limit = 64 << 20);

}  // namespace q840
