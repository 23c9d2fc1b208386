// Times whole qvfile.exe Paste requests of 1,000 and 10,000 files into an
// empty folder, next to `cp -r` of the same files, and prints milliseconds
// per request and per 1,000 files; then a Paste and a Download of one large
// file, next to `cp` and `cat` of it.
//
//   qvfile_paste_bench [<bin folder>] [<parent of the temporary root>] [<repeats>]
//
// The bin folder holds qvfile.exe, wtslob.dll, wtmdb.dll and qveng.dll
// (default: the build's bin). Two pastes: the files ticked one by one in a flat folder
// (each gets a free name in the target), and the folder holding them (its
// files are copied into the new folder). Each request runs as the web
// server runs it: a new process with the CGI variables and the form body of
// a logged-on administrator, its output read through a pipe; `cp -r` runs
// the same way. The target is emptied between runs. The large file (128
// MiB) is pasted into the empty target next to `cp` of it, and downloaded
// (its bytes read through the pipe and checked) next to `cat` of it.
//
//   qvfile_paste_bench [<bin folder>] [<parent>] [<repeats>] [<depths,...>] [deep]
//
// The deep cases paste a chain of folders <depth> levels deep, one small
// file in each (default depths 250, 500 and 1000; "0" leaves them out),
// next to `cp -r` of the chain; "deep" runs them alone.
//
//   qvfile_paste_bench --against <other build folder> [<arguments as above>]
//
// runs the same requests with another build's programs too (its build
// folder or its bin folder), in an installation of its own, the two builds
// and the tool taking turns in each round, and prints both builds' figures
// and the ratio of this build's CPU time to the other's (the median of
// each round's ratio).
#include "qvtest/bench.h"
#include "qvtest/install.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <sstream>

namespace {

using qvtest::Clock;
using qvtest::median;
using qvtest::millisSince;

size_t entriesIn(const std::string& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

std::string loadAverage() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

std::vector<int> numberList(const char* text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (std::atoi(item.c_str()) > 0) out.push_back(std::atoi(item.c_str()));
    return out;
}

// The depth of the chain of folders "d" at folder, each holding f.txt.
int chainDepth(std::string folder) {
    int depth = 0;
    while (std::filesystem::is_directory(folder + "/d") && std::filesystem::is_regular_file(folder + "/d/f.txt")) {
        folder += "/d";
        ++depth;
    }
    return depth;
}

void emptyFolder(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(e.path());
}

class Bench {
public:
    Bench(const std::string& binDir, const std::string& tmpParent)
        : inst_({.programs = {"qvfile.exe"}, .bin = binDir, .parent = tmpParent}) {
        inst_.writeAccount(1, "bench", false);
        std::filesystem::create_directories(inst_.path("shares/target"));
        inst_.writeRoot("target", inst_.win("shares/target"));
    }

    // A folder of count files below shares/<name>/files, published as the
    // root alias name.
    void source(const std::string& name, int count) {
        inst_.activate();
        const std::string folder = inst_.path("shares/" + name + "/files").string();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "/document-%06d.%s", i, i % 3 ? "bin" : "txt");
            std::ofstream(folder + file) << "content of document " << i << '\n';
        }
        inst_.writeRoot(name, inst_.win("shares/" + name));
    }

