// Runs the test driver as a CGI process: a given environment, a given
// request body on standard input, and the calls to make.
#pragma once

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
    const std::string& result(size_t n) const;
};

struct Options {
    bool closedStdout = false;  // standard output is a pipe nobody reads
};

Run runDriver(const Env& env, const std::string& stdinBytes, const std::vector<std::string>& calls,
              const Options& options = {});

// A fresh empty folder under the test temporary area; removed by the caller.
std::string makeTempDir();
void removeTree(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Standard output of the process with CR LF shown as "\n" for reading; the
// test first checks that no bare line feed was written.
std::string crlfLines(const std::string& out);

// Standard output written in text mode, with CR LF shown as "\n"; fails the
// current test when a line feed went out without its CR or a CR alone.
std::string textOut(const Run& r);

} // namespace wtstest
