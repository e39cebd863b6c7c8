#pragma once

// A FIFO nobody writes to, for tests of readers that must not open one: should a reader block in
// its open() all the same, the watch lets it go after 3 s (a writer that opens and closes again:
// the reader sees an empty file) and the test fails instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace q840::test {

class FifoWatch {
public:
    explicit FifoWatch(std::string path) : m_path(std::move(path)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!m_done.load() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Opening the writing end without waiting succeeds only while a reader waits.
            while (!m_done.load()) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_waitedOn.store(true);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoWatch() {
        m_done.store(true);
        m_thread.join();
    }
    bool Made() const { return m_made; }
    // Whether anyone was found waiting in its open().
    bool WaitedOn() const { return m_waitedOn.load(); }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_waitedOn{false};
    std::thread m_thread;
};

}  // namespace q840::test
