/*
 * Follows the active window on compositors that speak the i3 IPC or Hyprland's event socket,
 * reading a Unix stream socket without blocking through QSocketNotifier. Connect takes the first
 * candidate socket that accepts and asks which window is in front at start. For i3 that is a
 * subscription plus a tree request on the same socket; for Hyprland it is the request socket
 * beside the event socket. Incoming bytes are buffered and cut into messages or lines, and Tell
 * hands each window to the sink. When the socket closes, Lost puts that socket first and
 * WatchForRestart watches folders, so TryAgain can reconnect on a retry timer.
 */
#include "platform/activeapp/SocketActiveAppSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "core/base/DebugLine.h"
#include "core/rules/WindowEvents.h"

namespace q840::activeapp {

namespace {

// A connected stream socket, or -1.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    // The zeroed address keeps a NUL after the path; a path as long as sun_path would leave none,
    // so it is refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // SOCK_CLOEXEC keeps the descriptor from passing to any program this process starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE ending
        // the program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A send of zero bytes is taken as failure, so the loop cannot spin.
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Sends `request` on a connection of its own to `path` and gathers the answer until `whole`
// says it is complete or the peer closes, for at most timeoutMs.
std::string Ask(const std::string& path, const std::string& request,
                const std::function<bool(const std::string&)>& whole, int timeoutMs) {
    // Any failure to connect or write comes back as an empty answer.
    const int fd = ConnectTo(path);
    if (fd < 0) {
        return {};
    }
    std::string answer;
    if (WriteAll(fd, request)) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char chunk[4096];
        // The deadline bounds the whole exchange: each poll waits only for the time left, so a
        // peer sending bytes slowly still stops at timeoutMs.
        while (!whole(answer)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            // Running out of time, poll timing out or poll failing all end the gathering with
            // whatever came so far.
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) {
                break;
            }
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            answer.append(chunk, size_t(n));
        }
    }
    ::close(fd);
    return answer;
}

// Hyprland's lines are short; a line longer than this is no event of its.
constexpr size_t kMaxLine = 64 * 1024;

}  // namespace

SocketActiveAppSource::SocketActiveAppSource(rules::SourceKind kind,
                                             std::vector<std::string> sockets)
    : m_kind(kind), m_sockets(std::move(sockets)) {
    // Single-shot: TryAgain starts it again itself while tries are left.
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &SocketActiveAppSource::TryAgain);
}

SocketActiveAppSource::~SocketActiveAppSource() {
    Stop();
}

bool SocketActiveAppSource::Start(Sink sink) {
    Stop();
    m_sink = std::move(sink);
    m_problem.clear();
    if (!Connect(m_sockets)) {
        if (m_problem.empty()) {
            // Connect sets its own problem for a refused subscription; otherwise the message names
            // the first candidate.
            m_problem = "the compositor's socket " +
                        (m_sockets.empty() ? std::string() : m_sockets[0]) + " takes no connection";
        }
        return false;
    }
    return true;
}

bool SocketActiveAppSource::Connect(const std::vector<std::string>& paths) {
    Disconnect();
    // Candidates are tried in order, and m_connected keeps the one that answered so Lost can put
    // it first.
    for (const std::string& path : paths) {
        m_fd = ConnectTo(path);
        if (m_fd >= 0) {
            m_connected = path;
            break;
        }
    }
    if (m_fd < 0) {
        return false;
    }
    // Reset for each connection, so a start answer on the new connection is heard again.
    m_sawEvent = false;
    if (m_kind == rules::SourceKind::I3Ipc) {
        // The subscription, then the tree: its answer names the window in front now.
        if (!WriteAll(m_fd, rules::i3ipc::Encode(rules::i3ipc::kSubscribe, R"(["window"])") +
                                rules::i3ipc::Encode(rules::i3ipc::kGetTree, ""))) {
            Disconnect();
            m_problem = "the compositor refused the subscription to window events";
            return false;
        }
    } else {
        // The event socket tells only of changes: the request socket beside it is asked once.
        m_requestFd = ConnectTo(rules::hyprland::RequestSocketBeside(m_connected));
        const std::string request(rules::hyprland::kActiveWindowRequest);
        if (m_requestFd >= 0 && WriteAll(m_requestFd, request)) {
            ::fcntl(m_requestFd, F_SETFL, ::fcntl(m_requestFd, F_GETFL) | O_NONBLOCK);
            m_requestNotifier =
                std::make_unique<QSocketNotifier>(m_requestFd, QSocketNotifier::Read);
            connect(m_requestNotifier.get(), &QSocketNotifier::activated, this,
                    &SocketActiveAppSource::OnRequestReadable);
        } else if (m_requestFd >= 0) {
            ::close(m_requestFd);
            m_requestFd = -1;
        }
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // The event socket also became non-blocking only after the writes above, so OnReadable reads
    // until EAGAIN.
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this,
            &SocketActiveAppSource::OnReadable);
    m_problem.clear();
    return true;
}

