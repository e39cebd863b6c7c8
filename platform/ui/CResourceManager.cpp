/*
 * Holds the process-wide skin resources: the skin folder, an index of layout keys to files and a
 * style sheet list read from an XML file, and the current language's text table. Controls get text
 * through SetControlText and SetControlToolTip, which keep the raw key as a dynamic property and
 * add the control to a tracked list. LoadLanguage replaces the table; ReloadText then resolves
 * every live tracked control again, drops destroyed ones and emits languageChanged.
 * SetResourcePath must come first, since LoadResource and LoadLanguage both prepend it to their
 * file names.
 */
#include "platform/ui/CResourceManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "core/base/DebugLine.h"
#include "platform/RegularFile.h"

namespace q840::ui {

namespace {
// Dynamic property names set on controls: the raw text and tooltip keep the unresolved key so a
// language switch can resolve it again, and the tracked flag keeps a control from entering
// m_tracked twice.
const char* const kRawTextProperty = "dui_rawtext";
const char* const kRawToolTipProperty = "dui_rawtooltip";
const char* const kTrackedProperty = "dui_tracked";

// False when the file cannot be opened or is not well-formed XML; only a parse error is logged,
// with the parser's line number.
bool ReadXml(const QString& path, QDomDocument& doc) {
    QFile file;
    if (!OpenRegularFile(file, path)) {
        return false;
    }
    QString error;
    int line = 0;
    if (!doc.setContent(&file, &error, &line)) {
        q840::DebugLine("xml: %s:%d: %s", path.toUtf8().constData(), line,
                        error.toUtf8().constData());
        return false;
    }
    return true;
}
}  // namespace

CResourceManager& CResourceManager::GetInstance() {
    // Created on the first call; every later call returns the same object.
    static CResourceManager* instance = new CResourceManager();
    return *instance;
}

void CResourceManager::SetResourcePath(const QString& path) {
    m_resourcePath = path;
    // Lets callers append names directly: "skin" + "main.xml" gives "skin/main.xml". An empty path
    // stays empty, so names stay relative to the working directory.
    if (!m_resourcePath.isEmpty() && !m_resourcePath.endsWith('/')) {
        m_resourcePath += '/';
    }
}

QString CResourceManager::GetResourcePath() const {
    return m_resourcePath;
}

bool CResourceManager::LoadResource(const QString& indexFile) {
    QDomDocument doc;
    if (!ReadXml(m_resourcePath + indexFile, doc)) {
        return false;
    }
    // Style elements add a style sheet file once, keeping first-seen order; any other element is a
    // layout entry only when it has both key and file.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        const QString key = e.attribute("key");
        const QString file = e.attribute("file");
        if (e.tagName() == QLatin1String("Style")) {
            if (!file.isEmpty() && !m_styleSheets.contains(file)) {
                m_styleSheets.append(file);
            }
        } else if (!key.isEmpty() && !file.isEmpty()) {
            m_layouts.insert(key, file);
        }
    }
    return true;
}

QString CResourceManager::GetLayoutFile(const QString& keyOrFile) const {
    // An unknown key is taken as a file name itself, and backslashes become '/', so "dlg\main.xml"
    // reads as "dlg/main.xml".
    QString file = m_layouts.value(keyOrFile, keyOrFile);
    file.replace('\\', '/');
    return file;
}

void CResourceManager::Release() {
    m_layouts.clear();
    m_styleSheets.clear();
    // The resource path and language name are kept.
    m_texts.clear();
    m_tracked.clear();
}

void CResourceManager::SetLanguage(const QString& name) {
    // Only stored; no texts are read here.
    m_language = name;
}

namespace {
// The language every key has a text in; another language's file that lacks a key (or leaves it
// empty) shows this one's text rather than the key or nothing.
const char* const kFallbackLanguageFile = "lan_en.xml";

// A language file and the files of its ".d" folder, in the order they are read.
QStringList LanguageFiles(const QString& main) {
    // The main file is listed only when it exists; then come the XML files of its ".d" folder
    // sorted by name ("skin/lan_de.xml" gives "skin/lan_de.d"), so later files override earlier
    // ones.
    QStringList files;
    if (QFileInfo::exists(main)) {
        files << main;
    }
    const QFileInfo info(main);
    QDir extra(info.absolutePath() + '/' + info.completeBaseName() + ".d");
    for (const QString& name : extra.entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        files << extra.filePath(name);
    }
    return files;
}

// A later file replaces a key's text; with keepFilled an empty text does not blank a non-empty one
// already read.
void ReadTexts(const QStringList& files, QHash<QString, QString>& texts, bool keepFilled) {
    for (const QString& path : files) {
        QDomDocument doc;
        if (!ReadXml(path, doc)) {
            continue;
        }
        for (QDomElement e = doc.documentElement().firstChildElement("Text"); !e.isNull();
             e = e.nextSiblingElement("Text")) {
            const QString key = e.attribute("key");
            if (keepFilled && e.text().isEmpty() && !texts.value(key).isEmpty()) {
                continue;
            }
            texts.insert(key, e.text());
        }
    }
}
}  // namespace

