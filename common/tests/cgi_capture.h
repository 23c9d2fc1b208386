// Test helper: runs a piece of a CGI program in a child process, as the web
// server would run the program, with the given CGI variables, and gives back
// what the program wrote to standard output (split into the header and the
// body lines) and a side text that the piece returns (results, log lines).
#pragma once

#include "wtslob.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct CgiRun {
    std::string out;                 // standard output as written
    std::string header;              // up to the blank line
    std::vector<std::string> lines;  // the body, split at CR LF
    std::string side;                // what the piece returned
    bool exitedOk = false;
};

inline std::string readAllFd(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    return s;
}

inline CgiRun runCgi(const std::map<std::string, std::string>& env, const std::function<std::string()>& piece) {
    int outPipe[2], sidePipe[2];
    if (pipe(outPipe) != 0 || pipe(sidePipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(outPipe[0]);
        close(sidePipe[0]);
        dup2(outPipe[1], 1);
        close(outPipe[1]);
        for (const char* v : {"REQUEST_METHOD", "QUERY_STRING", "CONTENT_LENGTH", "CONTENT_TYPE", "REMOTE_ADDR",
                              "SERVER_ADDR", "LOCAL_ADDR"})
            unsetenv(v);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (!env.count("REQUEST_METHOD")) setenv("REQUEST_METHOD", "GET", 1);
        // As a program's Main begins: GET and POST accepted.
        wts::setRequestMethod(std::string("1"), std::nullopt);
        std::string side;
        try {
            side = piece();
        } catch (...) {
            side = "exception";
        }
        size_t done = 0;
        while (done < side.size()) {
            const ssize_t w = write(sidePipe[1], side.data() + done, side.size() - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        close(sidePipe[1]);
        wts::flushBuffer();
        std::exit(0);
    }
    close(outPipe[1]);
    close(sidePipe[1]);
    CgiRun r;
    r.out = readAllFd(outPipe[0]);
    close(outPipe[0]);
    r.side = readAllFd(sidePipe[0]);
    close(sidePipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const size_t end = r.out.find("\r\n\r\n");
    if (end != std::string::npos) {
        r.header = r.out.substr(0, end + 2);
        std::string body = r.out.substr(end + 4);
        size_t pos = 0;
        while (pos < body.size()) {
            const size_t nl = body.find("\r\n", pos);
            if (nl == std::string::npos) {
                r.lines.push_back(body.substr(pos));
                break;
            }
            r.lines.push_back(body.substr(pos, nl - pos));
            pos = nl + 2;
        }
    } else {
        r.header = r.out;
    }
    return r;
}
