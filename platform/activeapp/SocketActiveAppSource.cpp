#include "platform/activeapp/SocketActiveAppSource.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/DebugLine.h"
#include "core/rules/WindowEvents.h"

namespace q840::activeapp {

namespace {

// A connected stream socket, or -1.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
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
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Hyprland's lines are short; a line longer than this is no event of its.
constexpr size_t kMaxLine = 64 * 1024;

}  // namespace

SocketActiveAppSource::SocketActiveAppSource(rules::SourceKind kind,
                                             std::vector<std::string> sockets)
    : m_kind(kind), m_sockets(std::move(sockets)) {}

SocketActiveAppSource::~SocketActiveAppSource() {
    Stop();
}

bool SocketActiveAppSource::Start(Sink sink) {
    Stop();
    m_sink = std::move(sink);
    for (const std::string& path : m_sockets) {
        m_fd = ConnectTo(path);
        if (m_fd >= 0) {
            break;
        }
    }
    if (m_fd < 0) {
        m_problem = "the compositor's socket " +
                    (m_sockets.empty() ? std::string() : m_sockets[0]) + " takes no connection";
        return false;
    }
    if (m_kind == rules::SourceKind::I3Ipc &&
        !WriteAll(m_fd, rules::i3ipc::Encode(rules::i3ipc::kSubscribe, R"(["window"])"))) {
        Stop();
        m_problem = "the compositor refused the subscription to window events";
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this,
            &SocketActiveAppSource::OnReadable);
    m_problem.clear();
    return true;
}

void SocketActiveAppSource::Stop() {
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
}

void SocketActiveAppSource::Lost(const std::string& why) {
    m_problem = why;
    DebugLine("active application: %s", why.c_str());
    Stop();
}

void SocketActiveAppSource::Tell(rules::ActiveApp app) {
    app.own = app.pid != 0 && app.pid == int64_t(getpid());
    if (m_sink) {
        m_sink(app);
    }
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
        switch (i3::TakeMessage(m_buffer, &message)) {
            case i3::Take::NeedMore:
                return true;
            case i3::Take::Bad:
                return false;
            case i3::Take::Message:
                break;
        }
        if (message.type == i3::kSubscribe && message.payload.find("true") == std::string::npos) {
            m_problem = "the compositor refused the subscription to window events";
        } else if (message.type == i3::kEventWindow) {
            if (std::optional<rules::ActiveApp> app = i3::FocusedApp(message.payload)) {
                Tell(std::move(*app));
            }
        }
    }
}

void SocketActiveAppSource::TakeHyprlandLines() {
    size_t end = 0;
    while ((end = m_buffer.find('\n')) != std::string::npos) {
        const std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (std::optional<rules::ActiveApp> app = rules::hyprland::ActiveWindowLine(line)) {
            Tell(std::move(*app));
        }
    }
    if (m_buffer.size() > kMaxLine) {
        m_buffer.clear();
    }
}

}  // namespace q840::activeapp
