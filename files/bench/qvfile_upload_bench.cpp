// Times uploads of one file through qvfile.exe next to a CGI program in C
// that copies its standard input into a file (qv_stdin_copy_cgi, built with
// the rest), the two alternated in one run, and prints the median
// milliseconds and MiB/s of each and the ratio of qvfile.exe's throughput to
// the copy's (1.0: as fast as the copy); run directly also the CPU (user +
// system) milliseconds of each process and their ratio.
//
//   qvfile_upload_bench [<bin folder>] [<repeats>] [<direct MiB,...>] [<Apache MiB,...>] [<entries>]
//
// Defaults: the build's bin folder, 5 repeats (after one warm-up of each),
// 64 MiB run directly, 64 and 1024 MiB through Apache. The installation
// lies in the temporary folder (TMPDIR); each upload stores the file in a
// published folder, which is emptied again after each request.
//
// Run directly: each request is a new process with the CGI variables of a
// logged-on administrator's upload and the multipart body on standard input
// through a pipe, its output read through a pipe, as the web server runs it;
// the copy program gets the same body the same way. Through Apache: the
// serve configuration of tools/apache-conf.sh on the loopback port
// QUORVEL_BENCH_PORT (a free one when unset), started by the benchmark (as root it runs the programs as www-data), each
// body sent over a new connection from a file.
//
// Then 15 small files in one request, run directly, into a folder of
// <entries> files (default 100,000; 0 leaves it out) next to the same
// request into an empty folder, alternated: each file's free-name test and
// save look for its name in any letter case among the folder's entries.
// Empty size lists ("") leave the single-file uploads out.
#include "qvtest/bench.h"
#include "qvtest/install.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qvtest::Clock;
using qvtest::median;
using qvtest::millisSince;

constexpr size_t kMiB = 1024 * 1024;

std::vector<size_t> sizeList(const char* text) {
    std::vector<size_t> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(size_t(std::stoul(item)));
    return out;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// A file of random bytes (binary content with line ends and dashes where
// chance puts them).
void writeContent(const fs::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 gen(7);
    std::vector<uint64_t> block(kMiB / 8);
    for (size_t done = 0; done < bytes; done += kMiB) {
        for (auto& v : block) v = gen();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(std::min(kMiB, bytes - done)));
    }
    check(bool(out), "cannot write the content file");
}

std::string readBytes(const fs::path& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string s(bytes, '\0');
    in.read(s.data(), std::streamsize(bytes));
    check(size_t(in.gcount()) == bytes, "cannot read the content file");
    return s;
}

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        check(w > 0, "write to the web server failed");
        p += w;
        n -= size_t(w);
    }
}


int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

class Bench {
public:
    explicit Bench(const std::string& binDir)
        : root_(qvtest::ownDriveC()), inst_(root_, {.programs = {"qvfile.exe"}, .bin = binDir}) {
        inst_.writeAccount(1, "bench", false);
        fs::create_directories(target());
        inst_.writeRoot("target", inst_.win("shares/target"));
        fs::copy_file(QV_STDIN_COPY_CGI, inst_.scripts() / "stdincopy.exe", fs::copy_options::overwrite_existing);
        fs::permissions(inst_.scripts() / "stdincopy.exe", fs::perms(0755));
        const auto [body, type] = qvtest::multipart({}, {{"file1", "upload.bin", ""}});
        type_ = type;
        suffix_ = "\r\n--" + std::string(qvtest::kBoundary) + "--\r\n";
        check(body.size() >= suffix_.size() && body.compare(body.size() - suffix_.size(), suffix_.size(), suffix_) == 0,
              "unexpected multipart layout");
    }
    ~Bench() { stopApache(); }

    fs::path target() const { return inst_.path("shares/target"); }
    fs::path crowded() const { return inst_.path("shares/crowded"); }

    // A folder of entries files next to the target, published as "crowded".
    void fillCrowded(size_t entries) {
        fs::create_directories(crowded());
        for (size_t i = 0; i < entries; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/entry-%07zu.dat", i);
            std::ofstream(crowded().string() + name) << i;
        }
        inst_.writeRoot("crowded", inst_.win("shares/crowded"));
    }

