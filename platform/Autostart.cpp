/*
 * Turns starting with the desktop session on and off by writing or removing a desktop entry in the
 * XDG autostart folder, and reports whether that entry is there and not switched off. EntryPath
 * picks the folder, ExecCommand builds the Exec value for the running program, and SetEnabled
 * writes the whole entry at once, with the hidden option after the command.
 */
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/base/DebugLine.h"
#include "platform/RegularFile.h"

namespace q840 {

QString Autostart::EntryPath() {
    // Only an absolute $XDG_CONFIG_HOME counts; anything else means the default.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Example: XDG_CONFIG_HOME=rel/dir is relative, so the entry goes under
    // $HOME/.config/autostart instead.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::homePath() + "/.config";
    }
    return config + "/autostart/" + kEntryName;
}

// Enabled means the entry is a regular file that opens and has no line switching it off. Each
// switch is matched as a whole line after trimming, ignoring case, so "hidden=TRUE" counts but
// "Hidden=true # x" does not.
bool Autostart::IsEnabled() {
    QFile file;
    if (!OpenRegularFile(file, EntryPath())) {
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.compare("Hidden=true", Qt::CaseInsensitive) == 0 ||
            line.compare("X-GNOME-Autostart-enabled=false", Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return true;
}

QString Autostart::ExecCommand(const QString& program) {
    const QFileInfo self(program);
    const QString name = self.fileName();
    const QString onPath = QStandardPaths::findExecutable(name);
    // Canonical paths are compared, so a link on PATH to this same file also lets the entry use
    // the bare name.
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self.canonicalFilePath()) {
        return name;
    }
    // Exec quoting: the path in double quotes, with `"`, '`', '$' and '\' escaped.
    QString quoted;
    // Example: /opt/a$b%c becomes "/opt/a\\$b%%c". Each of the three special characters gets two
    // backslashes before it, and a backslash itself becomes four.
    for (QChar c : self.absoluteFilePath()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += "\\\\";  // the backslash is itself escaped in a string value
            if (c == '\\') {
                quoted += "\\\\";
                continue;
            }
        }
        // A percent sign is a field code in Exec.
        quoted += c == '%' ? QStringLiteral("%%") : QString(c);
    }
    return '"' + quoted + '"';
}

bool Autostart::SetEnabled(bool enabled, const QString& program) {
    const QString path = EntryPath();
    if (!enabled) {
        // Disabling with no entry is already done, so it reports success.
        if (!QFile::exists(path)) {
            return true;
        }
        const bool removed = QFile::remove(path);
        DebugLine("autostart entry %s: %s", removed ? "removed" : "not removed",
                  path.toUtf8().constData());
        return removed;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Q840-VEX Mouse\n"
                             "Comment=Keeps the Halvorn Q840-VEX settings tool in the tray\n"
                             "Exec=%1 %2\n"
                             "Icon=com.halvorn.Q840Vex\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(ExecCommand(program), QString::fromLatin1(kHiddenOption));
    // QSaveFile writes to a temporary file and renames it on commit, so an existing entry is
    // either kept whole or replaced whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        DebugLine("autostart entry not written: %s", path.toUtf8().constData());
        return false;
    }
    return true;
}

}  // namespace q840