    // A chain of depth folders "d" below shares/<name>/chain, one small file
    // in each, published as the root alias name.
    void deepSource(const std::string& name, int depth) {
        inst_.activate();
        std::string folder = inst_.path("shares/" + name + "/chain").string();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < depth; ++i) {
            folder += "/d";
            std::filesystem::create_directory(folder);
            std::ofstream(folder + "/f.txt") << "content of level " << i + 1 << '\n';
        }
        inst_.writeRoot(name, inst_.win("shares/" + name));
    }

    // One Paste into the target of the clipboard items from the source's
    // folder (parent chain, current folder); wall and CPU milliseconds.
    std::pair<double, double> paste(const std::string& alias, const std::string& parent,
                                    const std::string& current, const std::string& items) {
        inst_.activate();  // its session key
        const std::string body = qvtest::formBody(qvtest::with(
            qvtest::session(qvtest::Kind::administrator, "bench", "94"),
            {{"dfdrttp", "01"}, {"dfdrtpa", "target"}, {"dfdrpr", ""}, {"dfdrcn", "target"}, {"fcfdtpt", "01"},
             {"fcfdals", alias}, {"fcfdprn", parent}, {"fcfdcrt", current}, {"fcitm", items}}));
        const auto t = Clock::now();
        const qvtest::Response r = inst_.run("qvfile.exe", qvtest::Request::post(body));
        const double ms = millisSince(t);
        if (!r.has("NAME=\"frmUpload\""))
            throw std::runtime_error("the paste answered without the file manager page: " + r.raw.substr(0, 300) +
                                     r.err.substr(0, 300));
        return {ms, r.cpuMs};
    }

    // One Download of the item from the source's folder; wall and CPU
    // milliseconds, and the bytes that arrived.
    std::pair<double, double> download(const std::string& alias, const std::string& current, const std::string& item,
                                       size_t& bytes) {
        inst_.activate();
        const std::string body = qvtest::formBody(qvtest::with(
            qvtest::session(qvtest::Kind::administrator, "bench", "86"),
            {{"dfdrttp", "01"}, {"dfdrtpa", alias}, {"dfdrpr", alias}, {"dfdrcn", current}, {"ddrlst", item}}));
        const auto t = Clock::now();
        const qvtest::Response r = inst_.run("qvfile.exe", qvtest::Request::post(body));
        const double ms = millisSince(t);
        bytes = r.body.size();
        return {ms, r.cpuMs};
    }

    // cp (or another tool) with the arguments, run and read the same way.
    static std::pair<double, double> cp(const std::vector<std::string>& args, const char* tool = "/bin/cp",
                                        size_t* bytes = nullptr) {
        qvtest::Request request;
        request.env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
        request.args = args;
        const auto t = Clock::now();
        const qvtest::Response r = qvtest::runCgi(tool, request);
        if (bytes) *bytes = r.raw.size();
        return {millisSince(t), r.cpuMs};
    }

    qvtest::Installation& inst() { return inst_; }

private:
    qvtest::Installation inst_;
};

// The figures of one request of each build and of the tool, round after
// round.
struct Figures {
    std::vector<std::vector<double>> wall, cpu;  // per build
    std::vector<double> toolWall, toolCpu;
    std::vector<double> againstCpu;  // this build's CPU over the other's, per round
};

// Runs repeats rounds (and a warm-up round first) of request with each
// build, the builds taking turns at going first, and of the tool. request
// runs one build's request and checks what it did; clear empties the
// targets before each.
Figures measure(size_t builds, int repeats, const std::function<std::pair<double, double>(size_t)>& request,
                const std::function<std::pair<double, double>()>& tool, const std::function<void()>& clear) {
    Figures f;
    f.wall.resize(builds);
    f.cpu.resize(builds);
    for (int r = 0; r <= repeats; ++r) {
        std::vector<std::pair<double, double>> got(builds);
        for (size_t i = 0; i < builds; ++i) {
            const size_t b = r % 2 == 0 ? i : builds - 1 - i;
            clear();
            got[b] = request(b);
        }
        clear();
        const auto [toolMs, toolCpuMs] = tool();
        if (r == 0) continue;  // a warm-up round
        for (size_t b = 0; b < builds; ++b) {
            f.wall[b].push_back(got[b].first);
            f.cpu[b].push_back(got[b].second);
        }
        f.toolWall.push_back(toolMs);
        f.toolCpu.push_back(toolCpuMs);
        if (builds > 1 && got[1].second > 0) f.againstCpu.push_back(got[0].second / got[1].second);
    }
    return f;
}

