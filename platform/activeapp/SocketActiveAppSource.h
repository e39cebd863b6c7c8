#pragma once

// The application in front on compositors that tell over a socket of their own: sway and i3
// (the i3 IPC: the source subscribes to window events and takes the focus changes) and Hyprland
// (its event socket: one "EVENT>>DATA" line per event, the source takes "activewindow"). The
// socket is read when it has data; a compositor that goes away ends the source (it is not
// looked for again: the session ends with it).

#include <QObject>
#include <QSocketNotifier>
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

private:
    void OnReadable();
    // What arrived so far: whole messages or lines are taken off the front of m_buffer.
    bool TakeI3Messages();
    void TakeHyprlandLines();
    void Lost(const std::string& why);
    void Tell(rules::ActiveApp app);

    rules::SourceKind m_kind;
    std::vector<std::string> m_sockets;
    Sink m_sink;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::string m_buffer;
    std::string m_problem;
};

}  // namespace q840::activeapp
