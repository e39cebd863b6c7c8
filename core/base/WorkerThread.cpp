/*
 * Runs a body on a thread that shares a State with its owner: the stop event the body waits on,
 * and a finished event the thread sets once the body returns. Start makes a new State each time,
 * so a thread detached earlier keeps its own. Stop sets the stop event, waits on finished, then
 * joins or detaches the thread.
 */
#include "core/base/WorkerThread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace q840 {

WorkerThread::~WorkerThread() {
    // Gives the body one second to return; after that the thread is detached.
    Stop(1000);
}

bool WorkerThread::Start(Body body, const char* name) {
    if (m_thread.joinable()) {
        return false;
    }
    m_state = std::make_shared<State>();
    std::shared_ptr<State> state = m_state;
    // The kernel keeps 15 characters of a thread's name.
    std::string threadName = name != nullptr ? std::string(name).substr(0, 15) : std::string();
    m_thread = std::thread([state, body = std::move(body), threadName] {
        if (!threadName.empty()) {
            pthread_setname_np(pthread_self(), threadName.c_str());
        }
        body(state->stop);
        state->finished.Set();
    });
    return true;
}

bool WorkerThread::Stop(int timeoutMs) {
    return Stop(timeoutMs, nullptr);
}

bool WorkerThread::Stop(int timeoutMs, const std::function<void()>& nudge) {
    if (!m_thread.joinable()) {
        return true;
    }
    m_state->stop.Set();
    bool ended = false;
    if (!nudge) {
        ended = m_state->finished.Wait(timeoutMs);
    } else {
        // A nudge can arrive just before the body starts to wait; repeating it covers that.
        constexpr int kNudgePeriodMs = 20;
        const bool forever = timeoutMs < 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            nudge();
            const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count();
            // Each wait lasts at most 20 ms and never passes the deadline: with 45 ms left, the
            // waits are 20, 20 and then 5.
            const int wait =
                forever ? kNudgePeriodMs : int(std::clamp<int64_t>(left, 0, kNudgePeriodMs));
            if (m_state->finished.Wait(wait)) {
                ended = true;
                break;
            }
            if (!forever && std::chrono::steady_clock::now() >= deadline) {
                break;
            }
        }
    }
    if (ended) {
        m_thread.join();
        return true;
    }
    m_thread.detach();
    return false;
}

bool WorkerThread::IsRunning() const {
    return m_thread.joinable() && !m_state->finished.IsSet();
}

}  // namespace q840
