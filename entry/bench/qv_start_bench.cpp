// Times the start of a request: the entry page qv.exe next to qvsame.exe, a
// minimal C program that prints the same bytes (what qv.exe printed, read
// from a file in one read and written in one write), both run the same way
// in the same run, turn about:
//
//   1. directly as CGI processes (a new process each, output read through a
//      pipe as the web server reads it);
//   2. through Apache with the site's own configuration (tools/apache-conf.sh),
//      on the loopback port QUORVEL_BENCH_PORT (a free one when unset),
//      16 clients at a time, each request on a connection of its own
//      (HTTP/1.0, as `ab -c 16` asks).
//
//   qv_start_bench [<bin folder>] [<direct repeats>] [<requests per side and round>] [<rounds>]
//
// It prints medians, the ratios qv.exe / qvsame.exe, and for the web server
// the share of requests whose connection stayed open 40 ms or more after the
// whole page had arrived (the server held up by a program that had not quite
// ended: Apache stops it and sleeps about 47 ms). The load
// average of the machine is printed before and after: on a busy machine
// every figure grows alike, the ratios stay comparable.
#include "qvtest/bench.h"
#include "qvtest/install.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <thread>

namespace {

using qvtest::Clock;
using qvtest::median;
using qvtest::millisSince;
namespace fs = std::filesystem;

constexpr int kClients = 16;

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f (%u cores)\n", when, load[0], load[1], load[2],
                    std::thread::hardware_concurrency());
}


// One HTTP/1.0 GET on a connection of its own, read to the server's close.
// The whole answer ("" when the connection failed), and how long the
// connection stayed open after the last byte of a body of bodySize bytes
// had arrived (-1 when it never did).
struct Answer {
    std::string text;
    double heldMs = -1;
};

Answer httpGet(int port, const std::string& path, size_t bodySize = 0) {
    Answer a;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return a;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: qv_start_bench\r\n\r\n";
        if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buf[16384];
            bool whole = false;
            Clock::time_point pageAt;
            for (;;) {
                const ssize_t n = ::recv(s, buf, sizeof buf, 0);
                if (n <= 0) break;
                a.text.append(buf, size_t(n));
                if (!whole && bodySize > 0) {
                    const size_t head = a.text.find("\r\n\r\n");
                    if (head != std::string::npos && a.text.size() - head - 4 >= bodySize) {
                        whole = true;
                        pageAt = Clock::now();
                    }
                }
            }
            if (whole) a.heldMs = millisSince(pageAt);
        }
    }
    ::close(s);
    return a;
}

struct Batch {
    double wallMs = 0;
    std::vector<double> latencies;
    std::vector<double> held;
    int failures = 0;
};

// count requests of the path, kClients at a time.
Batch runBatch(int port, const std::string& path, int count, const std::string& mustHold, size_t bodySize) {
    Batch b;
    b.latencies.assign(size_t(count), 0);
    b.held.assign(size_t(count), -1);
    std::atomic<int> next{0}, failures{0};
    const auto t = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const auto start = Clock::now();
                const Answer answer = httpGet(port, path, bodySize);
                b.latencies[size_t(i)] = millisSince(start);
                b.held[size_t(i)] = answer.heldMs;
                if (answer.text.compare(0, 12, "HTTP/1.1 200") != 0 || answer.text.find(mustHold) == std::string::npos ||
                    answer.heldMs < 0)
                    ++failures;
            }
        });
    for (auto& c : clients) c.join();
    b.wallMs = millisSince(t);
    b.failures = failures;
    return b;
}

struct Side {
    double wallMs = 0;
    int requests = 0;
    std::vector<double> latencies;
    std::vector<double> held;
    int failures = 0;

    void add(const Batch& b) {
        wallMs += b.wallMs;
        requests += int(b.latencies.size());
        latencies.insert(latencies.end(), b.latencies.begin(), b.latencies.end());
        held.insert(held.end(), b.held.begin(), b.held.end());
        failures += b.failures;
    }
    // The share of requests whose connection stayed open at least ms after
    // the page had arrived.
    double heldShare(double ms) const {
        int n = 0;
        for (double h : held) n += h >= ms;
        return 100.0 * n / double(held.size());
    }
    double msPerRequest() const { return wallMs / requests; }
    double percentile(double p) const {
        std::vector<double> v = latencies;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    }
};

// Runs a command and waits for it; its exit status.
int runCommand(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The web server runs the programs as www-data when started by root: the
// installation becomes that user's, as the serve command hands it over.
void handToServer(const fs::path& root) {
    if (::geteuid() != 0) return;
    const passwd* pw = ::getpwnam("www-data");
    if (!pw) return;
    ::chown(root.c_str(), pw->pw_uid, pw->pw_gid);
    for (const auto& e : fs::recursive_directory_iterator(root))
        ::lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid);
}

