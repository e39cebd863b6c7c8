/*
 * Follows the active window under KWin. It writes a script file, has KWin load and run it over its
 * scripting interface, and takes the script's calls through a FollowCallback adaptor on the
 * program's exported object. Start clears any earlier run, watches KWin's bus name and loads. The
 * watcher reloads when KWin returns and marks the script gone when KWin leaves. m_loaded tells
 * whether an unload call is owed, and Stop undoes everything, including the script file. Each call
 * that passes the sender check becomes a rules::ActiveApp for the sink.
 */
#include "platform/activeapp/KWinActiveAppSource.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include "core/base/DebugLine.h"
#include "core/rules/WindowEvents.h"

namespace q840::activeapp {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");

QString PluginName() {
    return QString::fromLatin1(rules::kwin::kPluginName.data(),
                               int(rules::kwin::kPluginName.size()));
}

}  // namespace

// The adaptor is a child of object, so it goes when the object does; m_callback is a QPointer and
// then reads null.
FollowCallback::FollowCallback(QObject* object, KWinActiveAppSource* source)
    : QDBusAbstractAdaptor(object), m_source(source) {}

void FollowCallback::WindowActivated(const QString& resourceClass, const QString& resourceName,
                                     int pid, const QDBusMessage& message) {
    if (m_source != nullptr) {
        m_source->OnWindowActivated(resourceClass, resourceName, pid, message);
    }
}

KWinActiveAppSource::KWinActiveAppSource(QString connectionName, QObject* object, QString busName,
                                         QString objectPath, QString scriptFolder)
    : m_connectionName(std::move(connectionName)),
      m_object(object),
      m_busName(std::move(busName)),
      m_objectPath(std::move(objectPath)),
      m_scriptFolder(std::move(scriptFolder)) {}

KWinActiveAppSource::~KWinActiveAppSource() {
    Stop();
}

QString KWinActiveAppSource::ScriptPath() const {
    return QDir(m_scriptFolder).filePath(PluginName() + QStringLiteral(".js"));
}

// The watcher is set up before the first load, so a KWin that is absent now still gets the script
// when its name appears. The return value reports only this first load.
bool KWinActiveAppSource::Start(Sink sink) {
    Stop();
    m_sink = std::move(sink);
    m_problem.clear();
    WatchKWin();
    return Load();
}

void KWinActiveAppSource::WatchKWin() {
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected()) {
        return;
    }
    m_watcher = std::make_unique<QDBusServiceWatcher>(
        kKWin, bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // Unload first, so a script still marked loaded is dropped before another copy is loaded.
        Unload();
        if (Load()) {
            DebugLine("active application: KWin came back, the script runs again");
        }
    });
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // KWin took the script with it.
        m_loaded = false;
        m_problem = "KWin left the session bus; the script is loaded again when it comes back";
        DebugLine("active application: %s", m_problem.c_str());
    });
}

bool KWinActiveAppSource::Load() {
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected() || m_object == nullptr) {
        m_problem = "no session bus";
        return false;
    }
    if (!bus.interface()->isServiceRegistered(kKWin)) {
        m_problem = "KWin is not on the session bus";
        return false;
    }
    // The script text carries the program's bus name and object path, so the file is written anew
    // on each load.
    QFile file(ScriptPath());
    const std::string text =
        rules::kwin::ScriptText(m_busName.toStdString(), m_objectPath.toStdString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        m_problem = "the KWin script could not be written to " + ScriptPath().toStdString();
        return false;
    }
    file.close();
    // The callback is there before the script runs: its first call names the window in front.
    // (Kept while KWin comes and goes: the adaptor is made once per start.)
    if (m_callback == nullptr) {
        m_callback = new FollowCallback(m_object, this);
    }
    // A script of an earlier run (the program was killed) goes first.
    QDBusMessage unload = QDBusMessage::createMethodCall(
        kKWin, QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"));
    unload << PluginName();
    // Its reply is not looked at; only the load below decides the outcome.
    bus.call(unload, QDBus::Block, kCallTimeoutMs);
    QDBusMessage load = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"),
                                                       kScripting, QStringLiteral("loadScript"));
    load << ScriptPath() << PluginName();
    const QDBusMessage loaded = bus.call(load, QDBus::Block, kCallTimeoutMs);
    // loadScript answers with the script's id; a missing or negative id counts as a failed load.
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
        loaded.arguments().first().toInt() < 0) {
        m_problem = "KWin did not load the script: " + loaded.errorMessage().toStdString();
        Unload();
        return false;
    }
    // Marked loaded before running, so a run that fails is still unloaded by the Unload below.
    m_loaded = true;
    const int id = loaded.arguments().first().toInt();
    // KWin 6 names a loaded script /Scripting/ScriptN, KWin 5 /N.
    for (const QString& path :
         {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        // Each object path is tried in turn, and the first that replies to run counts as success.
        QDBusMessage run = QDBusMessage::createMethodCall(
            kKWin, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
        if (bus.call(run, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage) {
            m_problem.clear();
            return true;
        }
    }
    m_problem = "KWin loaded the script but did not run it";
    Unload();
    return false;
}

void KWinActiveAppSource::Stop() {
    // The watcher goes first, so its signals cannot load the script again while it is being taken
    // down.
    m_watcher.reset();
    Unload();
    if (m_callback != nullptr) {
        // The QPointer then reads null, so the next Load makes a new adaptor.
        delete m_callback.data();
    }
    // Removed even when no script was loaded; the result is not checked.
    QFile::remove(ScriptPath());
}

void KWinActiveAppSource::Unload() {
    if (m_loaded) {
        m_loaded = false;
        QDBusConnection bus(m_connectionName);
        QDBusMessage unload = QDBusMessage::createMethodCall(
            kKWin, QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"));
        unload << PluginName();
        // Not waited for: the program may be ending, and KWin drops the script either way
        // when the callback's name goes.
        bus.call(unload, QDBus::NoBlock);
    }
}

void KWinActiveAppSource::OnWindowActivated(const QString& resourceClass,
                                            const QString& resourceName, int pid,
                                            const QDBusMessage& message) {
    QDBusConnection bus(m_connectionName);
    // The sender is compared with the unique name that owns org.kde.KWin now, so any other client
    // calling the method is ignored. With no owner, every call is dropped.
    const QString kwin = bus.interface()->serviceOwner(kKWin).value();
    if (kwin.isEmpty() || message.service() != kwin) {
        DebugLine("active application: a call from %s that is not KWin, ignored",
                  qPrintable(message.service()));
        return;
    }
    rules::ActiveApp app;
    app.className = resourceClass.toStdString();
    app.instance = resourceName.toStdString();
    // A pid of zero or below becomes 0, meaning unknown, which also keeps own false.
    app.pid = pid > 0 ? pid : 0;
    app.program = rules::ProgramOfProcess(app.pid);
    app.own = app.pid != 0 && app.pid == int64_t(getpid());
    if (m_sink) {
        m_sink(app);
    }
}

}  // namespace q840::activeapp
