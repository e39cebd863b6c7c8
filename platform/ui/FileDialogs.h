#pragma once

// The program's file dialogs (profiles, macros, shoot patterns, skin pictures). Each starts in
// the folder its kind was last left in (kept in the program's settings), else the user's
// documents, and a save suggests a file name. The dialog is the desktop's own where the
// platform offers one (its portal or its toolkit), else Qt's, which the skin's style sheet
// colours for the dark style. Tests answer through the seam without a dialog.

#include <QString>
#include <QWidget>
#include <functional>

namespace q840::ui {

struct FileRequest {
    bool save = false;
    QString kind;       // "profile", "macro", "shoot", "skin": which last folder it starts in
    QString filter;     // "Profile Files(*.json)"
    QString suggested;  // a save's file name, without folder (may lack the extension)
};

// Where the dialog opens: the folder (open), or the folder and the suggested name (save).
QString FileDialogStart(const FileRequest& request);

// The user's choice, empty when cancelled. The folder of a choice is kept for the kind.
QString ChooseFile(QWidget* parent, const FileRequest& request);

// Test seam: with an answerer set, ChooseFile shows nothing and takes its answer (given the
// request and where the dialog would have opened).
class FileDialogSeam {
public:
    using Answerer = std::function<QString(const FileRequest& request, const QString& start)>;
    static void SetAnswerer(Answerer answerer);
};

// A name made safe for a file: the characters no file system takes become "_".
QString FileNameFrom(const QString& name);

}  // namespace q840::ui
