#pragma once

// A program the test starts (a bus daemon, an audio server, the recorder), with its output in a
// file, ended when the object goes. No Qt, so the core's tests use it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace q840::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv` with this process's environment plus `extraEnv` ("NAME=value"), its stdout
    // and stderr going to `logFile`. False when it could not be started.
    bool Start(const std::vector<std::string>& argv, const std::string& logFile,
               const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool overridden = false;
            for (const std::string& x : extraEnv) {
                overridden = overridden || x.compare(0, name.size() + 1, name + "=") == 0;
            }
            if (!overridden) {
                env.push_back(entry);
            }
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        m_log = logFile;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
        }
        return m_pid > 0;
    }

    pid_t Pid() const { return m_pid; }

    // Whether it has ended; *status then holds its exit code (or 128 + signal).
    bool HasEnded(int* status = nullptr) {
        if (m_pid <= 0) {
            if (status) {
                *status = m_status;
            }
            return true;
        }
        int raw = 0;
        if (waitpid(m_pid, &raw, WNOHANG) == m_pid) {
            m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            m_pid = -1;
        }
        if (m_pid <= 0 && status) {
            *status = m_status;
        }
        return m_pid <= 0;
    }

    // Waits for it to end by itself; false when it is still running after `ms`.
    bool WaitForEnd(int ms, int* status = nullptr) {
        return WaitUntil([&] { return HasEnded(status); }, ms);
    }

    void Stop() {
        if (HasEnded()) {
            return;
        }
        kill(m_pid, SIGTERM);
        if (!WaitForEnd(3000)) {
            kill(m_pid, SIGKILL);
            WaitForEnd(3000);
        }
    }

    std::string Output() const {
        std::ifstream in(m_log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Polls `condition` every few milliseconds until it holds or `ms` passed.
    static bool WaitUntil(const std::function<bool()>& condition, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
    std::string m_log;
};

}  // namespace q840::test