const char* const kBuildNames[] = {"this", "other"};

// One row per build: medians, milliseconds per 1,000 items (count > 0),
// the tool's medians and the ratios to it; with two builds, then the ratio
// of this build's CPU time to the other's.
void printRows(const Figures& f, int count, const char* what) {
    const double tw = median(f.toolWall), tc = median(f.toolCpu);
    for (size_t b = 0; b < f.wall.size(); ++b) {
        const double qw = median(f.wall[b]), qc = median(f.cpu[b]);
        char items[16] = "-";
        if (count > 0) std::snprintf(items, sizeof items, "%d", count);
        char per[16] = "-";
        if (count > 0) std::snprintf(per, sizeof per, "%.1f", qw * 1000.0 / count);
        std::printf("%7s %-8s %-5s | %9.1f %8.1f %8s | %9.1f %8.1f | %10.2f %9.2f\n", items, what,
                    kBuildNames[b], qw, qc, per, tw, tc, qw / tw, tc > 0 ? qc / tc : 0.0);
    }
    if (!f.againstCpu.empty())
        std::printf("%7s %-8s %-5s   CPU this / other: %.2f (median of the rounds' ratios)\n", "", "", "",
                    median(f.againstCpu));
    std::fflush(stdout);
}

void printHeader(const char* first, const char* tool) {
    std::printf("\n%7s %-8s %-5s | %9s %8s %8s | %9s %8s | %10s %9s\n", first, "paste", "build", "qvfile ms", "cpu ms",
                "ms/1000", tool, "cpu ms", "wall ratio", "cpu ratio");
}

} // namespace

