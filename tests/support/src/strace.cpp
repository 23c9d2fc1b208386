#include "qvtest/strace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <new>
#include <thread>

namespace qvtest {

namespace fs = std::filesystem;

namespace {

// The traced lines of a run written to a file: pid, call name and the rest.
struct TracedLine {
    std::string pid;
    std::string call;
    std::string line;
};

// Reads strace's lines ("<pid> <call>(<arguments>) = <result>"), leaving
// out signals, exits and the ends of calls that were cut in two.
std::vector<TracedLine> tracedLines(const fs::path& file) {
    std::vector<TracedLine> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Lines start with the process id when strace follows children.
        size_t start = 0;
        while (start < line.size() && line[start] >= '0' && line[start] <= '9') ++start;
        const std::string pid = line.substr(0, start);
        start = line.find_first_not_of(' ', start);
        if (start == std::string::npos) continue;
        const size_t paren = line.find('(', start);
        if (paren == std::string::npos || line.compare(start, 3, "---") == 0 || line.compare(start, 3, "+++") == 0 ||
            line.compare(start, 4, "<...") == 0)
            continue;
        out.push_back({pid, line.substr(start, paren - start), line});
    }
    return out;
}

// The runtime's own calls, left out of the moments to kill a run at: the
// allocator's memory calls and the waits and yields among threads. How many
// a run makes differs from run to run under a sanitizer (its allocator and
// its spin locks), so that the n-th of them may never come in the run that
// is killed; and none of them changes a file.
bool runtimeCall(const std::string& call) {
    static const std::set<std::string> calls = {"mmap",    "munmap", "mprotect",    "mremap",
                                                "madvise", "brk",    "sched_yield", "futex"};
    return calls.count(call) > 0;
}

std::string injection(const AtCall& at, const std::string& what) {
    return "inject=" + at.call + ":" + what + ":when=" + std::to_string(at.n);
}

} // namespace

bool straceRuns() {
    static const bool runs = [] {
        if (::access(kStrace, X_OK) != 0) return false;
        Request rq;
        rq.args = {"-qq", "-o", "/dev/null", "/bin/true"};
        return runCgi(kStrace, rq).exitStatus == 0;
    }();
    return runs;
}

std::string AtCall::text() const {
    const int last = n % 10, tens = n % 100;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return "the " + std::to_string(n) + suffix + " call of " + call;
}

Request underStrace(Request request, const fs::path& program, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-qq"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--");
    args.push_back(program.string());
    args.insert(args.end(), request.args.begin(), request.args.end());
    request.args = std::move(args);
    if (request.workDir.empty()) request.workDir = program.parent_path().string();
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string before = request.env.count("ASAN_OPTIONS") ? request.env["ASAN_OPTIONS"]
                               : asan && *asan                  ? std::string(asan)
                                                                : std::string();
    request.env["ASAN_OPTIONS"] = (before.empty() ? "" : before + ":") + "detect_leaks=0";
    return request;
}

Request killedAt(const Request& request, const fs::path& program, const AtCall& at) {
    // The call fails instead of running, and the kill ends the program
    // before it returns: nothing of the call takes effect.
    return underStrace(request, program,
                       {"-o", "/dev/null", "-e", "trace=" + at.call, "-e", injection(at, "error=EIO:signal=KILL")});
}

Response runKilledAt(const fs::path& program, const Request& request, const AtCall& at) {
    return runCgi(kStrace, killedAt(request, program, at));
}

std::vector<TracedCall> tracedCalls(const Request& request, const fs::path& program, const std::string& call,
                                    Response* run) {
    const TempDir dir("qvstrace");
    const fs::path trace = dir.path("trace.txt");
    const Response r =
        runCgi(kStrace, underStrace(request, program, {"-s", "4096", "-o", trace.string(), "-e", "trace=" + call}));
    if (run) *run = r;
    // Each process's calls are counted on their own, as strace's injection
    // counts them.
    std::vector<TracedCall> calls;
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const TracedLine& l : tracedLines(trace)) calls.push_back({{l.call, ++counts[{l.pid, l.call}]}, l.line});
    return calls;
}

