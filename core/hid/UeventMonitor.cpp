#include "core/hid/UeventMonitor.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/base/DebugLine.h"

namespace q840::hid {

namespace {

constexpr unsigned kKernelGroup = 1;
constexpr unsigned kUdevGroup = 2;
// A uevent message carries at most a few kilobytes of properties.
constexpr size_t kMessageBuffer = 8192;
constexpr int kSocketBuffer = 1 << 20;
// The fixed scan period, for a socket that failed.
constexpr int kBrokenPauseMs = 100;

}  // namespace

bool IsHidrawUevent(const uint8_t* data, size_t size) {
    static constexpr char kProperty[] = "SUBSYSTEM=hidraw";
    constexpr size_t kLength = sizeof kProperty - 1;
    // Properties are NUL-terminated strings; a property must start right after a NUL (or at
    // the start), so "XSUBSYSTEM=hidraw" or "SUBSYSTEM=hidraw2" do not count.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (i - start == kLength && std::memcmp(data + start, kProperty, kLength) == 0) {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

std::unique_ptr<CUeventMonitor> CUeventMonitor::FromSocket(int socketFd) {
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(socketFd);
        return nullptr;
    }
    return std::unique_ptr<CUeventMonitor>(new CUeventMonitor(socketFd, wake));
}

std::unique_ptr<CUeventMonitor> CUeventMonitor::OpenNetlink() {
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        DebugLine("device scan: no uevent socket (%s)", std::strerror(errno));
        return nullptr;
    }
    // A burst (a hub with many devices) must not overrun the queue; if it does, the scan looks
    // at everything anyway.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelGroup | kUdevGroup;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        DebugLine("device scan: uevent socket not bound (%s)", std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return FromSocket(fd);
}

CUeventMonitor::~CUeventMonitor() {
    ::close(m_socket);
    ::close(m_wake);
}

bool CUeventMonitor::DrainSocket() {
    bool change = false;
    uint8_t buffer[kMessageBuffer];
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // ENOBUFS: messages were lost; one of them may have been a node coming or going.
            return change || errno == ENOBUFS;
        }
        if (n == 0) {
            return change;
        }
        change = change || IsHidrawUevent(buffer, size_t(n));
    }
}

bool CUeventMonitor::Wait(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_socket, POLLIN, 0}};
        int left = -1;
        if (timeoutMs >= 0) {
            const auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            left = rest.count() > 0 ? int(rest.count()) : 0;
        }
        if (m_broken) {
            left = left < 0 ? kBrokenPauseMs : std::min(left, kBrokenPauseMs);
        }
        const int r = ::poll(fds, m_broken ? 1 : 2, left);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            // Time is up (or poll failed: the caller looks again later).
            return m_broken;
        }
        if (fds[0].revents != 0) {
            uint64_t count = 0;
            (void)::read(m_wake, &count, sizeof count);
            return false;
        }
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // A socket that broke cannot say what comes: from now on every wait is a pause of
            // the fixed scan period, after which the caller looks at the bus.
            DebugLine("device scan: the uevent socket failed; scanning on a fixed period");
            m_broken = true;
            return true;
        }
        if (DrainSocket()) {
            return true;
        }
    }
}

void CUeventMonitor::Interrupt() {
    const uint64_t one = 1;
    (void)::write(m_wake, &one, sizeof one);
}

}  // namespace q840::hid