int main(int argc, char** argv) {
    const std::string againstBin = qvtest::takeAgainst(argc, argv);
    const std::string binDir = argc > 1 && *argv[1] ? argv[1] : QV_BIN_DIR;
    const std::string tmpParent = argc > 2 ? argv[2] : "/tmp";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::vector<int> depths = numberList(argc > 4 ? argv[4] : "250,500,1000");
    const bool deepOnly = argc > 5 && std::string(argv[5]) == "deep";

    try {
        std::vector<std::unique_ptr<Bench>> builds;
        builds.push_back(std::make_unique<Bench>(binDir, tmpParent));
        if (!againstBin.empty()) builds.push_back(std::make_unique<Bench>(againstBin, tmpParent));
        const auto target = [&](size_t b) { return builds[b]->inst().path("shares/target").string(); };
        const auto clear = [&] {
            for (size_t b = 0; b < builds.size(); ++b) emptyFolder(target(b));
        };
        std::printf("qvfile.exe Paste into an empty folder: whole requests (median of %d) and cp -r of the\n"
                    "same files, wall-clock and CPU (user + system) milliseconds\n"
                    "this build: %s\n", repeats, binDir.c_str());
        if (builds.size() > 1) std::printf("other build: %s (the two take turns)\n", againstBin.c_str());
        std::printf("load average at the start: %s\n", loadAverage().c_str());
        if (!deepOnly) printHeader("files", "cp -r ms");
        for (const int count : deepOnly ? std::vector<int>() : std::vector<int>{1000, 10000}) {
            const std::string alias = "s" + std::to_string(count);
            for (auto& b : builds) b->source(alias, count);
            const std::string files = builds[0]->inst().path("shares/" + alias + "/files").string();
            std::string items;
            for (const auto& e : std::filesystem::directory_iterator(files))
                items += (items.empty() ? "" : "|") + std::string(e.path().extension() == ".txt" ? "077" : "087") +
                         e.path().filename().string();
            struct Kind {
                const char* name;
                std::string parent, current, items;
                std::vector<std::string> cpArgs;
            };
            const Kind kinds[] = {
                // The files ticked one by one, pasted into the target.
                {"files", alias, "files", items, {"-r", files + "/.", target(0)}},
                // The folder that holds them: a new folder with its files.
                {"folder", "", alias, "057files", {"-r", files, target(0)}},
            };
            for (const Kind& k : kinds) {
                const Figures f = measure(
                    builds.size(), repeats,
                    [&](size_t b) {
                        const auto got = builds[b]->paste(alias, k.parent, k.current, k.items);
                        const size_t pasted =
                            k.parent.empty() ? entriesIn(target(b) + "/files") : entriesIn(target(b));
                        if (pasted != size_t(count))
                            throw std::runtime_error(std::to_string(pasted) + " of " + std::to_string(count) +
                                                     " files pasted");
                        return got;
                    },
                    [&] { return Bench::cp(k.cpArgs); }, clear);
                printRows(f, count, k.name);
            }
            clear();
            for (auto& b : builds) std::filesystem::remove_all(b->inst().path("shares/" + alias));
        }

        // A deep chain of folders: the folder that holds it pasted, next to
        // cp -r of it.
        if (!depths.empty()) printHeader("levels", "cp -r ms");
        for (const int depth : depths) {
            const std::string alias = "deep" + std::to_string(depth);
            for (auto& b : builds) b->deepSource(alias, depth);
            const std::string chain = builds[0]->inst().path("shares/" + alias + "/chain").string();
            const Figures f = measure(
                builds.size(), repeats,
                [&](size_t b) {
                    const auto got = builds[b]->paste(alias, "", alias, "057chain");
                    const int pasted = chainDepth(target(b) + "/chain");
                    if (pasted != depth)
                        throw std::runtime_error(std::to_string(pasted) + " of " + std::to_string(depth) +
                                                 " levels pasted");
                    return got;
                },
                [&] { return Bench::cp({"-r", chain, target(0)}); }, clear);
            printRows(f, depth, "chain");
            clear();
            for (auto& b : builds) std::filesystem::remove_all(b->inst().path("shares/" + alias));
        }
        if (deepOnly) {
            std::printf("\nload average at the end: %s\n", loadAverage().c_str());
            return 0;
        }

        // One large file: Paste next to cp, Download next to cat.
        constexpr size_t kLarge = size_t(128) << 20;
        for (auto& b : builds) {
            const std::string folder = b->inst().path("shares/large/files").string();
            std::filesystem::create_directories(folder);
            std::string block(size_t(1) << 20, '\0');
            std::ofstream out(folder + "/large.bin", std::ios::binary);
            for (size_t m = 0; m < kLarge >> 20; ++m) {
                for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 131 + m * 7) >> 5);
                out.write(block.data(), std::streamsize(block.size()));
            }
            b->inst().activate();
            b->inst().writeRoot("large", b->inst().win("shares/large"));
        }
        const std::string folder = builds[0]->inst().path("shares/large/files").string();
        std::printf("\nOne file of %zu MiB: qvfile.exe Paste next to cp, Download next to cat (median of %d)\n",
                    kLarge >> 20, repeats);
        printHeader("", "tool ms");
        for (const bool paste : {true, false}) {
            const Figures f = measure(
                builds.size(), repeats,
                [&](size_t b) {
                    size_t got = 0;
                    const auto figures = paste ? builds[b]->paste("large", "large", "files", "087large.bin")
                                               : builds[b]->download("large", "files", "087large.bin", got);
                    const size_t arrived =
                        paste ? size_t(std::filesystem::file_size(target(b) + "/large.bin")) : got;
                    if (arrived != kLarge)
                        throw std::runtime_error(std::to_string(arrived) + " of " + std::to_string(kLarge) +
                                                 " bytes");
                    return figures;
                },
                [&] {
                    size_t toolGot = 0;
                    return paste ? Bench::cp({folder + "/large.bin", target(0)})
                                 : Bench::cp({folder + "/large.bin"}, "/bin/cat", &toolGot);
                },
                clear);
            printRows(f, 0, paste ? "paste" : "download");
        }
        clear();
        std::printf("\nload average at the end: %s\n", loadAverage().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvfile_paste_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
