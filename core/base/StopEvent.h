#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace q840 {

// A manual-reset event: once set it stays set (every waiter wakes) until Reset.
// Worker threads wait on one to learn that they should stop.
//
// A worker that sleeps until it has work waits with WaitForWork, which Wake() ends early without
// stopping the thread. A worker that sleeps somewhere else (poll() on a file descriptor) adds a
// waker: Set() runs it, so the stop reaches that wait too.
class StopEvent {
public:
    using Clock = std::chrono::steady_clock;
    enum class WaitResult { Stopped, Woken, TimedOut };

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set or until the time-out passes; true when set. A negative time-out waits
    // forever.
    bool Wait(int timeoutMs) const;
    // Waits until set or until the deadline; true when set.
    bool WaitUntil(Clock::time_point deadline) const;

    // Ends one WaitForWork early. Auto-reset: a wake given while nobody waits is kept for the
    // next wait, so work handed over just before the worker sleeps is not missed.
    void Wake() const;
    // Waits until set, woken or the deadline (Clock::time_point::max(): no deadline). A stop
    // wins over a wake given at the same time.
    WaitResult WaitForWork(Clock::time_point deadline = Clock::time_point::max()) const;

    // Runs `waker` on every Set() until removed (at once when already set). Returns its key. A
    // Set() racing RemoveWaker may still run it once after, so it holds what it touches by a
    // shared pointer.
    int AddWaker(std::function<void()> waker) const;
    void RemoveWaker(int key) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_set = false;
    mutable bool m_woken = false;
    mutable int m_nextWaker = 0;
    mutable std::map<int, std::function<void()>> m_wakers;
};

}  // namespace q840