void SocketActiveAppSource::Disconnect() {
    // Notifiers go before their descriptors close, so none is left watching a closed or reused
    // number.
    m_notifier.reset();
    m_requestNotifier.reset();
    for (int* fd : {&m_fd, &m_requestFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    m_connected.clear();
    // Buffers are cleared so that half a message from the old connection is not joined to the next
    // connection's bytes.
    m_buffer.clear();
    m_requestBuffer.clear();
}

void SocketActiveAppSource::Stop() {
    Disconnect();
    // With the watcher and timer gone, nothing reconnects after a stop.
    m_watcher.reset();
    m_retry.stop();
}

void SocketActiveAppSource::Lost(const std::string& why) {
    m_problem = why;
    DebugLine("active application: %s", why.c_str());
    const std::string last = m_connected;
    Disconnect();
    if (!last.empty()) {
        // Looked for first when it comes back.
        m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), last), m_sockets.end());
        m_sockets.insert(m_sockets.begin(), last);
    }
    WatchForRestart();
}

void SocketActiveAppSource::WatchForRestart() {
    // With no candidate there is nothing to watch; this also keeps TryAgain, which reads
    // m_sockets[0], from running.
    if (m_sockets.empty()) {
        return;
    }
    const bool hyprland = m_kind == rules::SourceKind::Hyprland;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    for (const std::string& folder : rules::WatchFoldersAfterRestart(hyprland, m_sockets[0])) {
        m_watcher->addPath(QString::fromStdString(folder));
    }
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
        // Each folder change restores the full count and tries at once unless a timed try is
        // pending. For example, with kRetries at 3 that is one try now and up to two more,
        // kRetryMs apart.
        m_retriesLeft = kRetries;
        if (!m_retry.isActive()) {
            TryAgain();
        }
    });
}

void SocketActiveAppSource::TryAgain() {
    // The last socket leads, followed by the places a restarted compositor may use, without
    // repeating it.
    std::vector<std::string> paths = {m_sockets[0]};
    for (std::string& path :
         rules::SocketsAfterRestart(m_kind == rules::SourceKind::Hyprland, m_sockets[0])) {
        if (path != m_sockets[0]) {
            paths.push_back(std::move(path));
        }
    }
    if (Connect(paths)) {
        DebugLine("active application: the compositor is back at %s", m_connected.c_str());
        // Connected again, so the watcher and timer are no longer needed.
        m_watcher.reset();
        m_retry.stop();
        return;
    }
    if (--m_retriesLeft > 0) {
        m_retry.start();
    } else {
        m_retry.stop();
    }
}

void SocketActiveAppSource::Tell(rules::ActiveApp app, bool event) {
    // Example: if a window event is told before the start answer arrives, that answer is dropped,
    // since it describes an earlier state.
    if (event) {
        m_sawEvent = true;
    } else if (m_sawEvent) {
        return;  // an answer about the start that came after a change is older than it
    }
    // own comes from the pid alone for both kinds; a pid of 0 never counts as this process.
    app.own = app.pid != 0 && app.pid == int64_t(getpid());
    if (app.program.empty()) {
        app.program = rules::ProgramOfProcess(app.pid);
    }
    if (m_sink) {
        m_sink(app);
    }
}

