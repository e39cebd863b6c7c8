#include "core/hid/HidrawWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace q840::hid {

namespace {

// What the process answers for one write.
struct WriteResult {
    ssize_t result;
    int error;
};

// Closes every descriptor from `from` to `to` (both included).
void CloseRange(int from, int to) {
    if (from > to) {
        return;
    }
    if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) {
        return;
    }
    for (int fd = from; fd <= to; ++fd) {
        ::close(fd);
    }
}

// The writer's process, from just after the fork. Another thread of the program may have held a
// lock (the heap's, a logger's) at the fork, so only system calls run here: nothing that
// allocates, locks or throws, and the end is _exit.
[[noreturn]] void RunWriterProcess(int fd, int socket, HidrawWriteCall call) {
    // The program's own signal handlers (and what they write to) are not ours.
    for (int s = 1; s < NSIG; ++s) {
        ::signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the program's stays open here: no lock file, no pipe a caller reads to the end
    // (q840ctl's output), no other device.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && fd > 2 && socket > 2) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    struct rlimit limit {};
    int last = 65535;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        last = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1;
    }
    const int low = std::min(fd, socket);
    const int high = std::max(fd, socket);
    CloseRange(3, low - 1);
    CloseRange(low + 1, high - 1);
    CloseRange(high + 1, last);

    uint8_t report[CHidrawWriter::kMaxReport];
    for (;;) {
        const ssize_t n = ::recv(socket, report, sizeof report, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::_exit(0);  // the writer is gone
        }
        WriteResult answer{};
        answer.result = call(fd, report, static_cast<size_t>(n));
        answer.error = answer.result < 0 ? errno : 0;
        if (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) {
            ::_exit(0);
        }
    }
}

}  // namespace

CHidrawWriter::CHidrawWriter(int fd, HidrawWriteCall call) : m_fd(fd), m_call(call) {
    // Started now, not at the first write: that write's time-out is the device's alone.
    if (m_fd >= 0 && m_call != nullptr) {
        Spawn();
    }
}

CHidrawWriter::~CHidrawWriter() {
    // The process sees the end of the pair once its write returned, and ends.
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool CHidrawWriter::Valid() const {
    return m_fd >= 0 && m_call != nullptr && (!m_spawned || m_socket >= 0);
}

int CHidrawWriter::DoneFd() const {
    return m_socket;
}

bool CHidrawWriter::Busy() const {
    return m_busy;
}

bool CHidrawWriter::Spawn() {
    m_spawned = true;
    int pair[2];
    // One message is one report; our end never blocks the caller.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    // Twice forked: the process belongs to nobody here, so no one has to wait for it, and the
    // program (or q840ctl) ends without waiting for a write the kernel holds.
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            RunWriterProcess(m_fd, pair[1], m_call);
        }
        ::_exit(writer < 0 ? 1 : 0);
    }
    ::close(pair[1]);
    if (middle < 0) {
        ::close(pair[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(pair[0]);
        return false;
    }
    const int flags = ::fcntl(pair[0], F_GETFL);
    ::fcntl(pair[0], F_SETFL, flags | O_NONBLOCK);
    m_socket = pair[0];
    return true;
}

bool CHidrawWriter::Start(const uint8_t* data, size_t length) {
    if (m_busy || !Valid() || length == 0 || length > kMaxReport) {
        return false;
    }
    if (!m_spawned && !Spawn()) {
        return false;
    }
    // The process takes one report at a time, so there is always room for this one.
    if (::send(m_socket, data, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
        return false;
    }
    m_busy = true;
    return true;
}

ssize_t CHidrawWriter::Collect(int* error) {
    WriteResult answer{-1, EIO};  // the process went away without answering
    ssize_t n = 0;
    do {
        n = ::recv(m_socket, &answer, sizeof answer, 0);
    } while (n < 0 && errno == EINTR);
    if (n != sizeof answer) {
        answer = WriteResult{-1, EIO};
    }
    m_busy = false;
    if (error) {
        *error = answer.error;
    }
    return answer.result;
}

}  // namespace q840::hid
