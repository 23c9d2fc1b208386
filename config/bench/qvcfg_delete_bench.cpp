// Times the users page's delete of an account whose home folder holds many
// links, on an installation of many accounts: the delete first tells where
// each link leads and which account's home folder or published folder lies
// there. Two builds side by side, turn about: the programs of this build
// and those of another (the build before a change), each on an
// installation of its own laid out the same way.
//
//   qvcfg_delete_bench [<bin folder>] [<bin folder of the other build>] [<parent of the temporary root>]
//                      [<links>] [<accounts>] [<repeats>]
//
// The home folder holds <links> links to folders of no account and one to
// the published folder, so each delete keeps it (and can be asked again):
// every request checks every link. It prints the median of each build (a
// request from its start to the program's end, its page read) and their
// ratio.
#include "common/modCmnCfg.h"
#include "qvtest/bench.h"
#include "platform/fs.h"
#include "qvtest/install.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using qvtest::median;
namespace fs = std::filesystem;

std::string accountId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "user%06d", i);
    return id;
}

constexpr const char* kGone = "gone";

// An installation of the programs of bin with the accounts and the links.
struct Side {
    std::unique_ptr<qvtest::Installation> inst;
    std::string goneFile;  // the suspended account's bytes, written again before each delete
    std::vector<double> ms;

    Side(const std::string& bin, const std::string& parent, int links, int accounts) {
        inst = std::make_unique<qvtest::Installation>(
            qvtest::Installation::Options{.programs = {"qvcfg.exe"}, .bin = bin, .parent = parent});
        fs::create_directories(inst->path("shares/homes"));
        fs::create_directories(inst->path("shares/pub"));
        inst->writeMain({{kCfgMainUserHomeFolder, inst->win("shares\\homes")}});
        inst->writeDefaultAdmin();
        inst->writeRoot("pub", inst->win("shares\\pub"));
        inst->writeAccount(2, accountId(0), false);
        const fs::path users = inst->path("qvinst/cfg/user/user");
        const std::string model = qvtest::readFile(users / (accountId(0) + ".cfg"));
        const size_t idAt = model.find(accountId(0));
        for (int i = 1; i < accounts; ++i) {
            std::string bytes = model;
            if (idAt != std::string::npos) bytes.replace(idAt, accountId(0).size(), accountId(i));
            std::ofstream(users / (accountId(i) + ".cfg"), std::ios::binary) << bytes;
        }
        // Suspended, as the delete asks: its file moved into the suspended folder.
        inst->writeAccount(2, kGone, true);
        const std::string gone = std::string("qvinst/cfg/user/user/") + kGone + ".cfg";
        const std::string suspended = std::string("qvinst/cfg/user/user/susp/") + kGone + ".cfg";
        if (!platform::fs::rename(inst->win(gone), inst->win(suspended)).ok())
            std::fprintf(stderr, "qvcfg_delete_bench: cannot suspend %s\n", kGone);
        goneFile = qvtest::readFile(users / "susp" / (std::string(kGone) + ".cfg"));
        const fs::path home = inst->path("shares/homes/" + std::string(kGone));
        fs::create_directories(home);
        for (int i = 0; i < links; ++i)
            fs::create_directory_symlink(inst->path("elsewhere/" + std::to_string(i)), home / ("l" + std::to_string(i)));
        fs::create_directory_symlink(inst->path("shares/pub"), home / "published");
    }

    // One delete; false when the page is not the one expected.
    bool run(bool keep) {
        inst->activate();  // its session key signs the request
        std::ofstream(inst->path("qvinst/cfg/user/user/susp/" + std::string(kGone) + ".cfg"), std::ios::binary)
            << goneFile;
        const qvtest::Fields fields =
            qvtest::with(qvtest::session("0", "1", "72"), {{"cuct", "2"}, {"cuid", kGone}, {"cfdlt", "1"}});
        const qvtest::Response r = inst->run(
            "qvcfg.exe", qvtest::Request::post(qvtest::formBody(fields), "application/x-www-form-urlencoded",
                                               "127.0.0.1"));
        if (!r.has("was kept: it holds the link ")) {
            const size_t at = r.body.find("&nbsp;");
            std::fprintf(stderr, "qvcfg_delete_bench: the page says: %s\n",
                         at == std::string::npos ? r.body.substr(0, 400).c_str() : r.body.substr(at, 400).c_str());
            return false;
        }
        if (keep) ms.push_back(r.wallMs);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::string binDir = argc > 1 ? argv[1] : QV_BIN_DIR;
    const std::string otherBin = argc > 2 ? argv[2] : QV_BIN_DIR;
    const std::string tmpParent = argc > 3 ? argv[3] : "/tmp";
    const int links = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10000;
    const int accounts = argc > 5 ? std::max(1, std::atoi(argv[5])) : 20000;
    const int repeats = argc > 6 ? std::max(1, std::atoi(argv[6])) : 7;

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("delete of a home folder with %d links, %d accounts (median of %d, turn about); "
                "load average %.2f %.2f %.2f\n",
                links, accounts, repeats, load[0], load[1], load[2]);
    std::printf("this build: %s\nother build: %s\n\n", binDir.c_str(), otherBin.c_str());

    Side sides[2] = {Side(binDir, tmpParent, links, accounts), Side(otherBin, tmpParent, links, accounts)};
    for (int r = 0; r <= repeats; ++r)
        for (int turn = 0; turn < 2; ++turn) {
            Side& side = sides[(turn + r) % 2];
            if (!side.run(r > 0)) {
                std::fprintf(stderr, "qvcfg_delete_bench: the delete did not keep the folder for its links\n");
                return 1;
            }
        }
    const double mine = median(sides[0].ms), other = median(sides[1].ms);
    std::printf("%12s | %10s\n", "build", "delete ms");
    std::printf("%12s | %10.1f\n", "this", mine);
    std::printf("%12s | %10.1f\n", "other", other);
    std::printf("\nthis / other: %.2f\n", mine / other);
    getloadavg(load, 3);
    std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