bool CResourceManager::LoadLanguage(const QString& languageFile) {
    // Fails only when neither the file nor any ".d" file exists; files that fail to parse are
    // skipped.
    const QStringList files = LanguageFiles(m_resourcePath + languageFile);
    if (files.isEmpty()) {
        return false;
    }
    QHash<QString, QString> texts;
    // For any language but the fallback (compared case-insensitively), English is read first and
    // the language laid over it with keepFilled, so missing or empty entries show the English
    // text.
    const bool fallback = languageFile.compare(kFallbackLanguageFile, Qt::CaseInsensitive) != 0;
    if (fallback) {
        ReadTexts(LanguageFiles(m_resourcePath + kFallbackLanguageFile), texts, false);
    }
    ReadTexts(files, texts, fallback);
    // Built in a local table and moved in, so the old texts stay in place until the new table is
    // complete.
    m_texts = std::move(texts);
    return true;
}

QString CResourceManager::GetText(const QString& key) const {
    auto found = m_texts.constFind(key);
    return found == m_texts.constEnd() ? QString() : *found;
}

QString CResourceManager::Resolve(const QString& raw) const {
    auto found = m_texts.constFind(raw);
    // Unlike GetText, a string that is no key comes back unchanged, so plain text shows as
    // written.
    return found == m_texts.constEnd() ? raw : *found;
}

void CResourceManager::Track(QWidget* control) {
    if (!control->property(kTrackedProperty).toBool()) {
        control->setProperty(kTrackedProperty, true);
        m_tracked.push_back(control);
    }
}

// Checked in this order, so a top-level widget that is also a label, button or field gets its text
// there, not as a window title.
void CResourceManager::ApplyText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (control->isWindow()) {
        control->setWindowTitle(text);
    } else {
        // Custom controls read their text back through RawText/Resolve when they paint.
        control->update();
    }
}

void CResourceManager::SetControlText(QWidget* control, const QString& raw) {
    if (control == nullptr) {
        return;
    }
    // The raw value is stored before resolving so ReloadText can resolve it again later.
    control->setProperty(kRawTextProperty, raw);
    Track(control);
    ApplyText(control, Resolve(raw));
}

void CResourceManager::SetControlToolTip(QWidget* control, const QString& raw) {
    if (control == nullptr) {
        return;
    }
    control->setProperty(kRawToolTipProperty, raw);
    Track(control);
    control->setToolTip(Resolve(raw));
}

// Empty for a null control or one never given text.
QString CResourceManager::RawText(const QWidget* control) {
    return control ? control->property(kRawTextProperty).toString() : QString();
}

void CResourceManager::ReloadText() {
    // QPointer turns null once a widget is destroyed; only live controls are carried into the new
    // list.
    QVector<QPointer<QWidget>> alive;
    alive.reserve(m_tracked.size());
    for (const QPointer<QWidget>& control : m_tracked) {
        if (!control) {
            continue;
        }
        alive.push_back(control);
        const QVariant rawText = control->property(kRawTextProperty);
        // Only properties that were set are applied: a control tracked for its tooltip alone keeps
        // its text.
        if (rawText.isValid()) {
            ApplyText(control, Resolve(rawText.toString()));
        }
        const QVariant rawTip = control->property(kRawToolTipProperty);
        if (rawTip.isValid()) {
            control->setToolTip(Resolve(rawTip.toString()));
        }
        if (auto* combo = qobject_cast<QComboBox*>(control.data())) {
            for (int i = 0; i < combo->count(); ++i) {
                // Items whose data at Qt::UserRole + 1 holds a raw text are resolved again; other
                // items keep their text.
                const QVariant raw = combo->itemData(i, Qt::UserRole + 1);
                if (raw.isValid()) {
                    combo->setItemText(i, Resolve(raw.toString()));
                }
            }
        }
    }
    m_tracked = std::move(alive);
    // Emitted after every live tracked control has its new text.
    emit languageChanged();
}

}  // namespace q840::ui
