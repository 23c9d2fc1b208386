/*
 * Runs the driver program as a child process and collects what it left behind. runDriver writes
 * the request body into a fresh temporary folder and forks. The child points standard input,
 * output and error at files in that folder (or points output at a pipe nobody reads) and execs the
 * driver with exactly the given environment and the calls as arguments. The parent waits, then
 * fills a Run with the exit status, signal, peak memory, standard output and one result per
 * standard-error line, and removes the folder. crlfLines and textOut turn CR LF output into plain
 * lines for comparison.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wtstest {

// Past the last result line it returns a fixed marker instead of failing, so a test that expected
// more calls compares against a readable value.
const std::string& Run::result(size_t n) const {
    static const std::string none = "<no result>";
    return n < results.size() ? results[n] : none;
}

std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wtslob-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the template is kept in a
    // writable string.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void removeTree(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of a test.
    std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string crlfLines(const std::string& out) {
    std::string r;
    for (size_t i = 0; i < out.size(); ++i) {
        // Only a CR directly followed by LF collapses; lone CRs and LFs are kept, e.g.
        // "a\r\nb\rc\n" becomes "a\nb\rc\n", so textOut can still find them.
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
            r += '\n';
            ++i;
        } else {
            r += out[i];
        }
    }
    return r;
}

std::string textOut(const Run& r) {
    const std::string lines = crlfLines(r.out);
    EXPECT_EQ(lines.find('\r'), std::string::npos) << "a CR without its line feed";
    size_t bare = 0;
    for (size_t i = 0; i < r.out.size(); ++i)
        if (r.out[i] == '\n' && (i == 0 || r.out[i - 1] != '\r')) ++bare;
    EXPECT_EQ(bare, 0u) << "a bare line feed in text mode";
    return lines;
}

Run runDriver(const Env& env, const std::string& stdinBytes, const std::vector<std::string>& calls,
              const Options& options) {
    const std::string dir = makeTempDir();
    const std::string inPath = dir + "/in", outPath = dir + "/out", errPath = dir + "/err";
    writeFile(inPath, stdinBytes);

    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    // A sanitizer build of the driver keeps its settings (where to report).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* v = std::getenv(name);
        // A sanitizer variable given explicitly in env wins over the inherited one.
        if (v && !env.count(name)) envStrings.push_back(std::string(name) + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // argv[0] is the driver path itself, which execve also uses as the program to run.
    std::vector<std::string> argStrings{WTSLOB_DRIVER};
    argStrings.insert(argStrings.end(), calls.begin(), calls.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (options.closedStdout && pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out;
        if (options.closedStdout) {
            close(pipeFds[0]);
            out = pipeFds[1];
        } else {
            out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A test run must see the default reaction to a broken pipe.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed; _exit skips the atexit handlers and stream buffers the
        // child shares with the parent, and 127 marks the failed exec.
        _exit(127);
    }
    if (options.closedStdout) {
        // The parent closes both ends at once, so the child's writes to standard output meet a
        // pipe without a reader.
        close(pipeFds[0]);
        close(pipeFds[1]);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reaps the child and fills usage in one call; on Linux ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);

    Run run;
    run.maxRssKb = usage.ru_maxrss;
    // exitStatus stays -1 when the child was ended by a signal.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (!options.closedStdout) run.out = readFile(outPath);
    std::istringstream err(readFile(errPath));
    // Each line of standard error becomes one result, in call order.
    for (std::string line; std::getline(err, line);) run.results.push_back(line);
    removeTree(dir);
    return run;
}

} // namespace wtstest