namespace {

// The points of the calls whose traced lines hold the text, in a whole run,
// in order.
std::vector<AtCall> callsWith(const Request& request, const fs::path& program, const std::string& call,
                              const std::string& text, Response* run) {
    std::vector<AtCall> found;
    for (const TracedCall& c : tracedCalls(request, program, call, run))
        if (c.line.find(text) != std::string::npos) found.push_back(c.at);
    return found;
}

} // namespace

AtCall callWith(const Request& request, const fs::path& program, const std::string& call, const std::string& text,
                Response* run) {
    const std::vector<AtCall> found = callsWith(request, program, call, text, run);
    return found.empty() ? AtCall{call, 0} : found.front();
}

AtCall lastCallWith(const Request& request, const fs::path& program, const std::string& call, const std::string& text,
                    Response* run) {
    const std::vector<AtCall> found = callsWith(request, program, call, text, run);
    return found.empty() ? AtCall{call, 0} : found.back();
}

std::vector<AtCall> everyCall(const Request& request, const fs::path& program, Response* run) {
    const TempDir dir("qvstrace");
    const fs::path trace = dir.path("trace.txt");
    const Response r = runCgi(kStrace, underStrace(request, program, {"-o", trace.string()}));
    if (run) *run = r;
    std::vector<AtCall> calls;
    std::map<std::string, int> counts;
    std::string first;
    for (const TracedLine& l : tracedLines(trace)) {
        if (first.empty()) first = l.pid;
        if (l.pid != first || runtimeCall(l.call)) continue;
        calls.push_back({l.call, ++counts[l.call]});
    }
    return calls;
}

std::vector<AtCall> fileChanges(const std::vector<AtCall>& calls) {
    static const std::set<std::string> changes = {
        "open", "openat", "creat", "mkdir", "mkdirat",
        "write", "writev", "copy_file_range", "sendfile", "ftruncate", "fallocate", "fchmod", "utimensat",
        "fsync", "fdatasync",
        "link", "linkat", "rename", "renameat", "renameat2",
        "unlink", "unlinkat", "rmdir"};
    std::vector<AtCall> out;
    for (const AtCall& c : calls)
        if (changes.count(c.call)) out.push_back(c);
    return out;
}

std::vector<AtCall> withoutLockCalls(const std::vector<AtCall>& calls) {
    static const std::set<std::string> lockCalls = {"flock",   "fcntl",     "pread64",
                                                    "pwrite64", "nanosleep", "clock_nanosleep"};
    std::vector<AtCall> out;
    for (const AtCall& c : calls)
        if (!lockCalls.count(c.call)) out.push_back(c);
    return out;
}

std::vector<AtCall> spreadOver(const std::vector<AtCall>& calls, size_t count) {
    if (calls.size() <= count || count < 2) return std::vector<AtCall>(calls.begin(), calls.begin() + std::min(count, calls.size()));
    std::vector<AtCall> out;
    for (size_t k = 0; k < count; ++k) out.push_back(calls[(calls.size() - 1) * k / (count - 1)]);
    return out;
}

PausedRun::PausedRun(const Request& request, const fs::path& program, const AtCall& at) : dir_("qvstrace") {
    const Request traced = underStrace(
        request, program,
        {"-f", "-s", "4096", "-o", dir_.path("trace.txt").string(), "-e", "trace=" + at.call, "-e",
         injection(at, "signal=STOP")});
    run_ = std::async(std::launch::async, [traced] { return runCgi(kStrace, traced); });
}

PausedRun::~PausedRun() {
    if (run_.valid()) finish();
}

