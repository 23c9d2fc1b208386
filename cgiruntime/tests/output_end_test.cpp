// The end of a program's output, as the web server meets it: the server
// reads standard output and standard error to their end and then cleans
// the process up at once (without waiting); a process that has not ended
// by then is sent SIGTERM and waited for, about 47 ms with Apache's
// mod_cgi. The probe takes long to end after its handles close; the
// library's programs must still be found ended.
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Ended {
    std::string out;
    bool endedAtEof = false;
    int status = 0;
};

// Runs the probe with pipes for its three handles, reads both outputs to
// their end, then asks once, without waiting, whether it has ended.
Ended runAsServer(const std::string& mapFile, int maps) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        const std::string file = "QV_EXIT_PROBE_FILE=" + mapFile;
        const std::string count = "QV_EXIT_PROBE_MAPS=" + std::to_string(maps);
        char* const argv[] = {const_cast<char*>(QV_EXIT_PROBE), nullptr};
        char* const env[] = {const_cast<char*>("REQUEST_METHOD=GET"), const_cast<char*>(file.c_str()),
                             const_cast<char*>(count.c_str()), nullptr};
        ::execve(QV_EXIT_PROBE, argv, env);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(in[1]);  // no request body
    ::close(out[1]);
    ::close(err[1]);
    Ended r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, 10000) <= 0) break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0) {
                if (p.fd == out[0]) r.out.append(buf, size_t(n));
            } else {
                ::close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    r.endedAtEof = ::waitpid(pid, &r.status, WNOHANG) == pid;
    if (!r.endedAtEof) ::waitpid(pid, &r.status, 0);
    return r;
}

TEST(OutputEnd, TheProcessHasEndedWhenItsOutputEnds) {
    const qvtest::TempDir folder("qv-exit-probe");
    const std::filesystem::path file = folder.path("probe");
    std::ofstream(file) << std::string(4096, 'x');
    // Several runs, one of them without the slow end.
    for (const int maps : {0, 3000, 3000, 3000}) {
        const Ended r = runAsServer(file.string(), maps);
        EXPECT_NE(r.out.find("probe done"), std::string::npos) << r.out;
        EXPECT_TRUE(r.endedAtEof) << "the output ended before the process (" << maps << " maps)";
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    }
}

} // namespace