std::vector<rules::ActiveApp> SocketActiveAppSource::RunningApps() {
    // Works even while disconnected, on the first known candidate, since it uses a connection of
    // its own.
    const std::string path = !m_connected.empty() ? m_connected
                             : !m_sockets.empty() ? m_sockets[0]
                                                  : std::string();
    if (path.empty()) {
        return {};
    }
    if (m_kind == rules::SourceKind::I3Ipc) {
        std::string answer = Ask(
            path, rules::i3ipc::Encode(rules::i3ipc::kGetTree, ""),
            [](const std::string& got) {
                std::string copy = got;
                rules::i3ipc::Message message;
                return rules::i3ipc::TakeMessage(copy, &message) != rules::i3ipc::Take::NeedMore;
            },
            kAskTimeoutMs);
        rules::i3ipc::Message message;
        if (rules::i3ipc::TakeMessage(answer, &message) != rules::i3ipc::Take::Message ||
            message.type != rules::i3ipc::kGetTree) {
            return {};
        }
        return rules::i3ipc::WindowsInTree(message.payload);
    }
    const std::string answer = Ask(
        rules::hyprland::RequestSocketBeside(path), std::string(rules::hyprland::kClientsRequest),
        [](const std::string&) { return false; }, kAskTimeoutMs);
    return rules::hyprland::ClientsAnswer(answer);
}

void SocketActiveAppSource::OnRequestReadable() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_requestFd, chunk, sizeof chunk);
        if (n > 0) {
            // Bytes past kMaxLine are still read, to drain the socket, but are no longer kept.
            if (m_requestBuffer.size() < kMaxLine) {
                m_requestBuffer.append(chunk, size_t(n));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nothing more for now: the notifier calls again when more arrives.
            return;
        }
        break;  // the answer is whole: Hyprland closes the connection after it
    }
    // The request socket is finished: it is closed and its answer is told as a start answer, which
    // Tell drops if an event came first.
    m_requestNotifier.reset();
    ::close(m_requestFd);
    m_requestFd = -1;
    if (std::optional<rules::ActiveApp> app =
            rules::hyprland::ActiveWindowAnswer(m_requestBuffer)) {
        Tell(std::move(*app), false);
    }
    m_requestBuffer.clear();
}

void SocketActiveAppSource::OnReadable() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // The compositor closed its end (it ended, or restarted with another socket).
        if (m_kind == rules::SourceKind::I3Ipc) {
            TakeI3Messages();
        } else {
            TakeHyprlandLines();
        }
        Lost("the compositor closed its socket");
        return;
    }
    if (m_kind == rules::SourceKind::I3Ipc) {
        // Bad data means the stream cannot be parsed any further, so the connection is dropped.
        if (!TakeI3Messages()) {
            Lost("the compositor's socket does not speak the i3 IPC");
        }
    } else {
        TakeHyprlandLines();
    }
}

bool SocketActiveAppSource::TakeI3Messages() {
    namespace i3 = rules::i3ipc;
    i3::Message message;
    for (;;) {
        // Takes every whole message in the buffer; NeedMore leaves the remaining bytes for the
        // next read.
        switch (i3::TakeMessage(m_buffer, &message)) {
            case i3::Take::NeedMore:
                return true;
            case i3::Take::Bad:
                return false;
            case i3::Take::Message:
                break;
        }
        // A subscription reply without "true" records the problem but keeps the connection, so
        // tree answers still come through.
        if (message.type == i3::kSubscribe && message.payload.find("true") == std::string::npos) {
            m_problem = "the compositor refused the subscription to window events";
        } else if (message.type == i3::kGetTree) {
            if (std::optional<rules::ActiveApp> app = i3::FocusedInTree(message.payload)) {
                Tell(std::move(*app), false);
            }
        } else if (message.type == i3::kEventWindow) {
            if (std::optional<rules::ActiveApp> app = i3::FocusedApp(message.payload)) {
                Tell(std::move(*app), true);
            }
        }
    }
}

void SocketActiveAppSource::TakeHyprlandLines() {
    size_t end = 0;
    // Whole lines are taken from the front; an unfinished last line waits in m_buffer for the next
    // read.
    while ((end = m_buffer.find('\n')) != std::string::npos) {
        const std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (std::optional<rules::ActiveApp> app = rules::hyprland::ActiveWindowLine(line)) {
            Tell(std::move(*app), true);
        }
    }
    // A partial line beyond kMaxLine is dropped, so a peer that never sends a newline cannot grow
    // the buffer without end.
    if (m_buffer.size() > kMaxLine) {
        m_buffer.clear();
    }
}

}  // namespace q840::activeapp