    // One request uploading the files into the published folder alias
    // (run directly): wall and CPU milliseconds.
    std::pair<double, double> uploadMany(const std::string& alias, const std::vector<qvtest::UploadFile>& files) const {
        const auto fields = qvtest::with(qvtest::session(qvtest::Kind::administrator, "bench", "87"),
                                         {{"dfdrttp", "01"}, {"dfdrtpa", alias}, {"dfdrpr", ""}, {"dfdrcn", alias}});
        const auto [body, type] = qvtest::multipart(fields, files);
        const qvtest::Request request = qvtest::Request::post(body, type);
        const auto t = Clock::now();
        const qvtest::Response r = inst_.run("qvfile.exe", request);
        const double ms = millisSince(t);
        check(r.exitedOk() && r.has("NAME=\"frmUpload\"") && !r.has("Not stored"), "the upload of many files failed");
        return {ms, r.cpuMs};
    }
    fs::path stored() const { return target() / "upload.bin"; }
    fs::path copied() const { return inst_.path("qvinst/qvtmp/stdin-copy.bin"); }

    // The body up to the file's content, with a fresh session.
    std::string prefix() const {
        const auto fields = qvtest::with(qvtest::session(qvtest::Kind::administrator, "bench", "87"),
                                         {{"dfdrttp", "01"}, {"dfdrtpa", "target"}, {"dfdrpr", ""}, {"dfdrcn", "target"}});
        const std::string body = qvtest::multipart(fields, {{"file1", "upload.bin", ""}}).first;
        return body.substr(0, body.size() - suffix_.size());
    }
    const std::string& suffix() const { return suffix_; }

    // Runs a program of the scripts folder directly with the body: wall and
    // CPU (user + system) milliseconds.
    std::pair<double, double> direct(const std::string& program, const std::string& body) const {
        qvtest::Request request = qvtest::Request::post(body, type_);
        request.set("SCRIPT_FILENAME", (inst_.scripts() / program).string());
        const auto t = Clock::now();
        const qvtest::Response r = inst_.run(program, request);
        const double ms = millisSince(t);
        check(r.exitedOk() && (program == "qvfile.exe" ? r.has("NAME=\"frmUpload\"") : r.has("ok")),
              program + " did not answer as expected");
        return {ms, r.cpuMs};
    }

