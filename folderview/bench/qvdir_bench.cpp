// Times whole qvdir.exe requests on folders of 1,000, 10,000 and 100,000
// files, next to `ls -l` on the same folders, and prints milliseconds per
// request and per 1,000 entries.
//
//   qvdir_bench [<bin folder>] [<parent of the temporary root>] [<repeats>] [<entries,...>]
//
// The bin folder holds qvdir.exe and wtslob.dll (default: the build's
// bin). Each request runs as the web server runs it: a new process with the
// CGI variables of a logged-on administrator listing a root alias, its
// output read through a pipe and passed on as it comes (wall-clock time:
// from the start to the process's end); `ls -l` runs the same way. The two take turns
// at going first; the machine's load average is printed before and after
// (on a busy machine every figure grows alike: compare the ratios).
//
//   qvdir_bench --against <other build folder> [<arguments as above>]
//
// runs the same requests with another build's qvdir.exe too (its build
// folder or its bin folder), in an installation of its own on folders of
// the same entries, the builds and `ls -l` taking turns in each round, and
// prints both builds' figures and the ratio of this build's CPU time to
// the other's (the median of each round's ratio).
#include "qvtest/bench.h"
#include "qvtest/install.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string_view>

namespace {

using qvtest::median;

// Takes a page as a web server does, passing it on as it comes, and keeps
// only its end (where the row count is).
struct PageEnd {
    std::string tail;
    void operator()(std::string_view bytes) {
        tail.append(bytes);
        if (tail.size() > 8192) tail.erase(0, tail.size() - 4096);
    }
};

// `ls -l` on the folder, run and read the same way: wall and CPU time.
std::pair<double, double> timeLs(const std::string& folder) {
    qvtest::Request request;
    request.env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
    request.args = {"-l", folder};
    request.onOutput = [](std::string_view) {};
    const qvtest::Response r = qvtest::runCgi("/bin/ls", request);
    return {r.wallMs, r.cpuMs};
}

} // namespace