bool PausedRun::held(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(dir_.path("trace.txt"));
        std::string last;  // the last call's line: signals are told in lines of "---"
        for (std::string line; std::getline(in, line);) {
            if (line.find("--- stopped by SIGSTOP ---") != std::string::npos) {
                pid_ = std::atoi(line.c_str());
                line_ = last;
                return pid_ > 0;
            }
            const size_t start = line.find_first_not_of("0123456789 ");
            if (start != std::string::npos && line.compare(start, 3, "---") != 0 && line.compare(start, 3, "+++") != 0)
                last = line;
        }
        if (run_.wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) return false;
    }
    return false;
}

Response PausedRun::finish() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
    return run_.get();
}

namespace {

// Runs op in a child process with strace attached to it first, with the
// options; how the child ended, and its exit status (when given). While it
// runs, traced (when given) is called with its process id.
ChildEnd runInChildUnder(const std::function<void()>& op, const std::vector<std::string>& options,
                         const std::function<void(pid_t)>& traced = {}, int* exitStatus = nullptr) {
    // The child waits for the go without a system call of its own, so that
    // the calls strace counts are op's alone.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return ChildEnd::kNoTracer;
    auto* go = new (shared) std::atomic<int>(0);
    const pid_t child = ::fork();
    if (child == 0) {
        while (go->load() == 0) {
        }
        if (go->load() != 1) ::_exit(3);
        op();
        ::_exit(0);
    }
    const std::string pid = std::to_string(child);
    std::vector<std::string> args = {kStrace, "-qq"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-p", pid});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(kStrace, argv.data());
        ::_exit(127);
    }
    // The child waits until the tracer holds it.
    bool attached = false;
    for (int i = 0; i < 10000 && !attached; ++i) {
        std::ifstream status("/proc/" + pid + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0) attached = std::atoi(line.c_str() + 10) != 0;
        int ts;
        if (!attached && ::waitpid(tracer, &ts, WNOHANG) == tracer) break;
        if (!attached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    go->store(attached ? 1 : 2);
    if (attached && traced) traced(child);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::waitpid(tracer, nullptr, 0);
    ::munmap(shared, sizeof(std::atomic<int>));
    if (!attached) return ChildEnd::kNoTracer;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? ChildEnd::kKilled : ChildEnd::kFinished;
}

} // namespace

ChildEnd runInChildKilledAt(const std::function<void()>& op, const AtCall& at) {
    return runInChildUnder(op, {"-o", "/dev/null", "-e", "trace=" + at.call, "-e", injection(at, "error=EIO:signal=KILL")});
}

int runInChildHeldAt(const std::function<void()>& op, const AtCall& at, const std::function<void()>& whileHeld) {
    const TempDir dir("qvstrace");
    const fs::path trace = dir.path("trace.txt");
    bool held = false;
    int exitStatus = -1;
    const auto hold = [&](pid_t child) {
        // Held once strace tells the stop; not when the child ends first.
        const std::string state = "/proc/" + std::to_string(child) + "/stat";
        for (;;) {
            std::ifstream in(trace);
            for (std::string line; !held && std::getline(in, line);)
                held = line.find("--- stopped by SIGSTOP ---") != std::string::npos;
            if (held) break;
            std::ifstream stat(state);
            std::string pid, name, s;
            if (!(stat >> pid >> name >> s) || s == "Z" || s == "X") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        whileHeld();
        ::kill(child, SIGCONT);
    };
    const ChildEnd end = runInChildUnder(
        op, {"-o", trace.string(), "-e", "trace=" + at.call, "-e", injection(at, "signal=STOP")}, hold, &exitStatus);
    return held && end == ChildEnd::kFinished ? exitStatus : -1;
}

std::vector<AtCall> everyCallInChild(const std::function<void()>& op) {
    const TempDir dir("qvstrace");
    const fs::path trace = dir.path("trace.txt");
    if (runInChildUnder(op, {"-o", trace.string()}) != ChildEnd::kFinished) return {};
    std::vector<AtCall> calls;
    std::map<std::string, int> counts;
    for (const TracedLine& l : tracedLines(trace))
        if (!runtimeCall(l.call)) calls.push_back({l.call, ++counts[l.call]});
    return calls;
}

} // namespace qvtest