    void startApache() {
        port_ = qvtest::benchPort();
        check(port_ > 0, "no port for the web server");
        const std::string conf = (root_ / "apache/httpd.conf").string();
        const std::string make = "'" + std::string(QV_SOURCE_DIR) + "/tools/apache-conf.sh' '" + root_.string() +
                                 "' " + std::to_string(port_);
        check(std::system(make.c_str()) == 0, "tools/apache-conf.sh failed");
        if (::geteuid() == 0) {
            // The web server's programs run as www-data.
            fs::permissions(root_, fs::perms(0755));
            check(std::system(("chown -R www-data: '" + root_.string() + "'").c_str()) == 0, "chown failed");
        }
        apache_ = ::fork();
        check(apache_ >= 0, "fork failed");
        if (apache_ == 0) {
            ::setpgid(0, 0);
            // Where Debian keeps it (a normal user's PATH leaves /usr/sbin out).
            ::execl("/usr/sbin/apache2", "apache2", "-DFOREGROUND", "-f", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(apache_, apache_);
        for (int i = 0; i < 300; ++i) {
            if (const int s = connectTo(port_); s >= 0) {
                ::close(s);
                return;
            }
            int status = 0;
            check(::waitpid(apache_, &status, WNOHANG) == 0, "Apache did not start (see " + conf + ")");
            ::usleep(50000);
        }
        throw std::runtime_error("Apache did not start listening");
    }

    void stopApache() {
        if (apache_ <= 0) return;
        ::kill(-apache_, SIGTERM);
        int status = 0;
        ::waitpid(apache_, &status, 0);
        apache_ = -1;
    }

    // One POST through Apache: the prefix, `bytes` bytes of the content file,
    // the closing line; the answer read to its end.
    double throughApache(const std::string& program, const fs::path& content, size_t bytes) const {
        const std::string head = prefix();
        const size_t length = head.size() + bytes + suffix_.size();
        const std::string request = "POST /cgi-bin/qv/" + program + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                    "Content-Type: " + type_ + "\r\nContent-Length: " + std::to_string(length) +
                                    "\r\nConnection: close\r\n\r\n" + head;
        const int file = ::open(content.c_str(), O_RDONLY | O_CLOEXEC);
        check(file >= 0, "cannot open the content file");
        const auto t = Clock::now();
        const int s = connectTo(port_);
        check(s >= 0, "cannot reach Apache");
        writeAll(s, request.data(), request.size());
        off_t at = 0;
        while (size_t(at) < bytes) {
            const ssize_t n = ::sendfile(s, file, &at, bytes - size_t(at));
            if (n < 0 && errno == EINTR) continue;
            check(n > 0, "sending the body failed");
        }
        writeAll(s, suffix_.data(), suffix_.size());
        std::string answer;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(s, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            answer.append(buf, size_t(n));
        }
        const double ms = millisSince(t);
        ::close(s);
        ::close(file);
        check(answer.rfind("HTTP/1.1 200", 0) == 0 &&
                  (program == "qvfile.exe" ? answer.find("NAME=\"frmUpload\"") : answer.find("ok")) != std::string::npos,
              program + " through Apache: " + answer.substr(0, 200));
        return ms;
    }

private:
    const fs::path& root_;
    qvtest::Installation inst_;
    std::string type_;
    std::string suffix_;
    int port_ = 0;
    pid_t apache_ = -1;
};

struct Row {
    std::string where;
    size_t mib;
    double qvMs, copyMs;
    double qvCpu = 0, copyCpu = 0;  // run directly only
};

void printRow(const Row& r) {
    const double mb = double(r.mib);
    std::printf("%-7s %6zu | %10.1f %8.0f | %10.1f %8.0f | %6.2f", r.where.c_str(), r.mib, r.qvMs,
                mb * 1000.0 / r.qvMs, r.copyMs, mb * 1000.0 / r.copyMs, r.copyMs / r.qvMs);
    if (r.qvCpu > 0 && r.copyCpu > 0)
        std::printf(" | %8.1f %8.1f %6.2f", r.qvCpu, r.copyCpu, r.copyCpu / r.qvCpu);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const std::string binDir = argc > 1 && *argv[1] ? argv[1] : QV_BIN_DIR;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<size_t> directSizes = sizeList(argc > 3 ? argv[3] : "64");
    const std::vector<size_t> apacheSizes = sizeList(argc > 4 ? argv[4] : "64,1024");
    const size_t crowdedEntries = argc > 5 ? size_t(std::stoul(argv[5])) : 100000;

    try {
        Bench bench(binDir);
        size_t largest = 0;
        for (size_t s : directSizes) largest = std::max(largest, s);
        for (size_t s : apacheSizes) largest = std::max(largest, s);
        const fs::path content = bench.target().parent_path() / "content.bin";
        writeContent(content, largest * kMiB);

        std::printf("qvfile.exe upload of one file, and a C CGI program copying standard input to a file\n"
                    "(median of %d, the two alternated; ratio = the copy's time / qvfile.exe's time)\n"
                    "load average at the start: %s\n\n",
                    repeats, loadAverage().c_str());
        std::printf("%-7s %6s | %10s %8s | %10s %8s | %6s | %8s %8s %6s\n", "where", "MiB", "qvfile ms", "MiB/s",
                    "copy ms", "MiB/s", "ratio", "qv cpu", "copy cpu", "ratio");
        std::vector<Row> rows;
        const auto clear = [&] {
            std::error_code ec;
            fs::remove(bench.stored(), ec);
            fs::remove(bench.copied(), ec);
        };
        for (const size_t mib : directSizes) {
            const std::string data = readBytes(content, mib * kMiB);
            const std::string body = bench.prefix() + data + bench.suffix();
            std::vector<double> qv, copy, qvCpu, copyCpu;
            for (int r = 0; r <= repeats; ++r) {
                clear();
                const auto [q, qc] = bench.direct("qvfile.exe", body);
                check(r > 0 || qvtest::readFile(bench.stored()) == data, "the stored file differs from the upload");
                check(fs::file_size(bench.stored()) == data.size(), "the stored file has another size");
                clear();
                const auto [c, cc] = bench.direct("stdincopy.exe", body);
                check(fs::file_size(bench.copied()) == body.size(), "the copy has another size");
                if (r == 0) continue;  // a warm-up run of each
                qv.push_back(q);
                copy.push_back(c);
                qvCpu.push_back(qc);
                copyCpu.push_back(cc);
            }
            clear();
            rows.push_back({"direct", mib, median(qv), median(copy), median(qvCpu), median(copyCpu)});
            printRow(rows.back());
        }
        if (!apacheSizes.empty()) {
            bench.startApache();
            for (const size_t mib : apacheSizes) {
                std::vector<double> qv, copy;
                for (int r = 0; r <= repeats; ++r) {
                    clear();
                    const double q = bench.throughApache("qvfile.exe", content, mib * kMiB);
                    check(fs::file_size(bench.stored()) == mib * kMiB, "the stored file has another size");
                    clear();
                    const double c = bench.throughApache("stdincopy.exe", content, mib * kMiB);
                    check(fs::file_size(bench.copied()) > mib * kMiB, "the copy is short");
                    if (r == 0) continue;
                    qv.push_back(q);
                    copy.push_back(c);
                }
                clear();
                rows.push_back({"Apache", mib, median(qv), median(copy)});
                printRow(rows.back());
            }
            bench.stopApache();
        }
        fs::remove(content);

        if (crowdedEntries > 0) {
            bench.fillCrowded(crowdedEntries);
            std::vector<qvtest::UploadFile> files;
            for (int i = 1; i <= 15; ++i)
                files.push_back({"file" + std::to_string(i), "small-" + std::to_string(i) + ".txt",
                                 "small file " + std::to_string(i) + "\n"});
            const auto clearSmall = [&](const fs::path& folder) {
                for (const auto& f : files) {
                    const fs::path stored = folder / f.fileName;
                    check(fs::file_size(stored) == f.content.size(), "an uploaded file is missing or short");
                    fs::remove(stored);
                }
            };
            std::vector<double> full, fullCpu, empty, emptyCpu;
            for (int r = 0; r <= repeats; ++r) {
                const auto [f, fc] = bench.uploadMany("crowded", files);
                clearSmall(bench.crowded());
                const auto [e, ec] = bench.uploadMany("target", files);
                clearSmall(bench.target());
                if (r == 0) continue;
                full.push_back(f);
                fullCpu.push_back(fc);
                empty.push_back(e);
                emptyCpu.push_back(ec);
            }
            const double fw = median(full), fc = median(fullCpu), ew = median(empty), ec = median(emptyCpu);
            std::printf("\n15 small files in one request into a folder of %zu entries and into an empty one\n"
                        "(run directly, median of %d, alternated)\n\n", crowdedEntries, repeats);
            std::printf("%-9s | %9s %8s | %9s %8s\n", "folder", "ms", "cpu ms", "ratio", "cpu ratio");
            std::printf("%-9s | %9.1f %8.1f | %9s %8s\n", "empty", ew, ec, "", "");
            std::printf("%-9s | %9.1f %8.1f | %9.2f %8.2f\n", "crowded", fw, fc, fw / ew, ec > 0 ? fc / ec : 0.0);
            std::printf("CPU ms per file added by the crowded folder: %.2f\n", (fc - ec) / 15.0);
            fs::remove_all(bench.crowded());
        }
        std::printf("\nload average at the end: %s\n", loadAverage().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvfile_upload_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
