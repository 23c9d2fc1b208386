// The check before a home folder's delete, on real folders of a throw-away
// installation: each layout and what the check finds in it.
#include "qvtest/install.h"
#include "qvtest/tempdir.h"

#include "config/cfgHomeGuard.h"

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>

#include <functional>

// A finding as a failed check prints it.
void PrintTo(const HomeFinding& f, std::ostream* os) {
    *os << "{found " << int(f.found) << ", kind " << int(f.kind) << ", name \"" << f.name << "\", folder \""
        << f.folder << "\", entry \"" << f.entry << "\"}";
}

namespace {

namespace fs = std::filesystem;
using Findings = std::vector<HomeFinding>;

// A layout around the home folder <installation>\shares\homes\gone of the
// account "gone" (not written: every account file is another's), and what
// the check finds there.
struct GuardCase {
    // Also used as the test name through INSTANTIATE_TEST_SUITE_P, so it must be a valid gtest
    // name.
    std::string label;
    // Lays out the case; gives the findings expected.
    std::function<Findings(const qvtest::Installation&, const fs::path& home, const std::string& homeWin)> setUp;
    // Compared with check.held; it is set to false only for the cases where home is itself a link.
    bool held = true;  // the folder is held open for its removal
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.label; }

void plant(const fs::path& p) { qvtest::writeFile(p, "planted"); }

// Each test gets a fresh installation with no programs.
class HomeGuard : public ::testing::TestWithParam<GuardCase> {
protected:
    qvtest::Installation inst{{.programs = {}}};
};

// The layout is built in this order: the User Home Folder shares\homes, then the root "pub" at
// shares\pub, then the case's own layout. Only after that are the page's records set, the snapshot
// taken and the check run.
TEST_P(HomeGuard, FindsWhatTheFolderMeets) {
    const GuardCase& c = GetParam();
    inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
    inst.writeRoot("pub", inst.win("shares\\pub"));
    fs::create_directories(inst.path("shares/pub"));
    const fs::path home = inst.path("shares/homes/gone");
    const std::string homeWin = inst.win("shares\\homes\\gone");
    const Findings want = c.setUp(inst, home, homeWin);
    // symlink_status counts a link as present even when its target is missing, so nothing is
    // planted through a link; a plain missing home gets one file.
    if (!fs::exists(fs::symlink_status(home))) plant(home / "mine.txt");
    // The page's own records stay as they are.
    cfgRoot.setProperty(kCfgRootPathName, "page's root");
    cfgPermission.setProperty(kCfgPermPathName, "page's permission");
    // A link is looked at, never followed (nor listed here: one to itself
    // cannot be).
    const fs::path snapped = fs::is_symlink(home) ? inst.path("qvinst") : inst.root();
    // The log folders are left out, so only changes elsewhere in the snapshot fail the test.
    const auto before = qvtest::snapshot(snapped, {"qvinst/log", "log"});

    const HomeCheck check = cfgHomeCheck(inst.win("shares\\homes"), homeWin, 2, "gone", "test");
    EXPECT_EQ(check.findings, want);
    EXPECT_EQ(bool(check.held), c.held);
    // The check must leave the page's in-memory root and permission records as they were.
    EXPECT_EQ(cfgRoot.property(kCfgRootPathName), "page's root");
    EXPECT_EQ(cfgPermission.property(kCfgPermPathName), "page's permission");
    EXPECT_EQ(qvtest::snapshot(snapped, {"qvinst/log", "log"}), before) << "the check changes nothing";
}

// Builds an expected finding; name, folder and entry default to empty.
HomeFinding found(HomeFound f, HomeGuarded kind, std::string name = "", std::string folder = "",
                  std::string entry = "") {
    return {f, kind, std::move(name), std::move(folder), std::move(entry)};
}

const GuardCase kGuardCases[] = {
    {"OwnFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         // A link leading below a published folder from inside home is no finding.
         plant(home / "sub/inner/f.txt");
         // A link into a published folder (not to it, nor above it).
         plant(inst.path("shares/pub/keep/k.txt"));
         fs::create_directory_symlink(inst.path("shares/pub/keep"), home / "sub/keep");
         return Findings{};
     }},
    {"HoldsARootsFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "site/index.html");
         // A root whose folder is inside home is reported as held, by the root's alias.
         inst.writeRoot("inroot", inst.win("shares\\homes\\gone\\site"));
         return Findings{found(HomeFound::kHolds, HomeGuarded::kRoot, "inroot")};
     }},
    {"IsAPermissionsFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         fs::create_directories(home);
         // The root "top" at shares lists the permission "deep", whose relative path homes\gone is
         // exactly home, so home is reported as that permission's folder.
         inst.writeCfg("cfg\\root", "top", kCfgKindRoot, {"top", inst.win("shares"), "1"}, {"deep"});
         inst.writePermission("deep", "top", "homes\\gone", {});
         return Findings{found(HomeFound::kIs, HomeGuarded::kPermission, "deep")};
     }},
    {"HoldsAnAnonymousFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "public/readme.txt");
         inst.writeCfg("cfg\\root", "hroot", kCfgKindRoot, {"hroot", inst.win("shares\\homes"), "1"},
                       {"Anonymous_Folder3"});
         // Slot 3's folder gone\public lies under the root hroot at shares\homes, so it falls
         // inside home; the finding names the slot number.
         inst.writeAnonymous({{"", "", ""}, {"", "", ""}, {"hroot", "gone\\public", "1"}});
         return Findings{found(HomeFound::kHolds, HomeGuarded::kAnonymous, "3")};
     }},
    {"IsAnotherAccountsHomeFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         fs::create_directories(home);
         // A type 1 account named "Gone." is found to have this folder as its home folder,
         // although the folder is named gone.
         inst.writeAccount(1, "Gone.", false);
         return Findings{found(HomeFound::kIs, HomeGuarded::kHome, "Gone.")};
     }},
    {"HoldsAnEarlierHomeFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "al/cv.txt");
         inst.writeAccount(2, "al", false);
         // The list names shares\homes\gone as an earlier User Home Folder, so the folder al
         // inside it is al's earlier home.
         qvtest::writeFile(inst.path("qvinst/cfg/general/qvhomes.lst"), inst.win("shares\\homes\\gone") + "\r\n");
         return Findings{found(HomeFound::kHolds, HomeGuarded::kEarlierHome, "al", inst.win("shares\\homes\\gone\\al"))};
     }},
    {"LiesInAnEarlierHomeFolder",
     [](const qvtest::Installation& inst, const fs::path&, const std::string&) {
         // The User Home Folder is al's earlier home folder moved.
         fs::create_directories(inst.path("shares/h1"));
         fs::create_directories(inst.path("shares/homes"));
         // shares\homes becomes a link to h1\al. With h1 on the list, the real location of home
         // lies inside al's earlier home.
         fs::rename(inst.path("shares/homes"), inst.path("shares/h1/al"));
         fs::create_directory_symlink(inst.path("shares/h1/al"), inst.path("shares/homes"));
         inst.writeAccount(2, "al", false);
         qvtest::writeFile(inst.path("qvinst/cfg/general/qvhomes.lst"), inst.win("shares\\h1") + "\r\n");
         return Findings{found(HomeFound::kLiesIn, HomeGuarded::kEarlierHome, "al", inst.win("shares\\h1\\al"))};
     }},
    {"HoldsTheUploadTemporaryFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "tmp/upload.part");
         // The upload temporary folder is set inside home.
         inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")},
                         {kCfgMainUploadTempFolder, inst.win("shares\\homes\\gone\\tmp")}});
         return Findings{found(HomeFound::kHolds, HomeGuarded::kUploadFolder)};
     }},
    {"IsTheUserHomeFolderThroughALink",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         fs::create_directories(inst.path("shares/homes"));
         // home is a link to the User Home Folder itself; the case passes false for held.
         fs::create_directory_symlink(inst.path("shares/homes"), home);
         return Findings{found(HomeFound::kIs, HomeGuarded::kUserHomeFolder)};
     },
     false},
    {"HoldsALinkToARootsFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         fs::create_directories(home);
         // A link inside home that leads to the root pub is reported with the link's own path as
         // the entry.
         fs::create_directory_symlink(inst.path("shares/pub"), home / "data");
         return Findings{found(HomeFound::kLinkTo, HomeGuarded::kRoot, "pub", "", homeWin + "\\data")};
     }},
    {"HoldsALinkAboveARootsFolder",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         fs::create_directories(home);
         // A link inside home leading to shares, which holds pub, is reported as leading to the
         // folder that holds the root.
         fs::create_directory_symlink(inst.path("shares"), home / "up");
         return Findings{found(HomeFound::kLinkToHolder, HomeGuarded::kRoot, "pub", "", homeWin + "\\up")};
     }},
    {"ARootThatCannotBeRead",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         fs::create_directories(home);
         // A root file that cannot be parsed is reported as unchecked, under the name its file
         // name gives.
         qvtest::writeFile(inst.path("qvinst/cfg/root/torn.cfg"), "a line cut off before its separators\r\n");
         return Findings{found(HomeFound::kUnchecked, HomeGuarded::kRoot, "torn")};
     }},
    {"LeadsToItself",
     [](const qvtest::Installation&, const fs::path& home, const std::string&) {
         fs::create_directories(home.parent_path());
         // A link to itself cannot be resolved; the case passes false for held.
         fs::create_directory_symlink(home, home);
         return Findings{found(HomeFound::kUnresolved, HomeGuarded::kHome)};
     },
     false},
    {"ALinkToAFolderOfNoOne",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(inst.path("shares/elsewhere/e.txt"));
         fs::create_directories(home.parent_path());
         // A link to a folder no record uses gives no finding, and the case passes false for held.
         fs::create_directory_symlink(inst.path("shares/elsewhere"), home);
         return Findings{};
     },
     false},
    // The earlier User Home Folders, known or not.
    {"WithTheListAFolderNamedLikeAnAccountIsNoReason",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         // While the list of earlier User Home Folders exists, the folder Alice and the parent
         // named homes give no finding, even though both share a name with an account.
         inst.writeAccount(2, "alice", false);
         inst.writeAccount(2, "homes", false);
         plant(home / "Alice/a.txt");
         return Findings{};
     }},
    {"WithoutTheListAFolderNamedByAnAccountInside",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         // Without the list, "alice." matches the folder alice directly inside home, while
         // deep\ALICE one level further down is not reported.
         fs::remove(inst.path("qvinst/cfg/general/qvhomes.lst"));
         inst.writeAccount(2, "alice.", false);
         plant(home / "deep/ALICE/a.txt");
         plant(home / "alice/b.txt");
         return Findings{found(HomeFound::kNamedInside, HomeGuarded::kHome, "alice.", "", homeWin + "\\alice"),};
     }},
    {"WithoutTheListAFolderNamedByAnAccountAbove",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         fs::remove(inst.path("qvinst/cfg/general/qvhomes.lst"));
         // Without the list, a type 1 account named "Shares" matches the folder shares above home,
         // and that folder is reported.
         inst.writeAccount(1, "Shares", true);
         plant(home / "a.txt");
         return Findings{found(HomeFound::kNamedAbove, HomeGuarded::kHome, "Shares", "", inst.win("shares"))};
     }},
    {"ABegunListNamesAKnownEarlierHomeFolderOnce",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         // A first line that is not a folder does not stop the list from being used, and the known
         // earlier home is reported only once.
         qvtest::writeFile(inst.path("qvinst/cfg/general/qvhomes.lst"),
                           "?\r\n" + inst.win("shares\\homes\\gone") + "\r\n");
         inst.writeAccount(2, "al", false);
         plant(home / "al/cv.txt");
         return Findings{found(HomeFound::kHolds, HomeGuarded::kEarlierHome, "al", inst.win("shares\\homes\\gone\\al"))};
     }},
};

// Names each instantiated test after its case label.
INSTANTIATE_TEST_SUITE_P(Layouts, HomeGuard, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.label; });

} // namespace
