// A kill or a pause at an exact system call of a program's run, placed by
// strace: the n-th call of a system call, counted from 1 in the process
// that makes it. A kill lands as the call is entered, before it takes
// effect (a request killed at that moment); a pause holds the program right
// after the call took effect, until the test lets it go on (another
// program changing the disk at that moment).
#pragma once

#include "qvtest/cgi.h"
#include "qvtest/tempdir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

inline constexpr const char* kStrace = "/usr/bin/strace";

// True when strace is installed and may trace a program here; a test that
// needs it skips without it and says so.
bool straceRuns();

// A point of a run: the n-th call (from 1) of a system call. call may name
// a set strace knows ("mkdir,mkdirat"); each call of the set counts on its
// own.
struct AtCall {
    std::string call;
    int n = 1;
    // "the 3rd call of rename", for messages.
    std::string text() const;
    bool operator==(const AtCall&) const = default;
};

// The request as strace runs the program (a path) with strace's options
// before it: run it with runCgi(kStrace, ...). The program runs in its own
// folder unless the request names one, and without a leak check (which
// stops threads through ptrace, as a traced program cannot).
Request underStrace(Request request, const std::filesystem::path& program, const std::vector<std::string>& options);

// The request as strace runs the program killed with SIGKILL as it enters
// the call at the point, before the call takes effect: run it with
// runCgi(kStrace, ...); the response's signal is SIGKILL when it landed.
Request killedAt(const Request& request, const std::filesystem::path& program, const AtCall& at);

// The program run once, killed at the point.
Response runKilledAt(const std::filesystem::path& program, const Request& request, const AtCall& at);

// A call of a run as strace shows it: its point and its traced line (the
// call's name, its arguments with texts up to 4096 bytes, its result).
struct TracedCall {
    AtCall at;
    std::string line;
};

// Every call of the system call (or set) that a whole run of the request
// makes in its own process, in order, with its line: the moments of a run
// told apart by what they name. The run itself, when asked for.
std::vector<TracedCall> tracedCalls(const Request& request, const std::filesystem::path& program,
                                    const std::string& call, Response* run = nullptr);

// The point of the first call of the system call (or set) whose traced
// line (its arguments, texts up to 4096 bytes) holds the text, in a whole
// run of the request; n is 0 when no such call is made. The run itself,
// when asked for.
AtCall callWith(const Request& request, const std::filesystem::path& program, const std::string& call,
                const std::string& text, Response* run = nullptr);

// The same for the last such call of the run.
AtCall lastCallWith(const Request& request, const std::filesystem::path& program, const std::string& call,
                    const std::string& text, Response* run = nullptr);

// Every system call that a whole run of the request makes in its own
// process, in order, each as its point: moments to kill it at. The
// runtime's own calls are left out (the allocator's memory calls, yields
// and waits among threads): their count moves from run to run under a
// sanitizer, and none changes a file. The run itself, when asked for.
std::vector<AtCall> everyCall(const Request& request, const std::filesystem::path& program, Response* run = nullptr);

// The points among calls that change files: a file's opening (which may
// make it), its writing, mode, dates, syncing, naming (link, rename) and
// removal, and a folder's making and removal. A kill at any other call
// leaves the disk as the kill at the next of these does, and none of these
// is a lock's wait or look (flock, fcntl, the lock file's pread64 and
// pwrite64, the sleeps between tries), whose counts move with what other
// processes do at that moment: a point drawn from these is met in every
// run of the same work (where the naming locks are the test's own:
// ownNamingLocks()).
std::vector<AtCall> fileChanges(const std::vector<AtCall>& calls);
// The points among all calls but a lock's waits and looks (flock, fcntl,
// pread64, pwrite64, the sleeps between tries): each is met in every run
// of the same work, whatever other processes do with the naming locks.
std::vector<AtCall> withoutLockCalls(const std::vector<AtCall>& calls);

// At most count of the points, spread evenly from the first to the last.
std::vector<AtCall> spreadOver(const std::vector<AtCall>& calls, size_t count);

// A program run under strace in the background and held right after the
// call at the point took effect (stopped as by SIGSTOP). The test waits
// until it is held, changes what it will meet, and lets it go on.
class PausedRun {
public:
    PausedRun(const Request& request, const std::filesystem::path& program, const AtCall& at);
    ~PausedRun();
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;

    // Waits until the program is held at the point: false when it ended
    // first or the time passed.
    bool held(std::chrono::milliseconds within = std::chrono::seconds(60));
    // Once held: the traced line of the call it is held after (to check
    // that the point is the moment meant).
    const std::string& line() const { return line_; }
    // Lets the program go on (if held) and gives its response once it ends.
    Response finish();

private:
    TempDir dir_;
    std::future<Response> run_;
    int pid_ = 0;
    std::string line_;
};

// For a piece of this test process: op runs in a child process of its own
// with strace attached to it, killed as it enters the call at the point.
enum class ChildEnd { kKilled, kFinished, kNoTracer };
ChildEnd runInChildKilledAt(const std::function<void()>& op, const AtCall& at);
// op in such a child held right after the call at the point took effect
// (stopped as by SIGSTOP) while whileHeld runs in this process, then let go
// on: the child's exit status, or -1 when no tracer could be attached or
// the child was not held there.
int runInChildHeldAt(const std::function<void()>& op, const AtCall& at, const std::function<void()>& whileHeld);
// Every system call that a whole run of op in such a child makes, in
// order, each as its point; empty when no tracer could be attached.
std::vector<AtCall> everyCallInChild(const std::function<void()>& op);

} // namespace qvtest
