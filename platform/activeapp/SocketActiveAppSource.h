#pragma once

// The application in front on compositors that tell over a socket of their own: sway and i3
// (the i3 IPC: the source subscribes to window events and takes the focus changes) and Hyprland
// (its event socket: one "EVENT>>DATA" line per event, the source takes "activewindow"). The
// socket is read when it has data. At start the source asks for the window already in front (i3:
// get_tree on the same connection; Hyprland: "j/activewindow" on its request socket), so a rule
// holds before the user changes windows. A compositor that closes its socket (i3 restarting in
// place, a compositor that crashed and came back) is looked for again when a socket appears in
// its folder: the folder is watched (inotify, no wake-ups while nothing changes there).

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/activeapp/IActiveAppSource.h"

namespace q840::activeapp {

class SocketActiveAppSource : public QObject, public IActiveAppSource {
    Q_OBJECT
public:
    // The sockets to try, the first that takes a connection is used.
    SocketActiveAppSource(rules::SourceKind kind, std::vector<std::string> sockets);
    ~SocketActiveAppSource() override;

    bool Start(Sink sink) override;
    void Stop() override;
    rules::SourceKind Kind() const override { return m_kind; }
    std::string Problem() const override { return m_problem; }
    // i3: every window of get_tree; Hyprland: "j/clients". Asked on a connection of its own,
    // waited for at most kAskTimeoutMs.
    std::vector<rules::ActiveApp> RunningApps() override;

    // The socket the source reads now ("" while it has none).
    const std::string& Connected() const { return m_connected; }

    static constexpr int kAskTimeoutMs = 300;
    // After a change in a watched folder, a new socket is tried this often, this many times (a
    // compositor makes its socket before it listens on it).
    static constexpr int kRetryMs = 100;
    static constexpr int kRetries = 30;

private:
    // Connects to the first of `paths` that takes a connection and asks for the window in
    // front; false when none does.
    bool Connect(const std::vector<std::string>& paths);
    void Disconnect();
    void OnReadable();
    void OnRequestReadable();
    // What arrived so far: whole messages or lines are taken off the front of m_buffer.
    bool TakeI3Messages();
    void TakeHyprlandLines();
    void Lost(const std::string& why);
    void WatchForRestart();
    void TryAgain();
    void Tell(rules::ActiveApp app, bool event);

    rules::SourceKind m_kind;
    std::vector<std::string> m_sockets;
    Sink m_sink;
    int m_fd = -1;
    std::string m_connected;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::string m_buffer;
    // Hyprland's answer about the window in front, on its request socket.
    int m_requestFd = -1;
    std::unique_ptr<QSocketNotifier> m_requestNotifier;
    std::string m_requestBuffer;
    // An event came: the answer about the start, if it comes later, is older and is dropped.
    bool m_sawEvent = false;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_retry;
    int m_retriesLeft = 0;
    std::string m_problem;
};

}  // namespace q840::activeapp
