#pragma once

// Writes to a hidraw node in a process of their own, so that the caller can give up on one.
//
// hidraw's poll() always reports a node writable, and write() does not honour O_NONBLOCK: it
// sends the report to the device (the interrupt OUT endpoint, or SET_REPORT on the control pipe
// when there is none) and sleeps, not interruptibly, until the device takes it, the USB core's
// 5 s time-out passes or the device goes away. A caller that must keep its own time-out (or be
// cancelled) therefore cannot make the system call itself. The writer makes it; the caller waits
// on `DoneFd()` with its time-out and cancel signal and may leave the write behind.
//
// The system call runs in a small process of its own, not on a thread: a thread asleep in the
// kernel holds the whole process until its write ends, so a q840ctl whose write was left behind
// would still end only when the kernel gives up, up to 5 s later. The process is detached (no
// one waits for it), keeps the node's descriptor and nothing else of ours, sends each report it
// is handed and answers with the result, and ends when its last write returned and the writer
// is gone (or the program ended). Closing the connection while a write is in the kernel is safe.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace q840::hid {

// The system call; tests stand in for the kernel with one that blocks. It runs in the writer's
// process: only system calls, no locks or memory of the caller.
using HidrawWriteCall = ssize_t (*)(int fd, const void* data, size_t length);

class CHidrawWriter {
public:
    // Starts the process. `fd` stays the caller's; the process gets a copy of it.
    CHidrawWriter(int fd, HidrawWriteCall call);
    ~CHidrawWriter();
    CHidrawWriter(const CHidrawWriter&) = delete;
    CHidrawWriter& operator=(const CHidrawWriter&) = delete;

    bool Valid() const;
    // Readable when a write handed over has ended (its result waits in Collect()); hangs up
    // when the writer's process is gone.
    int DoneFd() const;
    // True from Start() until Collect().
    bool Busy() const;
    // Hands one report (at most kMaxReport bytes) to the process. Only when !Busy().
    bool Start(const uint8_t* data, size_t length);
    // After DoneFd() became readable: the system call's result and errno; the writer is idle.
    ssize_t Collect(int* error);

    // hidraw's largest report, its ID byte included.
    static constexpr size_t kMaxReport = 4097;

private:
    bool Spawn();

    int m_fd = -1;  // the caller's, copied into the process
    HidrawWriteCall m_call = nullptr;
    int m_socket = -1;  // our end of the pair; the process holds the other
    bool m_spawned = false;
    bool m_busy = false;
};

}  // namespace q840::hid
