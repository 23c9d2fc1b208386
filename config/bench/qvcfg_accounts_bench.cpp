// Times the configuration pages that list or count every account, on
// installations of 10,000 and 50,000 user accounts: the configuration
// summary (which counts them) and the users page's "choose an account" list
// (which lists them all), each a whole qvcfg.exe request of the built-in
// administrator. Next to them, in the same run and turn about, this process
// reads every account file once (open, read, close): what any page that
// looked into each account would at least cost.
//
//   qvcfg_accounts_bench [<bin folder>] [<parent of the temporary root>] [<repeats>]
//
// It prints medians per request (from its start to the program's end, the
// page read), the ratio of 50,000 to 10,000 accounts
// (5.0 is linear), and each page against reading the files.
#include "qvtest/bench.h"
#include "qvtest/install.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using qvtest::Clock;
using qvtest::median;
using qvtest::millisSince;
namespace fs = std::filesystem;

constexpr int kSizes[] = {10000, 50000};

std::string accountId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "user%06d", i);
    return id;
}

// Reads every account file of the folder; the bytes read.
size_t readAll(const fs::path& folder, int count) {
    size_t bytes = 0;
    std::string buf;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(folder / (accountId(i) + ".cfg"), std::ios::binary);
        buf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes += buf.size();
    }
    return bytes;
}

struct Figures {
    double summary = 0, choose = 0, read = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::string binDir = argc > 1 ? argv[1] : QV_BIN_DIR;
    const std::string tmpParent = argc > 2 ? argv[2] : "/tmp";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("qvcfg.exe with many accounts (median of %d, turn about); load average %.2f %.2f %.2f\n\n",
                repeats, load[0], load[1], load[2]);

    qvtest::Installation inst({.programs = {"qvcfg.exe"}, .bin = binDir, .parent = tmpParent});
    inst.writeDefaultAdmin();
    // One account written by the store, copied under every other name.
    inst.writeAccount(2, accountId(0), false);
    const fs::path users = inst.path("qvinst/cfg/user/user");
    const std::string model = qvtest::readFile(users / (accountId(0) + ".cfg"));
    const size_t idAt = model.find(accountId(0));

    const auto post = [&](const std::string& fcb) {
        return inst.run("qvcfg.exe", qvtest::Request::post(qvtest::formBody(qvtest::session("0", "1", fcb)),
                                                           "application/x-www-form-urlencoded", "127.0.0.1"));
    };

    std::printf("%8s | %10s %10s %10s | %13s %13s\n", "accounts", "summary ms", "choose ms", "read ms",
                "summary/read", "choose/read");
    Figures at[2];
    int made = 1;
    for (int k = 0; k < 2; ++k) {
        const int n = kSizes[k];
        for (; made < n; ++made) {
            std::string bytes = model;
            if (idAt != std::string::npos) bytes.replace(idAt, accountId(0).size(), accountId(made));
            std::ofstream(users / (accountId(made) + ".cfg"), std::ios::binary) << bytes;
        }
        std::vector<double> summary, choose, read;
        for (int r = 0; r <= repeats; ++r) {
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (turn + r) % 3;
                const auto t = Clock::now();
                if (which == 0) {
                    const qvtest::Response s = post("20");
                    const double ms = s.wallMs;
                    if (!s.has(">" + std::to_string(n) + "</FONT></TD>")) {
                        std::fprintf(stderr, "qvcfg_accounts_bench: the summary does not count %d users\n", n);
                        return 1;
                    }
                    if (r > 0) summary.push_back(ms);
                } else if (which == 1) {
                    const qvtest::Response c = post("41");
                    const double ms = c.wallMs;
                    if (c.count("<OPTION VALUE=\"2user") != n) {
                        std::fprintf(stderr, "qvcfg_accounts_bench: the list does not offer %d users\n", n);
                        return 1;
                    }
                    if (r > 0) choose.push_back(ms);
                } else {
                    readAll(users, n);
                    if (r > 0) read.push_back(millisSince(t));
                }
            }
        }
        at[k] = {median(summary), median(choose), median(read)};
        std::printf("%8d | %10.1f %10.1f %10.1f | %13.2f %13.2f\n", n, at[k].summary, at[k].choose, at[k].read,
                    at[k].summary / at[k].read, at[k].choose / at[k].read);
        std::fflush(stdout);
    }
    std::printf("\n50,000 / 10,000 accounts (5.0 is linear): summary %.2f, choose an account %.2f, "
                "reading the files %.2f\n",
                at[1].summary / at[0].summary, at[1].choose / at[0].choose, at[1].read / at[0].read);
    getloadavg(load, 3);
    std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
