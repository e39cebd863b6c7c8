/*
 * Works out where file dialogs open and runs them. FileDialogStart takes the kind's remembered
 * folder, else the documents folder, else home, and for a save adds a cleaned suggested name with
 * the filter's extension. ChooseFile passes that start to the test answerer when one is set, else
 * to QFileDialog, and remembers the chosen file's folder for the kind.
 */
#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/AppSettings.h"

namespace q840::ui {

namespace {

// Empty until SetAnswerer; setting an empty function brings back the real dialogs.
FileDialogSeam::Answerer& Seam() {
    static FileDialogSeam::Answerer answerer;
    return answerer;
}

// The extension a filter asks for ("Profile Files(*.json)" -> ".json"), empty for none.
QString FilterSuffix(const QString& filter) {
    // Only the first pattern counts and it ends at ')', space or ';': "Images(*.png *.jpg)" gives
    // ".png"; "*.*" gives none.
    const int star = filter.indexOf(QLatin1String("*."));
    if (star < 0) {
        return QString();
    }
    QString suffix;
    for (int i = star + 1;
         i < filter.size() && filter[i] != ')' && filter[i] != ' ' && filter[i] != ';'; ++i) {
        suffix += filter[i];
    }
    return suffix == QLatin1String(".*") ? QString() : suffix;
}

}  // namespace

void FileDialogSeam::SetAnswerer(Answerer answerer) {
    Seam() = std::move(answerer);
}

QString FileNameFrom(const QString& name) {
    QString safe;
    for (const QChar c : name.trimmed()) {
        // Control characters and reserved ones become '_': "a/b:c" gives "a_b_c".
        const bool refused = c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += refused ? QChar('_') : c;
    }
    // "." and ".." are folders, and a leading dot hides the file.
    while (safe.startsWith('.')) {
        // "..cfg" gives "cfg"; "..." gives empty, which FileDialogStart treats as no suggestion.
        safe.remove(0, 1);
    }
    return safe;
}

QString FileDialogStart(const FileRequest& request) {
    QString folder = AppSettings::ReadLastFolder(request.kind);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // A remembered folder that is no longer a directory falls straight to home, not to documents.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QString name = FileNameFrom(request.suggested);
    if (!request.save || name.isEmpty()) {
        return folder;
    }
    const QString suffix = FilterSuffix(request.filter);
    // Case-insensitive: "Foo.JSON" is kept as is, "Foo" becomes "Foo.json".
    const bool hasSuffix = suffix.isEmpty() || name.endsWith(suffix, Qt::CaseInsensitive);
    return QDir(folder).filePath(hasSuffix ? name : name + suffix);
}

QString ChooseFile(QWidget* parent, const FileRequest& request) {
    const QString start = FileDialogStart(request);
    QString chosen;
    if (Seam()) {
        chosen = Seam()(request, start);
    } else if (request.save) {
        chosen = QFileDialog::getSaveFileName(parent, QString(), start, request.filter);
    } else {
        chosen = QFileDialog::getOpenFileName(parent, QString(), start, request.filter);
    }
    if (!chosen.isEmpty()) {
        // A cancelled dialog returns empty and leaves the remembered folder unchanged.
        AppSettings::WriteLastFolder(request.kind, QFileInfo(chosen).absolutePath());
    }
    return chosen;
}

}  // namespace q840::ui