int main(int argc, char** argv) {
    const std::string againstBin = qvtest::takeAgainst(argc, argv);
    const std::string binDir = argc > 1 && *argv[1] ? argv[1] : QV_BIN_DIR;
    const std::string tmpParent = argc > 2 ? argv[2] : "/tmp";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    // The folder sizes (0, the empty folder, is always measured first: the
    // cost of a request without entries).
    std::vector<int> counts = {0};
    for (const char* p = argc > 4 ? argv[4] : "1000,10000,100000"; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        if (n > 0) counts.push_back(int(n));
        p = *end == ',' ? end + 1 : end;
    }

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average before: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::vector<std::unique_ptr<qvtest::Installation>> builds;
    for (const std::string& bin : {binDir, againstBin}) {
        if (bin.empty()) continue;  // no other build
        builds.push_back(std::make_unique<qvtest::Installation>(
            qvtest::Installation::Options{.programs = {"qvdir.exe"}, .bin = bin, .parent = tmpParent}));
        builds.back()->writeAccount(1, "bench", false);
    }
    const char* const names[] = {"this", "other"};
    std::printf("qvdir.exe: whole requests (median of %d) and ls -l on the same folder,\n"
                "wall-clock and CPU (user + system) milliseconds; ratios: the median of\n"
                "each pair's ratio (the two run one right after the other)\n"
                "this build: %s\n", repeats, binDir.c_str());
    if (builds.size() > 1) std::printf("other build: %s (the builds and ls -l take turns)\n", againstBin.c_str());
    std::printf("\n%8s %-5s | %9s %8s %8s %10s | %9s %8s | %10s %9s\n", "entries", "build", "qvdir ms", "cpu ms",
                "ms/1000", "added/1000", "ls -l ms", "cpu ms", "wall ratio", "cpu ratio");
    // "added/1000": what the entries add to the empty folder's request, per 1,000 entries;
    // it stays flat when the cost grows linearly with the folder.
    std::vector<double> emptyWall(builds.size(), 0);
    // An empty folder first: the cost of a request without entries.
    for (const int count : counts) {
        const std::string name = "f" + std::to_string(count);
        std::vector<std::string> folders;
        for (auto& inst : builds) {
            const std::string folder = inst->path("shares/" + name).string();
            folders.push_back(folder);
            std::filesystem::create_directories(folder);
            for (int i = 0; i < count; ++i) {
                char file[64];
                std::snprintf(file, sizeof file, "/document-%06d.%s", i, i % 3 ? "bin" : "txt");
                std::ofstream(folder + file) << i;
            }
            inst->activate();
            inst->writeRoot(name, inst->win("shares/" + name));
        }
        const size_t n = builds.size();
        std::vector<std::vector<double>> qvWall(n), qvCpu(n), wallRatio(n), cpuRatio(n);
        std::vector<double> lsWall, lsCpu, againstCpu;
        // One warm-up run of each, then the timed ones, taking turns.
        for (int r = 0; r <= repeats; ++r) {
            std::pair<double, double> ls;
            if (r % 2 == 1) ls = timeLs(folders[0]);
            std::vector<qvtest::Response> resp(n);
            for (size_t i = 0; i < n; ++i) {
                const size_t b = r % 2 == 0 ? i : n - 1 - i;
                builds[b]->activate();  // its session key
                const std::string q = qvtest::formBody(qvtest::with(
                    qvtest::session(qvtest::Kind::administrator, "bench", "13"),
                    {{"dfdrttp", "1"}, {"dfdrtpa", name}, {"dfdrpr", ""}, {"dfdrcn", name}, {"dfdrsk", ""}}));
                qvtest::Request request = qvtest::Request::get(q);
                PageEnd end;
                request.onOutput = std::ref(end);
                resp[b] = builds[b]->run("qvdir.exe", request);
                if (end.tail.find("NAME=\"ddrlstt\" VALUE=\"" + std::to_string(count) + "\">") == std::string::npos) {
                    std::fprintf(stderr, "qvdir_bench: the listing of %d files is incomplete\n", count);
                    return 1;
                }
            }
            if (r % 2 == 0) ls = timeLs(folders[0]);
            const auto [lsMs, lsCpuMs] = ls;
            if (r == 0) continue;
            lsWall.push_back(lsMs);
            lsCpu.push_back(lsCpuMs);
            for (size_t b = 0; b < n; ++b) {
                qvWall[b].push_back(resp[b].wallMs);
                qvCpu[b].push_back(resp[b].cpuMs);
                // Each pair ran one right after the other: their ratio
                // leaves out what the machine's load did to both.
                wallRatio[b].push_back(resp[b].wallMs / lsMs);
                if (lsCpuMs > 0) cpuRatio[b].push_back(resp[b].cpuMs / lsCpuMs);
            }
            if (n > 1 && resp[1].cpuMs > 0) againstCpu.push_back(resp[0].cpuMs / resp[1].cpuMs);
        }
        const double lw = median(lsWall), lc = median(lsCpu);
        for (size_t b = 0; b < n; ++b) {
            const double qw = median(qvWall[b]), qc = median(qvCpu[b]);
            const double wr = median(wallRatio[b]), cr = cpuRatio[b].empty() ? 0.0 : median(cpuRatio[b]);
            if (count == 0) {
                emptyWall[b] = qw;
                std::printf("%8d %-5s | %9.1f %8.1f %8s %10s | %9.1f %8.1f | %10.2f %9.2f\n", count, names[b], qw, qc,
                            "-", "-", lw, lc, wr, cr);
            } else {
                std::printf("%8d %-5s | %9.1f %8.1f %8.2f %10.2f | %9.1f %8.1f | %10.2f %9.2f\n", count, names[b], qw,
                            qc, qw * 1000.0 / count, (qw - emptyWall[b]) * 1000.0 / count, lw, lc, wr, cr);
            }
        }
        if (!againstCpu.empty())
            std::printf("%8s %-5s   CPU this / other: %.2f (median of the rounds' ratios)\n", "", "", median(againstCpu));
        std::fflush(stdout);
        for (const auto& folder : folders) std::filesystem::remove_all(folder);
    }
    getloadavg(load, 3);
    std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
