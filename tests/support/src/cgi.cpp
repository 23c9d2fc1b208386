/*
 * Runs CGI programs, and pieces of test code in forked copies of the test process, as child
 * processes and turns what they print into a Response. runCgi builds the child's environment from
 * the request, the drive table and a few variables of the test's own, then forks and points the
 * child's standard streams at pipes. pump then writes the body in and reads output and errors
 * until both output pipes close. After that the child is reaped, its time and memory are recorded,
 * and parseOutput splits the headers from the body. runPiece takes the same path, with the piece's
 * returned text arriving on a side pipe where errors would be. The other helpers build query
 * strings and form or multipart bodies, and check the line endings of text output.
 */
#include "qvtest/cgi.h"

#include "platform/drives.h"
#include "wtslob.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace qvtest {

namespace {

// Copied from the test's own environment into the child's, unless the request sets them itself.
const char* const kPassedOn[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"};

// The pieces between the separators; none after a final separator.
std::vector<std::string> split(const std::string& text, std::string_view separator) {
    // Adjacent separators give an empty piece: "a\n\nb" split on "\n" gives {"a", "", "b"},
    // "a\nb\n" gives {"a", "b"}, and empty text gives none.
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = text.find(separator, pos);
        out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) break;
        pos = at + separator.size();
    }
    return out;
}

// Moves the bytes between the child's pipes: writes the body, reads output
// and errors, until both output pipes close. bodyDone receives the moment
// the body's last byte was written.
void pump(int in, int out, int err, const std::string& body, std::string& outBytes, std::string& errBytes,
          pid_t pid = -1, long killAfterUs = -1, const std::function<void(std::string_view)>& onOutput = {},
          long killAfterBodyUs = -1, std::chrono::steady_clock::time_point* bodyDone = nullptr) {
    using SteadyClock = std::chrono::steady_clock;
    auto killAt = SteadyClock::now() + std::chrono::microseconds(killAfterUs);
    // Here killed true means no kill is pending, not that one was sent: with no kill after the
    // start asked, killAt is never used.
    bool killed = killAfterUs < 0;
    size_t written = 0;
    // Once the whole body is in, the kill that counts from its end is due.
    const auto bodyIn = [&] {
        const auto now = SteadyClock::now();
        if (bodyDone) *bodyDone = now;
        // The kill counted from the body's end is armed only when no kill counted from the start
        // is still pending.
        if (killAfterBodyUs >= 0 && killed) {
            killAt = now + std::chrono::microseconds(killAfterBodyUs);
            killed = false;
        }
    };
    // An empty body closes standard input at once, so the program sees end of input, and the body
    // counts as done from that moment.
    if (in >= 0 && body.empty()) {
        ::close(in);
        in = -1;
        bodyIn();
    }
    char buf[65536];
    while (out >= 0 || err >= 0) {
        pollfd fds[3];
        int n = 0;
        int inAt = -1, outAt = -1, errAt = -1;
        // Only open pipes are polled; inAt, outAt and errAt hold each pipe's slot in fds, or -1
        // once it is closed.
        if (in >= 0) { inAt = n; fds[n++] = {in, POLLOUT, 0}; }
        if (out >= 0) { outAt = n; fds[n++] = {out, POLLIN, 0}; }
        if (err >= 0) { errAt = n; fds[n++] = {err, POLLIN, 0}; }
        int timeoutMs = -1;
        if (!killed) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(killAt - SteadyClock::now());
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);  // not reaped yet: still the program's
                killed = true;
                continue;
            }
            // The wait is rounded up to whole milliseconds so poll never wakes before the
            // deadline: 1500 us left gives 2 ms.
            timeoutMs = int((left.count() + 999) / 1000);
        }
        const int ready = ::poll(fds, nfds_t(n), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A timeout only brings the loop back to the deadline check above.
        if (ready == 0) continue;
        if (inAt >= 0 && fds[inAt].revents) {
            const ssize_t w = ::write(in, body.data() + written, body.size() - written);
            if (w > 0) written += size_t(w);
            if (w <= 0 || written == body.size()) {
                ::close(in);  // a program that stops reading early closes its end
                in = -1;
                // A body cut short by a failed write never sets bodyDone and never arms the kill
                // counted from the body's end.
                if (written == body.size()) bodyIn();
            }
        }
        // Output and errors are read the same way, at most one read of up to 64 KiB each per round
        // of poll.
        for (auto [at, fd, into] : {std::tuple{outAt, &out, &outBytes}, std::tuple{errAt, &err, &errBytes}}) {
            if (at < 0 || !fds[at].revents) continue;
            const ssize_t r = ::read(*fd, buf, sizeof buf);
            // With onOutput, standard output goes to the callback and never into outBytes; errors
            // are always kept.
            if (r > 0 && onOutput && into == &outBytes) {
                onOutput(std::string_view(buf, size_t(r)));
            } else if (r > 0) {
                into->append(buf, size_t(r));
            } else if (r == 0 || errno != EINTR) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
    // Standard input can still be open when both outputs close before the whole body was written.
    if (in >= 0) ::close(in);
}

} // namespace

