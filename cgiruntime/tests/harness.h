// The test driver run as a CGI process through the test support: a given
// environment (exactly), a request body on standard input, and the calls to
// make as its arguments; each call's result comes back on standard error.
#pragma once

#include "qvtest/cgi.h"
#include "qvtest/install.h"

#include <map>
#include <string>
#include <vector>

namespace wtstest {

struct Env : std::map<std::string, std::string> {
    using std::map<std::string, std::string>::map;
};

struct Run {
    std::string out;                   // standard output, byte for byte
    std::vector<std::string> results;  // one line per call
    int exitStatus = -1;               // -1 when ended by a signal
    int signal = 0;
    long maxRssKb = 0;                 // the process's peak resident memory

    // The result line of the n-th call (0-based).
    const std::string& result(size_t n) const {
        static const std::string none = "<no result>";
        return n < results.size() ? results[n] : none;
    }
};

struct Options {
    bool closedStdout = false;  // standard output is a pipe nobody reads
    std::string workDir;        // the process's current folder ("" = the driver's own)
};

inline Run runDriver(const Env& env, const std::string& stdinBytes, const std::vector<std::string>& calls,
                     const Options& options = {}) {
    qvtest::Request request;
    request.env = env;
    request.body = stdinBytes;
    request.args = calls;
    request.closedStdout = options.closedStdout;
    request.workDir = options.workDir;
    const qvtest::Response r = qvtest::runCgi(WTSLOB_DRIVER, request);
    Run run;
    run.out = r.raw;
    run.exitStatus = r.exitStatus;
    run.signal = r.signal;
    run.maxRssKb = r.maxRssKb;
    run.results = r.errLines();
    return run;
}

using qvtest::crlfLines;
inline void writeFile(const std::string& path, const std::string& bytes) { qvtest::writeFile(path, bytes); }
inline std::string readFile(const std::string& path) { return qvtest::readFile(path); }

// Standard output written in text mode, with CR LF shown as "\n"; fails the
// current test when a line feed went out without its CR or a CR alone.
inline std::string textOut(const Run& r) { return qvtest::textOut(r.out); }

} // namespace wtstest
