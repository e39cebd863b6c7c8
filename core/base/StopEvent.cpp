/*
 * One mutex guards the set flag, the auto-reset wake flag and the waker map, and one condition
 * variable serves every wait. Set and Wake notify all waiters, and each wait's predicate decides
 * whether that wait ends.
 */
#include "core/base/StopEvent.h"

#include <vector>

namespace q840 {

void StopEvent::Set() {
    // The wakers are copied under the lock so that they can run after it is released, even if one
    // is added or removed meanwhile.
    std::vector<std::function<void()>> wakers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
        for (const auto& [key, waker] : m_wakers) {
            wakers.push_back(waker);
        }
    }
    m_cv.notify_all();
    // Outside the lock: a waker may take locks of its own.
    for (const auto& waker : wakers) {
        waker();
    }
}

void StopEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool StopEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

bool StopEvent::Wait(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeoutMs < 0) {
        m_cv.wait(lock, [this] { return m_set; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
}

bool StopEvent::WaitUntil(Clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_until(lock, deadline, [this] { return m_set; });
}

void StopEvent::Wake() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
}

StopEvent::WaitResult StopEvent::WaitForWork(Clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [this] { return m_set || m_woken; };
    // A max() deadline is waited without a limit rather than passed to wait_until.
    if (deadline == Clock::time_point::max()) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_until(lock, deadline, ready)) {
        return WaitResult::TimedOut;
    }
    // Checked first, so a stop wins, and a pending wake stays set for a later wait.
    if (m_set) {
        return WaitResult::Stopped;
    }
    m_woken = false;
    return WaitResult::Woken;
}

int StopEvent::AddWaker(std::function<void()> waker) const {
    bool set = false;
    int key = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        key = m_nextWaker++;
        m_wakers[key] = waker;
        set = m_set;
    }
    // Runs outside the lock, as in Set, when the event was already set.
    if (set) {
        waker();
    }
    return key;
}

void StopEvent::RemoveWaker(int key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakers.erase(key);
}

}  // namespace q840
