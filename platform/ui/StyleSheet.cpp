/*
 * Builds the application's Qt style sheet and applies it: the skin's main sheet, then every page
 * sheet the resource manager lists, with url( references moved onto the resource path and every
 * integer pixel length scaled for the screen's dpi.
 */
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include "platform/RegularFile.h"
#include "platform/ui/CResourceManager.h"

namespace q840::ui {

// Multiplies each integer followed by "px" by dpi/96 with integer division, copying the text
// between matches unchanged. At 144 dpi "10px" becomes "15px"; at 120 dpi "3px" stays "3px"
// because 3*120/96 = 3.75 is truncated.
QString ScaleStyleSheet(const QString& styleSheet, int dpi) {
    // 96 dpi is the unscaled baseline, so the sheet is returned as it is.
    if (dpi == 96) {
        return styleSheet;
    }
    static const QRegularExpression kLength(R"((\d+)px)");
    QString result;
    qsizetype last = 0;
    auto it = kLength.globalMatch(styleSheet);
    while (it.hasNext()) {
        const auto match = it.next();
        result += styleSheet.mid(last, match.capturedStart() - last);
        result += QString::number(match.captured(1).toInt() * dpi / 96) + "px";
        last = match.capturedEnd();
    }
    result += styleSheet.mid(last);
    return result;
}

// Returns false only when the main sheet cannot be opened or no QApplication exists. A page sheet
// that cannot be opened is skipped without failing the call.
bool ApplyGlobalStyleSheet(const QString& file, int dpi) {
    QFile source;
    if (!OpenRegularFile(source, CResourceManager::GetInstance().GetResourcePath() + file) ||
        qApp == nullptr) {
        return false;
    }
    QString sheet = QString::fromUtf8(source.readAll());
    // The pages' own sheets listed in the resource index come after it.
    for (const QString& extra : CResourceManager::GetInstance().GetStyleSheets()) {
        QFile page;
        if (OpenRegularFile(page, CResourceManager::GetInstance().GetResourcePath() + extra)) {
            sheet += '\n' + QString::fromUtf8(page.readAll());
        }
    }
    // Image urls in the sheet are relative to the skin folder.
    sheet.replace("url(", "url(" + CResourceManager::GetInstance().GetResourcePath());
    qApp->setStyleSheet(ScaleStyleSheet(sheet, dpi));
    return true;
}

}  // namespace q840::ui
