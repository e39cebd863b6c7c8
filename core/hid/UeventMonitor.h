#pragma once

// Hot-plug events of hidraw nodes on Linux, from the kernel's uevent netlink socket: the device
// scan sleeps until a node comes or goes instead of enumerating and reopening every node on a
// fixed period.
//
// The socket joins both multicast groups: the kernel's own events (1), sent as the node appears,
// and udev's (2), sent once udev has run its rules, so once the node has the permissions our
// udev rule gives it. Either kind wakes the scan; a node still out of reach at the kernel's
// event is opened at udev's. Messages are only read as a cue to look at the bus again, never
// trusted for what they say: a message that is not about hidraw is dropped, and a lost one
// (the socket's queue overran) counts as a change.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/hid/HidBackend.h"

namespace q840::hid {

// Whether one uevent message (the kernel's "ACTION@DEVPATH\0KEY=VALUE\0..." or udev's
// "libudev\0" header followed by KEY=VALUE\0 pairs) is about a hidraw node: it carries the
// property SUBSYSTEM=hidraw.
bool IsHidrawUevent(const uint8_t* data, size_t size);

class CUeventMonitor : public IHidChangeMonitor {
public:
    // Takes `socketFd`, a datagram socket that delivers uevent messages (the netlink socket, or a
    // socket pair in tests). Null when no eventfd can be made.
    static std::unique_ptr<CUeventMonitor> FromSocket(int socketFd);
    // The kernel's uevent socket; null where there is none (not Linux, a sandbox without
    // netlink): the scan then looks at the bus on a fixed period.
    static std::unique_ptr<CUeventMonitor> OpenNetlink();

    ~CUeventMonitor() override;
    CUeventMonitor(const CUeventMonitor&) = delete;
    CUeventMonitor& operator=(const CUeventMonitor&) = delete;

    bool Wait(int timeoutMs) override;
    void Interrupt() override;

private:
    CUeventMonitor(int socketFd, int wakeFd) : m_socket(socketFd), m_wake(wakeFd) {}
    // Reads every message queued on the socket; true when one was about hidraw or some were lost.
    bool DrainSocket();

    int m_socket = -1;
    int m_wake = -1;  // eventfd: Interrupt() writes it
    bool m_broken = false;
};

}  // namespace q840::hid
