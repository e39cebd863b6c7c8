#pragma once

// The application in front on KDE Plasma under Wayland, where no client may ask who has the
// focus: a small KWin script (rules::kwin::ScriptText), loaded over KWin's scripting interface
// on the session bus (org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript, then run), calls
// com.halvorn.Q840Vex.Follow.WindowActivated on the program's object for every window KWin
// activates. Calls from anyone but KWin are ignored. Stop unloads the script. KWin that leaves
// the bus and comes back (restarted, or replaced with kwin_wayland --replace) gets the script
// again: the source watches KWin's bus name.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "platform/activeapp/IActiveAppSource.h"

namespace q840::activeapp {

class KWinActiveAppSource;

// The method the script calls, on the program's exported object.
class FollowCallback : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.halvorn.Q840Vex.Follow")
public:
    FollowCallback(QObject* object, KWinActiveAppSource* source);

public Q_SLOTS:
    void WindowActivated(const QString& resourceClass, const QString& resourceName, int pid,
                         const QDBusMessage& message);

private:
    KWinActiveAppSource* m_source;
};

class KWinActiveAppSource : public QObject, public IActiveAppSource {
    Q_OBJECT
public:
    // The connection (by name) that owns busName and exports `object` at objectPath: the script
    // calls back there. The script file is written to scriptFolder.
    KWinActiveAppSource(QString connectionName, QObject* object, QString busName,
                        QString objectPath, QString scriptFolder);
    ~KWinActiveAppSource() override;

    bool Start(Sink sink) override;
    void Stop() override;
    rules::SourceKind Kind() const override { return rules::SourceKind::KWin; }
    std::string Problem() const override { return m_problem; }

    // The script's file while it is loaded.
    QString ScriptPath() const;
    // A call of the callback: taken when it comes from KWin's bus name.
    void OnWindowActivated(const QString& resourceClass, const QString& resourceName, int pid,
                           const QDBusMessage& message);

    // How long the program waits for each of KWin's answers at start.
    static constexpr int kCallTimeoutMs = 2000;

private:
    // Loads and runs the script; false with m_problem set when KWin does not.
    bool Load();
    void Unload();
    void WatchKWin();

    QString m_connectionName;
    QPointer<QObject> m_object;
    QString m_busName;
    QString m_objectPath;
    QString m_scriptFolder;
    QPointer<FollowCallback> m_callback;
    Sink m_sink;
    bool m_loaded = false;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    std::string m_problem;
};

}  // namespace q840::activeapp
