// A qvsetup run in a process of its own, for the wizard's tests; its
// standard error is read while it runs.
#pragma once
#include "qvtest/wizard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace wiztest {

// A qvsetup run in a process of its own; its standard error is read while
// it runs.
struct SetupRun {
    pid_t pid = -1;
    int err = -1, out = -1;
    std::string errText, outText;

    explicit SetupRun(const std::vector<std::string>& args) {
        int e[2], o[2];
        if (::pipe2(e, O_CLOEXEC) != 0 || ::pipe2(o, O_CLOEXEC) != 0) return;
        const std::string program = (fs::path(QV_BIN_DIR).parent_path() / "tools" / "qvsetup").string();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(e[1], 2);
            ::dup2(o[1], 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(e[1]);
        ::close(o[1]);
        err = e[0];
        out = o[0];
    }
    ~SetupRun() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (err >= 0) ::close(err);
        if (out >= 0) ::close(out);
    }
    static void drain(int fd, std::string& into) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) into.append(buf, size_t(n));
    }
    // Reads standard error until it holds text or the time is up.
    bool saysWithin(const std::string& text, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (errText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{err, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(err, buf, sizeof buf);
            if (n <= 0) return false;
            errText.append(buf, size_t(n));
        }
        return true;
    }
    bool running() { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits up to limit for the run to end: its exit status (its output
    // read), or -2 when it still runs.
    int endsWithin(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                drain(out, outText);
                drain(err, errText);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= until) return -2;
            ::usleep(20000);
        }
    }
    int finish() {
        drain(out, outText);
        drain(err, errText);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace wiztest
