#include "platform/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>

#include "platform/Paths.h"
#include "platform/RegularFile.h"

namespace q840 {

namespace {
std::mutex g_mutex;
QString g_configFolder;
}  // namespace

void AppSettings::SetConfigFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_configFolder = folder;
}

QString AppSettings::ConfigFile() {
    QString folder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        folder = g_configFolder;
    }
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("Q840_CONFIG_DIR");
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
                 kProductTitle;
    }
    QDir().mkpath(folder);
    return folder + "/settings.conf";
}

std::optional<uint32_t> AppSettings::ReadLanguage() {
    // QSettings opens the file itself: anything but a regular file is no setting.
    QFile check;
    if (QFileInfo::exists(ConfigFile()) && !OpenRegularFile(check, ConfigFile())) {
        return std::nullopt;
    }
    check.close();
    QSettings settings(ConfigFile(), QSettings::IniFormat);
    const QVariant value = settings.value("LANGUAGE");
    bool ok = false;
    const uint32_t id = value.toUInt(&ok);
    if (!value.isValid() || !ok) {
        return std::nullopt;
    }
    return id;
}

bool AppSettings::WriteLanguage(uint32_t languageId) {
    // The file holds this value only, written anew: QSettings keeps what a damaged file held and
    // refuses to save over a file it could not read, so the choice would not stick.
    QFile::remove(ConfigFile());
    QSettings settings(ConfigFile(), QSettings::IniFormat);
    settings.setValue("LANGUAGE", languageId);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// Beside settings.conf, which the language choice writes anew whole.
QString FoldersFile() {
    return QFileInfo(AppSettings::ConfigFile()).absolutePath() + "/folders.conf";
}

}  // namespace

QString AppSettings::ReadLastFolder(const QString& kind) {
    QFile check;
    if (QFileInfo::exists(FoldersFile()) && !OpenRegularFile(check, FoldersFile())) {
        return QString();
    }
    check.close();
    QSettings settings(FoldersFile(), QSettings::IniFormat);
    const QString folder = settings.value("LastFolder/" + kind).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void AppSettings::WriteLastFolder(const QString& kind, const QString& folder) {
    QSettings settings(FoldersFile(), QSettings::IniFormat);
    settings.setValue("LastFolder/" + kind, folder);
    settings.sync();
}

}  // namespace q840
