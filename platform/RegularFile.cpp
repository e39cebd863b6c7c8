#include "platform/RegularFile.h"

#include <unistd.h>

#include <algorithm>

#include "core/base/RegularFile.h"

namespace q840 {

bool OpenRegularFile(QFile& file, const QString& path) {
    const int fd = OpenRegularFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (fd < 0) {
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, qint64 limit) {
    bytes->clear();
    QFile file;
    if (!OpenRegularFile(file, path) || file.size() > limit) {
        return false;
    }
    // Read to the end with the bound, so that a file that grew since it was measured stops there.
    QByteArray data = file.read(std::min(limit, file.size()) + 1);
    if (data.size() > limit || file.error() != QFileDevice::NoError) {
        return false;
    }
    *bytes = std::move(data);
    return true;
}

}  // namespace q840