void benchApache(const qvtest::Installation& inst, int perRound, int rounds, size_t bodySize) {
    const char* apache = "/usr/sbin/apache2";
    if (::access(apache, X_OK) != 0) {
        std::printf("\n(no %s: the web server part is left out)\n", apache);
        return;
    }
    const int port = qvtest::benchPort();
    const fs::path root = inst.root();
    if (runCommand({"/bin/bash", std::string(QV_SOURCE_DIR) + "/tools/apache-conf.sh", root.string(),
                    std::to_string(port)}) != 0) {
        std::fprintf(stderr, "qv_start_bench: tools/apache-conf.sh failed\n");
        return;
    }
    handToServer(root);
    const fs::path conf = root / "apache" / "httpd.conf";
    if (runCommand({apache, "-f", conf.string()}) != 0) {
        std::fprintf(stderr, "qv_start_bench: apache2 did not start\n");
        return;
    }
    const fs::path pidFile = root / "apache" / "run" / "httpd.pid";
    for (int i = 0; i < 200 && httpGet(port, "/cgi-bin/qv/qvsame.exe").text.empty(); ++i) ::usleep(50000);

    std::printf("\nThrough Apache (tools/apache-conf.sh), %d clients, HTTP/1.0, %d rounds of %d requests "
                "per side\n", kClients, rounds, perRound);
    Side qv, same;
    // A warm-up batch of each, then the rounds, the side that starts taking turns.
    runBatch(port, "/cgi-bin/qv/qv.exe", kClients * 2, "qvlogon.exe", bodySize);
    runBatch(port, "/cgi-bin/qv/qvsame.exe", kClients * 2, "qvlogon.exe", bodySize);
    for (int r = 0; r < rounds; ++r) {
        const bool qvFirst = r % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == qvFirst)
                qv.add(runBatch(port, "/cgi-bin/qv/qv.exe", perRound, "qvlogon.exe", bodySize));
            else
                same.add(runBatch(port, "/cgi-bin/qv/qvsame.exe", perRound, "qvlogon.exe", bodySize));
        }
    }
    std::string pid;
    std::ifstream(pidFile) >> pid;
    if (!pid.empty()) ::kill(pid_t(std::atoi(pid.c_str())), SIGTERM);
    for (int i = 0; i < 100 && fs::exists(pidFile); ++i) ::usleep(50000);

    // "held >= 40 ms": the connection stayed open 40 ms or more after the
    // whole page had arrived (the server still busy with the ended program).
    std::printf("%-12s | %10s %9s %9s %9s | %14s | %8s\n", "program", "ms/request", "median", "p90", "p99",
                "held >= 40 ms", "failures");
    for (const auto& [name, s] : {std::pair<const char*, const Side*>{"qv.exe", &qv}, {"qvsame.exe", &same}}) {
        const double m = median(s->latencies);
        std::printf("%-12s | %10.2f %9.1f %9.1f %9.1f | %13.1f%% | %8d\n", name, s->msPerRequest(), m,
                    s->percentile(0.9), s->percentile(0.99), s->heldShare(40), s->failures);
    }
    std::printf("ratio qv.exe / qvsame.exe: %.2f (time per request at %d clients), %.2f (median latency)\n",
                qv.msPerRequest() / same.msPerRequest(), kClients, median(qv.latencies) / median(same.latencies));
}

} // namespace

int main(int argc, char** argv) {
    const std::string binDir = argc > 1 ? argv[1] : QV_BIN_DIR;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 201;
    const int perRound = argc > 3 ? std::max(kClients, std::atoi(argv[3])) : 400;
    const int rounds = argc > 4 ? std::max(0, std::atoi(argv[4])) : 4;  // 0: no web server part

    printLoad("before");
    // The installation lies at the root of drive C:, as the serve root does
    // for the web server.
    const fs::path& driveC = qvtest::ownDriveC();
    qvtest::Installation inst(driveC, {.programs = {"qv.exe"}, .bin = binDir});
    fs::copy_file(QV_SAME_CGI, inst.scripts() / "qvsame.exe", fs::copy_options::overwrite_existing);

    const qvtest::Response first = inst.run("qv.exe", qvtest::Request::get());
    if (!first.exitedOk() || !first.has("qvlogon.exe")) {
        std::fprintf(stderr, "qv_start_bench: qv.exe printed no entry page\n");
        return 1;
    }
    qvtest::writeFile(inst.scripts() / "qvsame.out", first.raw);
    const qvtest::Response copy = inst.run("qvsame.exe", qvtest::Request::get());
    if (copy.raw != first.raw) {
        std::fprintf(stderr, "qv_start_bench: qvsame.exe does not print qv.exe's bytes\n");
        return 1;
    }
    std::printf("entry page: %zu bytes (header and page)\n\n", first.raw.size());

    std::printf("Run directly, a new process per request (median of %d each, turn about)\n", repeats);
    std::vector<double> qvWall, qvCpu, sameWall, sameCpu;
    for (int r = 0; r <= repeats; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool qvTurn = (k == 0) == (r % 2 == 0);
            const auto t = Clock::now();
            const qvtest::Response resp = inst.run(qvTurn ? "qv.exe" : "qvsame.exe", qvtest::Request::get());
            const double ms = millisSince(t);
            if (resp.raw.size() != first.raw.size()) {
                std::fprintf(stderr, "qv_start_bench: a request printed %zu bytes\n", resp.raw.size());
                return 1;
            }
            if (r == 0) continue;  // warm-up
            (qvTurn ? qvWall : sameWall).push_back(ms);
            (qvTurn ? qvCpu : sameCpu).push_back(resp.cpuMs);
        }
    }
    std::printf("%-12s | %9s %8s\n", "program", "wall ms", "cpu ms");
    std::printf("%-12s | %9.2f %8.2f\n", "qv.exe", median(qvWall), median(qvCpu));
    std::printf("%-12s | %9.2f %8.2f\n", "qvsame.exe", median(sameWall), median(sameCpu));
    std::printf("ratio qv.exe / qvsame.exe: %.2f (wall), %.2f (cpu)\n", median(qvWall) / median(sameWall),
                median(sameCpu) > 0 ? median(qvCpu) / median(sameCpu) : 0.0);
    std::fflush(stdout);

    if (rounds > 0) benchApache(inst, perRound, rounds, first.body.size());
    printLoad("after");
    return 0;
}