// A minimal CGI/1.1 environment with a fixed PATH; the request carries no body.
Request Request::method(const std::string& method, const std::string& query, const std::string& client) {
    Request r;
    r.env = {{"GATEWAY_INTERFACE", "CGI/1.1"}, {"SERVER_PROTOCOL", "HTTP/1.1"}, {"REQUEST_METHOD", method},
             {"QUERY_STRING", query},          {"REMOTE_ADDR", client},          {"SERVER_ADDR", "127.0.0.1"},
             {"SERVER_NAME", "localhost"},     {"PATH", "/usr/bin:/bin"}};
    return r;
}

Request Request::get(const std::string& query, const std::string& client) { return method("GET", query, client); }

Request Request::post(const std::string& body, const std::string& contentType, const std::string& client) {
    Request r = method("POST", "", client);
    r.env["CONTENT_TYPE"] = contentType;
    // The length counts the body's bytes.
    r.env["CONTENT_LENGTH"] = std::to_string(body.size());
    r.body = body;
    return r;
}

// A missing header gives "", the same as a header with an empty value.
std::string Response::field(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

// Overlapping matches count, since each search restarts one past the last match: "aa" in "aaa"
// gives 2.
int Response::count(std::string_view text) const {
    int n = 0;
    for (size_t at = raw.find(text); at != std::string::npos; at = raw.find(text, at + 1)) ++n;
    return n;
}

std::vector<std::string> Response::errLines() const { return split(err, "\n"); }

void parseOutput(Response& r) {
    // CGI allows LF or CR LF after header lines (a binary answer's headers
    // may end in LF alone).
    size_t end = std::string::npos, skip = 0;
    // The header ends at the first blank line; end keeps that line's first line feed. For "A:
    // 1\n\nbody", i=4 gives end=5, skip=2, header "A: 1\n" and body from 5-1+2=6, "body". For "A:
    // 1\r\n\r\nbody", i=5 gives end=6, skip=3 and body from 8.
    for (size_t i = 0; i + 1 < r.raw.size(); ++i) {
        if (r.raw.compare(i, 2, "\n\n") == 0) { end = i + 1; skip = 2; break; }
        if (r.raw.compare(i, 3, "\n\r\n") == 0) { end = i + 1; skip = 3; break; }
    }
    if (end != std::string::npos) {
        r.header = r.raw.substr(0, end);
        r.body = r.raw.substr(end - 1 + skip);
    } else {
        // With no blank line, all the output counts as header and the body is empty.
        r.header = r.raw;
        r.body.clear();
    }
    r.lines = split(r.body, "\r\n");
    r.headers.clear();
    r.status.clear();
    for (size_t pos = 0; pos < r.header.size();) {
        size_t nl = r.header.find('\n', pos);
        std::string line = r.header.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only "name: value" lines, colon then space, become headers; a repeated name keeps its
        // last value.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
            if (name == "Status") r.status = value;
            r.headers[name] = value;
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
}

Response runCgi(const std::filesystem::path& program, const Request& request) {
    std::map<std::string, std::string> env = request.env;
    // The program sees the files as this process does.
    if (!env.count("QUORVEL_DRIVES")) {
        const auto& table = platform::driveTable();
        // Left out when the table is just C on "/"; otherwise it is passed as "C=/tmp/c;D=/tmp/d",
        // the form Drives writes.
        if (!(table.size() == 1 && table[0].letter == 'C' && table[0].root == "/")) {
            std::string drives;
            for (const auto& d : table) drives += (drives.empty() ? "" : ";") + std::string(1, d.letter) + "=" + d.root;
            env["QUORVEL_DRIVES"] = drives;
        }
    }
    for (const char* name : kPassedOn)
        if (const char* v = std::getenv(name); v && !env.count(name)) env[name] = v;
    // envText and argText own the strings that envp and argv point into, and all are built before
    // the fork.
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // By default the program runs in its own folder.
    const std::string workDir = request.workDir.empty() ? program.parent_path().string() : request.workDir;

    int in[2], out[2], err[2];
    // The pipes close on exec; dup2 onto 0, 1 and 2 clears that flag, so only those three ends
    // reach the program.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // Taken before the fork, so wallMs includes starting the child.
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A program run by the web server sees the default reaction to a
        // broken pipe.
        ::signal(SIGPIPE, SIG_DFL);
        // The child reports setup failures as exit statuses: 126 when the folder cannot be
        // entered, 127 when the user cannot be changed or execve fails.
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        if (request.asOtherUser && ::geteuid() == 0) {
            // Group before user: once the user is changed, the process may no longer change its
            // group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // A program that answers without reading its body closes its end early:
    // the write then fails instead of ending the test process.
    ::signal(SIGPIPE, SIG_IGN);
    Response r;
    // The program's writes to standard output then fail with a broken pipe, which under the
    // default reaction set in the child ends it.
    if (request.closedStdout) {
        ::close(out[0]);
        out[0] = -1;
    }
    // If the body is never fully written, bodyDone stays at the start and afterBodyMs equals
    // wallMs.
    auto bodyDone = started;
    pump(in[1], out[0], err[0], request.body, r.raw, r.err, pid, request.killAfterUs, request.onOutput,
         request.killAfterBodyUs, &bodyDone);
    int status = 0;
    struct rusage usage {};
    // wait4 reaps the child and fills usage with its resource use.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto ended = std::chrono::steady_clock::now();
    r.wallMs = std::chrono::duration<double, std::milli>(ended - started).count();
    r.afterBodyMs = std::chrono::duration<double, std::milli>(ended - bodyDone).count();
    r.maxRssKb = usage.ru_maxrss;
    r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    // Only one of exitStatus and signal is set; the other keeps the Response's default.
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    parseOutput(r);
    return r;
}

Response runPiece(const std::map<std::string, std::string>& env, const std::function<std::string()>& piece) {
    int out[2], side[2];
    // No close-on-exec is needed: the child runs the piece and exits without exec.
    if (::pipe(out) != 0 || ::pipe(side) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(out[0]);
        ::close(side[0]);
        ::dup2(out[1], 1);
        ::close(out[1]);
        // Cleared so the piece sees only the request variables env gives, with REQUEST_METHOD GET
        // by default.
        for (const char* v : {"REQUEST_METHOD", "QUERY_STRING", "CONTENT_LENGTH", "CONTENT_TYPE", "REMOTE_ADDR",
                              "SERVER_ADDR", "LOCAL_ADDR"})
            ::unsetenv(v);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        if (!env.count("REQUEST_METHOD")) ::setenv("REQUEST_METHOD", "GET", 1);
        // As a program's Main begins: GET and POST accepted.
        wts::setRequestMethod(std::string("1"), std::nullopt);
        std::string text;
        try {
            text = piece();
        } catch (...) {
            text = "exception";
        }
        // The piece's text goes to the side pipe, which pump reads into r.err, and the loop covers
        // partial writes.
        for (size_t done = 0; done < text.size();) {
            const ssize_t w = ::write(side[1], text.data() + done, text.size() - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        ::close(side[1]);
        // The side pipe is closed first, then the buffered output is flushed to standard output
        // before the child exits.
        wts::flushBuffer();
        std::exit(0);
    }
    ::close(out[1]);
    ::close(side[1]);
    Response r;
    // No input and no kill: pump waits until the child has closed both pipes.
    pump(-1, out[0], side[0], "", r.raw, r.err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    parseOutput(r);
    return r;
}

std::string urlEncode(std::string_view text, bool plusForSpace) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps high bytes positive so they index hex: byte 0xE9 gives "%E9".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out += char(c);
        } else if (c == ' ' && plusForSpace) {
            // "a b&" gives "a+b%26" with plusForSpace and "a%20b%26" without.
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string formBody(const Fields& fields) {
    std::string body;
    // Fields stay in order, joined by '&': {{"a","1"},{"b","2"}} gives "a=1&b=2".
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        body += urlEncode(k) + "=" + urlEncode(v);
    }
    return body;
}

Fields with(Fields fields, const Fields& more) {
    for (const auto& [k, v] : more) {
        bool replaced = false;
        // Every field with that name takes the new value; names not yet present are appended in
        // the order of more.
        for (auto& [k2, v2] : fields)
            if (k2 == k) {
                v2 = v;
                replaced = true;
            }
        if (!replaced) fields.emplace_back(k, v);
    }
    return fields;
}

std::pair<std::string, std::string> multipart(const Fields& fields, const std::vector<UploadFile>& files,
                                              const std::string& boundary) {
    // Names and file names go into the parts as given. Each part ends in CR LF, the body closes
    // with "--boundary--", and the Content-Type to send comes with it.
    std::string body;
    for (const auto& [k, v] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    for (const auto& f : files)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.field + "\"; filename=\"" +
                f.fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.content + "\r\n";
    body += "--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

std::string crlfLines(const std::string& out) {
    std::string r;
    for (size_t i = 0; i < out.size(); ++i) {
        // Each CR LF becomes LF; a lone CR or LF is kept.
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
            r += '\n';
            ++i;
        } else {
            r += out[i];
        }
    }
    return r;
}

std::string textOut(const std::string& out) {
    // A lone CR survives crlfLines and is caught by the first check; a lone LF is counted over the
    // raw output.
    const std::string lines = crlfLines(out);
    EXPECT_EQ(lines.find('\r'), std::string::npos) << "a CR without its line feed";
    size_t bare = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) ++bare;
    EXPECT_EQ(bare, 0u) << "a bare line feed in text mode";
    return lines;
}

} // namespace qvtest
