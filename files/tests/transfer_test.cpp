// Folder addressing and access rights against a throw-away installation:
// which top-level folders each account type reaches, the paths they resolve
// to, the traversal attempts that must resolve to nothing, and the rights
// table.
#include "qvtransfer/modQvTransferShare.h"

#include "qvtest/install.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test starts on a fresh installation that SetUp fills with folders, links, root, permission,
// account and anonymous files. The tests set the global request context through request() and read
// the outcome through shownPath() and rights(), or they call the resolver directly with their own
// TransferData and Account.
class Transfer : public ::testing::Test {
protected:
    // Owns the installation for one test; TearDown releases it so the next test builds its own.
    std::unique_ptr<qvtest::Installation> site;
    fs::path native;  // the test's folder on disk
    std::string win;  // the same as a Windows path, no trailing "\"

    // The order matters: the folders and links must exist, and win must be known, before the
    // configuration files that name them by Windows path are written.
    void SetUp() override {
        site = std::make_unique<qvtest::Installation>(qvtest::Installation::Options{.language = false});
        native = site->root();
        // Reports/2006 serves the two-down cases, docs/inner serves anonymous folder 2 and
        // homes/ann/sub serves the case below a home; bob gets no folder, and outside/secret is
        // reached only through the link out.
        for (const char* f : {"data/shares/Reports/2006", "data/docs/inner", "homes/ann/sub", "homes/boss",
                              "outside/secret"})
            fs::create_directories(native / f);
        // A file outside every published folder, so the tree snapshot would show any change made
        // by reaching it.
        std::ofstream(native / "outside/secret/s.txt") << "secret";
        // A link below a published folder, leading outside it, and a published
        // folder that is itself a link.
        fs::create_directory_symlink(native / "outside", native / "data/shares/out");
        // A root folder may itself be a link, unlike the links below a top-level folder.
        fs::create_directory_symlink(native / "data/shares", native / "data/linkroot");
        // Gives Docs a link into the installation: it is refused when browsed, and
        // cmnOwnFolderAtOrIn counts it as an installation folder.
        fs::create_directory_symlink(native / "qvinst", native / "data/docs/instlink");
        win = site->win();

        // Public, Docs and LinkRoot are absolute drive paths of plain names and resolve. Relative,
        // DriveRelative and Dots break that rule and give "". Inst, Cfg and Pages land on the
        // installation's own folders. Bare is a bare drive, shown by its alias, and OneChar is no
        // drive path at all.
        site->writeRoot("Public", win + "\\data\\shares");
        site->writeRoot("Docs", win + "\\data\\docs");
        site->writeRoot("LinkRoot", win + "\\data\\linkroot");
        site->writeRoot("Relative", "data\\shares");
        site->writeRoot("DriveRelative", "C:data");
        site->writeRoot("Dots", win + "\\data\\..\\qvinst");
        site->writeRoot("Inst", win + "\\qvinst");
        site->writeRoot("Cfg", win + "\\qvinst\\cfg");
        site->writeRoot("Pages", win + "\\htdocs\\qv");
        site->writeRoot("Bare", "C:");
        site->writeRoot("OneChar", "C");
        // PermR sets the first and third values and must give the rights 001100010 (Read and
        // Download); PermW sets only the fourth and gives 101011100 (Write).
        site->writePermission("PermR", "Public", "Reports", {"1", "0", "1", "0"});
        site->writePermission("PermW", "Public", "", {"0", "0", "0", "1"});
        // None of these values is exactly "1", so only Open results.
        site->writePermission("PermOdd", "Public", "", {"01", "yes", "true", "1x"});
        // Root "Missing" is never written, so this permission resolves to nothing.
        site->writePermission("PermNoRoot", "Missing", "Reports", {"1", "1", "1", "1"});
        // The sub-path climbs out of the root's folder and must resolve to "".
        site->writePermission("PermUp", "Public", "..\\..\\outside", {"1", "1", "1", "1"});
        // Written but granted to no account, so naming it is refused.
        site->writePermission("NotGranted", "Public", "", {"1", "1", "1", "1"});
        // The third argument is the Home Folder flag (bob, false, has no home). ann's list grants
        // every permission above except NotGranted; boss, an administrator, gets none and may not
        // use permission aliases anyway.
        site->writeAccount(2, "ann", true, {"PermR", "PermW", "PermOdd", "PermNoRoot", "PermUp"});
        site->writeAccount(2, "bob", false, {"PermR"});
        site->writeAccount(1, "boss", true, {});
        writeAnonymous();
        // Homes resolve below this folder as win\homes\<ui>; for ann that is win\homes\ann.
        cfgMain.setProperty(kCfgMainUserHomeFolder, win + "\\homes");
    }
    void TearDown() override { site.reset(); }

    // Folder 1 is Public's Reports with Download, Upload and Read; folder 2 is Docs itself with
    // Download only; folder 3 stays unset, so it resolves to "". The index n counts from 1 here,
    // while the ByFolderID functions count from 0.
    static void writeAnonymous() {
        // Empties the namespace-level record first, so nothing from an earlier write carries over.
        cfgAnonymous.clear();
        auto set = [](int n, int field, const std::string& v) {
            cfgAnonymous.setProperty(cfgAnonymousIndex(n, field), v);
        };
        set(1, kCfgAnonRoot, "Public");
        set(1, kCfgAnonFolder, "Reports");
        set(1, kCfgAnonDownload, "1");
        set(1, kCfgAnonUpload, "1");
        set(1, kCfgAnonRead, "1");
        set(2, kCfgAnonRoot, "Docs");
        set(2, kCfgAnonDownload, "1");
        set(2, kCfgAnonUpload, "0");
        set(2, kCfgAnonRead, "0");
        cfgAnonymous.data.clear();
        cmnCfgHeaderSet(cfgAnonymous.header, kCfgKindAnonymous, kCfgAnonPropertyCount, 0, "");
        // Writes the record to the anonymous file; a result of 0 counts as success.
        ASSERT_EQ(cmnCfgWriteFileAnonymous(0), 0);
    }

    // Sets the request's account and shown address.
    static void request(const std::string& ut, const std::string& ui, const std::string& kind,
                        const std::string& id, const std::string& parent, const std::string& current,
                        const std::string& client = "192.0.2.7") {
        // Writes into the global request context that tnfsFolderFullPathName and
        // tnfsFolderAccessRightsCheck read. The server address is fixed and the default client
        // differs from it, so the built-in administrator counts as remote unless a test passes a
        // local client.
        RequestContext& rc = requestContext();
        rc.ut = ut;
        rc.ui = ui;
        rc.clientAddress = client;
        rc.serverAddress = "192.0.2.1";
        // A fresh TransferData empties every slot, including the clipboard ones, so nothing from
        // an earlier case leaks into the next.
        rc.transfer = TransferData{};
        rc.transfer[kTnfsFolderTopType] = kind;
        rc.transfer[kTnfsFolderTopAlias] = id;
        rc.transfer[kTnfsFolderParent] = parent;
        rc.transfer[kTnfsFolderCurrent] = current;
    }
    // Resolves the shown folder, slots 0 to 3, for the account set by request().
    static std::string shownPath() {
        return tnfsFolderFullPathName(kTnfsFolderTopType, kTnfsFolderTopAlias, kTnfsFolderParent,
                                      kTnfsFolderCurrent);
    }
    static std::string rights();

    // A snapshot of every entry below the test folder, to show that nothing
    // was touched.
    std::vector<std::string> tree() const {
        std::vector<std::string> out;
        // With the default iterator options, directory links are listed as entries but not
        // entered, so outside/secret appears only under outside.
        for (auto it = fs::recursive_directory_iterator(native); it != fs::recursive_directory_iterator(); ++it)
            out.push_back(it->path().string());
        // Sorting makes two snapshots comparable whatever the iteration order.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Declared ahead so rights() can use it; it is defined next to the rights table.
std::string flagsText(const FolderAccessRights& rights);

// Runs the check for the shown folder first, since folderAccessRights() holds only what a check
// filled in, then turns the nine flags into text.
std::string Transfer::rights() {
    tnfsFolderAccessRightsCheck();
    return flagsText(folderAccessRights());
}

// One row of the address table; path is relative to win, except "C:", which is compared as it
// stands.
struct AddressCase {
    std::string what, ut, ui, kind, id, parent, current;
    std::string path;  // below the test folder; "" for refused
};

// Which top-level folders each account type reaches, and where.
std::vector<AddressCase> addressCases() {
    // Each row is resolved as the shown folder. For "root, two down": kind "01" reads as 1, boss
    // has ut "1", Public gives win\data\shares, the chain's first segment Shares is the top's
    // shown name and is dropped, then Reports and 2006 are appended, giving
    // win\data\shares\Reports\2006. The same dropping makes ".." at the top and the "linkroot"
    // segment add nothing.
    return {
        // home folder
        {"user's home", "2", "ann", "00", "qvuhm", "", "Home", "\\homes\\ann"},
        {"home, id ignored", "2", "ann", "0", "anything", "Home", "sub", "\\homes\\ann\\sub"},
        {"administrator's home", "1", "boss", "00", "qvuhm", "", "Home", "\\homes\\boss"},
        {"user without home folder", "2", "bob", "00", "qvuhm", "", "Home", ""},
        {"built-in administrator has no home", "0", "1", "00", "qvuhm", "", "Home", ""},
        {"anonymous has no home", "3", "0", "00", "qvuhm", "", "Home", ""},
        // root aliases
        {"root, top", "1", "boss", "01", "Public", "", "Shares", "\\data\\shares"},
        {"root, 1 = 01", "1", "boss", "1", "Public", "", "Shares", "\\data\\shares"},
        {"root, two down", "1", "boss", "01", "Public", "Shares/Reports", "2006", "\\data\\shares\\Reports\\2006"},
        {"root, one down", "1", "boss", "01", "Public", "Shares", "Reports", "\\data\\shares\\Reports"},
        {"root, top name never reaches the path", "1", "boss", "01", "Public", "", "..", "\\data\\shares"},
        {"root that is itself a link", "1", "boss", "01", "LinkRoot", "linkroot", "Reports",
         "\\data\\linkroot\\Reports"},
        {"root for a user", "2", "ann", "01", "Public", "", "Shares", ""},
        {"root for anonymous", "3", "0", "1", "Public", "", "Shares", ""},
        {"missing root", "1", "boss", "01", "Nope", "", "Nope", ""},
        // permissions
        {"granted permission", "2", "ann", "02", "PermR", "", "Reports", "\\data\\shares\\Reports"},
        {"granted permission, below", "2", "ann", "02", "PermR", "Reports", "2006", "\\data\\shares\\Reports\\2006"},
        {"permission on the root's folder", "2", "ann", "02", "PermW", "", "Shares", "\\data\\shares"},
        {"permission not granted", "2", "ann", "02", "NotGranted", "", "Shares", ""},
        {"permission, other case than granted", "2", "ann", "02", "permr", "", "Reports", ""},
        {"permission of a missing root", "2", "ann", "02", "PermNoRoot", "", "Reports", ""},
        {"permission path climbing out", "2", "ann", "02", "PermUp", "", "outside", ""},
        {"permission for an administrator", "1", "boss", "02", "PermR", "", "Reports", ""},
        // anonymous folders
        {"anonymous folder 1", "3", "0", "03", "Folder1", "", "Reports", "\\data\\shares\\Reports"},
        {"anonymous folder 2", "3", "0", "03", "Folder2", "docs", "inner", "\\data\\docs\\inner"},
        {"anonymous folder 3 not configured", "3", "0", "03", "Folder3", "", "x", ""},
        {"anonymous id Folder4", "3", "0", "03", "Folder4", "", "x", ""},
        {"anonymous id Folder", "3", "0", "03", "Folder", "", "x", ""},
        {"anonymous id Folder0", "3", "0", "03", "Folder0", "", "x", ""},
        {"anonymous id with NUL", "3", "0", "03", std::string("Folder1\0", 8), "", "x", ""},
        {"anonymous id folder1", "3", "0", "03", "folder1", "", "x", ""},
        {"anonymous folder for a user", "2", "ann", "03", "Folder1", "", "Reports", ""},
        // drives
        {"drive for the built-in administrator", "0", "1", "04", "C", "", "C", "C:"},
        {"drive for an administrator", "1", "boss", "04", "C", "", "C", ""},
        {"drive not in the table", "0", "1", "04", "Q", "", "Q", ""},
        {"drive id of two letters", "0", "1", "04", "CC", "", "C", ""},
        // kinds
        {"kind 5", "1", "boss", "5", "Public", "", "Shares", ""},
        {"kind 7 of a file item", "1", "boss", "07", "Public", "", "Shares", ""},
    };
}

TEST_F(Transfer, AddressTableByKindAndUserType) {
    for (const auto& c : addressCases()) {
        request(c.ut, c.ui, c.kind, c.id, c.parent, c.current);
        // Refused rows expect "", the drive row expects "C:", and every other row expects win
        // followed by its relative path.
        const std::string expected = c.path.empty() || c.path == "C:" ? c.path : win + c.path;
        EXPECT_EQ(shownPath(), expected) << c.what;
    }
}

TEST_F(Transfer, LocalBuiltInAdministratorReachesDrivesAndInstallation) {
    // Relies on win beginning with a drive letter and a colon; the drive row resolves to that bare
    // drive.
    const std::string drive = win.substr(0, 2);  // "C:"
    request("0", "1", "04", drive.substr(0, 1), "", drive.substr(0, 1), "127.0.0.1");
    EXPECT_EQ(shownPath(), drive);
    // The chain: the drive's shown name, then the test folder's parts.
    std::string chain = drive.substr(0, 1) + win.substr(2);
    std::replace(chain.begin(), chain.end(), '\\', '/');
    // A loopback client makes the built-in administrator local, which is what lets qvinst resolve
    // here.
    request("0", "1", "04", drive.substr(0, 1), chain, "qvinst", "127.0.0.1");
    EXPECT_EQ(shownPath(), win + "\\qvinst");
    EXPECT_TRUE(trsInstallationReachable());
}

TEST_F(Transfer, TraversalAttemptsResolveToNothingAndTouchNothing) {
    // Taken before any attempt and compared after all of them, to show that resolving never
    // creates, removes or follows anything on disk.
    const auto before = tree();
    // Built with an explicit length so the embedded NUL stays part of the string; the other NUL
    // cases are built the same way.
    const std::string nul("a\0b", 3);
    struct Attempt {
        std::string what, ut, ui, kind, id, parent, current;
    };
    // Each attempt breaks one rule: a current name or chain segment that is not a plain name, a
    // link below the top, a user id that is not a plain name, a root path that is relative, climbs
    // or lands in the installation, an id or kind of the wrong form, or an account type that may
    // not use that kind.
    std::vector<Attempt> attempts = {
        {"current ..", "1", "boss", "01", "Public", "Shares", ".."},
        {"current .", "1", "boss", "01", "Public", "Shares", "."},
        {"current ' .. '", "1", "boss", "01", "Public", "Shares", " .. "},
        {"current a/b", "1", "boss", "01", "Public", "Shares", "a/b"},
        {"current ..\\x", "1", "boss", "01", "Public", "Shares", "..\\outside"},
        {"current C:x", "1", "boss", "01", "Public", "Shares", "C:x"},
        {"current with NUL", "1", "boss", "01", "Public", "Shares", nul},
        {"current with a tab", "1", "boss", "01", "Public", "Shares", "Rep\torts"},
        {"current with a newline", "1", "boss", "01", "Public", "Shares", "Reports\n"},
        {"chain segment ..", "1", "boss", "01", "Public", "Shares/..", "outside"},
        {"chain ending in /", "1", "boss", "01", "Public", "Shares/", "Reports"},
        {"chain with an empty segment", "1", "boss", "01", "Public", "Shares//Reports", "2006"},
        {"chain segment with \\", "1", "boss", "01", "Public", "Shares/..\\..", "outside"},
        {"chain segment C:", "1", "boss", "01", "Public", "Shares/C:", "x"},
        {"chain segment with NUL", "1", "boss", "01", "Public", "Shares/" + nul, "x"},
        {"link below the top", "1", "boss", "01", "Public", "Shares", "out"},
        {"link below the top, deeper", "1", "boss", "01", "Public", "Shares/out", "secret"},
        {"home of another account", "2", "../boss", "00", "qvuhm", "", "Home"},
        {"home with a user id holding \\", "2", "ann\\..\\boss", "00", "qvuhm", "", "Home"},
        {"home with a user id with NUL", "2", "ann" + std::string(1, '\0'), "00", "qvuhm", "", "Home"},
        {"root alias with ..", "1", "boss", "01", "..\\perm\\PermR", "", "x"},
        {"root alias with NUL", "1", "boss", "01", "Public" + std::string(1, '\0') + "x", "", "Shares"},
        {"relative root path", "1", "boss", "01", "Relative", "", "shares"},
        {"drive-relative root path", "1", "boss", "01", "DriveRelative", "", "data"},
        {"root path with ..", "1", "boss", "01", "Dots", "", "qvinst"},
        {"root on the installation", "1", "boss", "01", "Inst", "", "qvinst"},
        {"root inside the installation", "1", "boss", "01", "Cfg", "", "cfg"},
        {"root on the pages folder", "1", "boss", "01", "Pages", "", "qv"},
        {"link into the installation", "1", "boss", "01", "Docs", "docs", "instlink"},
        {"forged anonymous id", "3", "0", "03", "Folder1/../Folder2", "", "x"},
        {"forged anonymous id with blank", "3", "0", "03", "Folder1 ", "", "x"},
        {"user asking for a root", "2", "ann", "01", "Public", "", "Shares"},
        {"user asking for a drive", "2", "ann", "04", "C", "", "C"},
        {"administrator asking for a drive", "1", "boss", "04", "C", "", "C"},
        {"anonymous asking for a drive", "3", "0", "04", "C", "", "C"},
        {"kind as text", "1", "boss", "root", "Public", "", "Shares"},
        {"negative kind", "1", "boss", "-1", "Public", "", "Shares"},
    };
    // The same chain as in the local case, but request() keeps the default client, which differs
    // from the server address, so the built-in administrator is remote and qvinst must be refused.
    std::string chain = win.substr(0, 1) + win.substr(2);
    std::replace(chain.begin(), chain.end(), '\\', '/');
    attempts.push_back({"remote built-in administrator into the installation", "0", "1", "04",
                        win.substr(0, 1), chain, "qvinst"});
    for (const auto& a : attempts) {
        request(a.ut, a.ui, a.kind, a.id, a.parent, a.current);
        EXPECT_EQ(shownPath(), "") << a.what;
        // Every attempt has a current name, so none is the origin; an address that resolves to
        // nothing gets no rights.
        EXPECT_EQ(rights(), "000000000") << a.what;
    }
    EXPECT_EQ(tree(), before);
}

TEST_F(Transfer, ForgedClipboardSourceIsRefusedByTheSameRules) {
    // The shown folder is ann's PermW, which resolves; only the clipboard slots are forged below.
    request("2", "ann", "02", "PermW", "", "Shares");
    TransferData& t = requestContext().transfer;
    // Kind 1 is for administrators only, so ann's clipboard source naming root Public must resolve
    // to nothing and give no Copy right.
    t[kTnfsClipTopType] = "01";
    t[kTnfsClipTopAlias] = "Public";
    t[kTnfsClipParent] = "";
    t[kTnfsClipCurrent] = "Shares";
    EXPECT_EQ(tnfsFolderFullPathName(kTnfsClipTopType, kTnfsClipTopAlias, kTnfsClipParent, kTnfsClipCurrent), "");
    const auto r = tnfsFolderAccessRights4Address(kTnfsClipTopType, kTnfsClipTopAlias, kTnfsClipParent,
                                                  kTnfsClipCurrent);
    EXPECT_EQ(r[kRightCopy], 0);
    // The parent slot keeps the "" set above; with a granted permission the same slots now
    // resolve.
    t[kTnfsClipTopType] = "02";
    t[kTnfsClipTopAlias] = "PermR";
    t[kTnfsClipCurrent] = "Reports";
    EXPECT_EQ(tnfsFolderFullPathName(kTnfsClipTopType, kTnfsClipTopAlias, kTnfsClipParent, kTnfsClipCurrent),
              win + "\\data\\shares\\Reports");
    // The shown folder's slots are what they were.
    EXPECT_EQ(shownPath(), win + "\\data\\shares");
}

TEST_F(Transfer, KindThatIsNotANumberIsLoggedOnce) {
    // An empty kind is not a number, so the call logs a warning naming tnfsFolderFullPathName.
    request("1", "boss", "", "", "", "");
    EXPECT_EQ(shownPath(), "");
    EXPECT_NE(cmnlog::pendingBuffer().find("tnfsFolderFullPathName"), std::string::npos);
    // Clears the log so the next checks see only what they produce: a numeric kind out of range
    // and a refused root are silent refusals and log nothing.
    cmnlog::resetForTest();
    request("1", "boss", "5", "Public", "", "Shares");
    EXPECT_EQ(shownPath(), "");
    request("2", "ann", "01", "Public", "", "Shares");
    EXPECT_EQ(shownPath(), "");
    EXPECT_EQ(cmnlog::pendingBuffer(), "");
}

// flags holds one character per FolderRight, in enum order, so position 2 is Open and position 1
// is always 0.
struct RightsCase {
    const char* what;
    const char* ut;
    const char* ui;
    const char* kind;
    const char* id;
    const char* parent;
    const char* current;
    const char* flags;  // New, -, Open, Copy, Paste, Rename, Delete, Download, Upload
};

// For example, "anonymous folder 1" expects 001000011: Read gives Open at position 2, and Download
// and Upload fill the last two. Folder 2 has Read "0", so even Open is missing. The origin rows
// show that an empty current gives Open alone, whatever the kind and id hold.
std::vector<RightsCase> rightsCases() {
    return {
        {"origin", "2", "ann", "", "", "", "", "001000000"},
        {"origin whatever the kind", "2", "ann", "01", "Public", "x", "", "001000000"},
        {"kind empty, current set", "1", "boss", "", "Public", "", "Shares", "000000000"},
        {"home", "2", "ann", "00", "qvuhm", "", "Home", "101111111"},
        {"root", "1", "boss", "01", "Public", "", "Shares", "101111111"},
        {"permission Read and Download", "2", "ann", "02", "PermR", "", "Reports", "001100010"},
        {"permission Write", "2", "ann", "02", "PermW", "", "Shares", "101011100"},
        {"permission values not exactly 1", "2", "ann", "02", "PermOdd", "", "Shares", "001000000"},
        {"anonymous folder 1", "3", "0", "03", "Folder1", "", "Reports", "001000011"},
        {"anonymous folder 2: Download only", "3", "0", "03", "Folder2", "", "docs", "000000010"},
        {"user naming a root", "2", "ann", "01", "Public", "", "Shares", "000000000"},
    };
}

// Each flag, 0 or 1, becomes the digit of the same value in the same position.
std::string flagsText(const FolderAccessRights& rights) {
    std::string s;
    for (uint8_t f : rights) s += char('0' + f);
    return s;
}

TEST_F(Transfer, RightsTable) {
    for (const auto& c : rightsCases()) {
        request(c.ut, c.ui, c.kind, c.id, c.parent, c.current);
        EXPECT_EQ(rights(), c.flags) << c.what;
    }
    // The letter comes from win, so it names the drive that holds the test folder; a drive gets
    // every right but flag 1.
    request("0", "1", "04", win.substr(0, 1), "", win.substr(0, 1), "::1");
    EXPECT_EQ(rights(), "101111111") << "local built-in administrator on a drive";
}

// The resolver answers from the address and account it is given: the
// request context holds another account and address throughout, which must
// change nothing.
TEST_F(Transfer, ResolverTakesTheAddressAndAccountItIsGiven) {
    // Puts the local built-in administrator, inside the installation's cfg folder, into the
    // request context; resolveFolder must ignore it and use only the address and account passed
    // in.
    const auto misleading = [] {
        request("0", "1", "04", "C", "C/qvinst", "cfg", "127.0.0.1");
        requestContext().serverAddress = "127.0.0.1";
    };
    for (const auto& c : addressCases()) {
        misleading();
        const ResolvedFolder r =
            resolveFolder(FolderAddress{c.kind, c.id, c.parent, c.current}, Account{c.ut, c.ui, "192.0.2.7", "192.0.2.1"});
        const std::string expected = c.path.empty() || c.path == "C:" ? c.path : win + c.path;
        EXPECT_EQ(r.path, expected) << c.what;
        // kind stays -1 exactly when the address resolved to no path.
        EXPECT_EQ(r.kind == -1, r.path.empty()) << c.what;
        // The wrapper over the request's slots says the same.
        request(c.ut, c.ui, c.kind, c.id, c.parent, c.current);
        EXPECT_EQ(shownPath(), expected) << c.what;
    }
    for (const auto& c : rightsCases()) {
        misleading();
        const ResolvedFolder r =
            resolveFolder(FolderAddress{c.kind, c.id, c.parent, c.current}, Account{c.ut, c.ui, "192.0.2.7", "192.0.2.1"});
        EXPECT_EQ(flagsText(r.rights), c.flags) << c.what;
    }
}

// The clipboard's source and the shown folder are two addresses of one
// TransferData; each resolves to its own folder with its own rights.
TEST_F(Transfer, ShownFolderAndClipboardSourceAreReadFromTheirOwnSlots) {
    // A local TransferData, not the request's, shows that the resolver reads only the slots it is
    // given.
    TransferData t;
    t[kTnfsFolderTopType] = "02";
    t[kTnfsFolderTopAlias] = "PermW";
    t[kTnfsFolderCurrent] = "Shares";
    t[kTnfsClipTopType] = "02";
    t[kTnfsClipTopAlias] = "PermR";
    t[kTnfsClipParent] = "Reports";
    t[kTnfsClipCurrent] = "2006";
    const Account ann{"2", "ann", "192.0.2.7", "192.0.2.1"};
    // ann is granted both permissions, so both addresses resolve, each to its own path with its
    // own rights.
    const ResolvedFolder shown = resolveFolder(FolderAddress::shown(t), ann);
    const ResolvedFolder source = resolveFolder(FolderAddress::clipboardSource(t), ann);
    EXPECT_EQ(shown.path, win + "\\data\\shares");
    EXPECT_EQ(flagsText(shown.rights), "101011100");
    EXPECT_EQ(source.path, win + "\\data\\shares\\Reports\\2006");
    EXPECT_EQ(flagsText(source.rights), "001100010");
    EXPECT_EQ(shown.kind, 2);
    // Out-of-range slots read as empty.
    const FolderAddress none = FolderAddress::inSlots(t, -1, 12, 99, kTnfsFolderCurrent);
    EXPECT_EQ(none.kind + none.id + none.parent, "");
    EXPECT_EQ(none.current, "Shares");
}

TEST_F(Transfer, OnlyTheLocalBuiltInAdministratorReachesTheInstallation) {
    const struct {
        const char *type, *client, *server;
        bool reaches;
    } cases[] = {
        {"0", "127.0.0.1", "127.0.0.1", true},  {"0", "::1", "::1", true},
        {"0", "192.0.2.1", "192.0.2.1", true},  {"0", "192.0.2.7", "192.0.2.1", false},
        {"1", "127.0.0.1", "127.0.0.1", false}, {"2", "127.0.0.1", "127.0.0.1", false},
        {"3", "127.0.0.1", "127.0.0.1", false}, {"", "127.0.0.1", "127.0.0.1", false},
    };
    // A folder inside the installation, refused exactly when the account does not reach it.
    const std::string inside = win + "\\qvinst\\cfg";
    for (const auto& c : cases) {
        const Account a{c.type, "x", c.client, c.server};
        EXPECT_EQ(a.reachesInstallation(), c.reaches) << c.type << " " << c.client << " " << c.server;
        EXPECT_EQ(folderRefused(inside, a), !c.reaches) << c.type << " " << c.client;
        // No account is refused a folder outside the installation.
        EXPECT_FALSE(folderRefused(win + "\\data", a)) << c.type << " " << c.client;
    }
}

TEST_F(Transfer, OriginKeepsTheClipboard) {
    TransferData t;
    // Gives every slot a distinct value, so cleared slots and kept slots can be told apart.
    for (size_t i = 0; i < t.size(); ++i) t[i] = "v" + std::to_string(i);
    // With a current name set, the address is left as it is.
    trnsfsFolderCurrent(t);
    EXPECT_EQ(t[0], "v0") << "a current folder keeps the address";
    t[kTnfsFolderCurrent].clear();
    // With the current slot empty, the origin is set: slots 0 to 5 are emptied and the clipboard
    // slots 6 to 11 keep their values.
    trnsfsFolderCurrent(t);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(t[size_t(i)], "") << i;
    for (int i = 6; i <= 11; ++i) EXPECT_EQ(t[size_t(i)], "v" + std::to_string(i)) << i;
}

TEST_F(Transfer, ConfiguredFoldersAndShownForms) {
    // Only absolute drive paths of plain names count: Relative and Dots give "", and a missing
    // root gives "" as well.
    EXPECT_EQ(trsFolderFullPathName4Root("Public"), win + "\\data\\shares");
    EXPECT_EQ(trsFolderFullPathName4Root("Relative"), "");
    EXPECT_EQ(trsFolderFullPathName4Root("Dots"), "");
    EXPECT_EQ(trsFolderFullPathName4Root("Nope"), "");
    EXPECT_EQ(trsFolderFullPathName4Permission("PermR"), win + "\\data\\shares\\Reports");
    EXPECT_EQ(trsFolderFullPathName4Permission("PermW"), win + "\\data\\shares");
    EXPECT_EQ(trsFolderFullPathName4Permission("PermNoRoot"), "");
    EXPECT_EQ(trsFolderFullPathName4Permission("PermUp"), "");
    // An empty root alias gives "", while an empty sub-folder gives the root's own folder.
    EXPECT_EQ(trsFolderFullPathName4Anonymous("", "x"), "");
    EXPECT_EQ(trsFolderFullPathName4Anonymous("Docs", ""), win + "\\data\\docs");
    // IDs count from 0: 0 is anonymous folder 1, Public's Reports; 2 is folder 3, which is unset
    // and fails silently.
    EXPECT_EQ(trsFolderFullPathName4AnonymousByFolderID(0), win + "\\data\\shares\\Reports");
    EXPECT_EQ(trsFolderFullPathName4AnonymousByFolderID(2), "");
    // Cleared so that the search finds only the log entry for the out-of-range ID 3.
    cmnlog::resetForTest();
    EXPECT_EQ(trsFolderFullPathName4AnonymousByFolderID(3), "");
    EXPECT_NE(cmnlog::pendingBuffer().find("trsFolderFullPathName4AnonymousByFolderID"), std::string::npos);

    EXPECT_EQ(trsFolderFullPathNameOrAlias4Root("Public"), win + "\\data\\shares");
    // Bare's path "C:" is a bare drive and is shown by its alias; OneChar's "C" is no drive path
    // and gives "".
    EXPECT_EQ(trsFolderFullPathNameOrAlias4Root("Bare"), "Bare");
    EXPECT_EQ(trsFolderFullPathNameOrAlias4Root("OneChar"), "");
    EXPECT_EQ(trsFolderFullPathNameOrAlias4Permission("PermR"), win + "\\data\\shares\\Reports");
    EXPECT_EQ(trsFolderFullPathNameOrAlias4Permission("PermW"), win + "\\data\\shares");
    // Folder 2 has no sub-folder, so ID 1 shows Docs' own folder.
    EXPECT_EQ(trsFolderFullPathNameOrAlias4AnonymousByFolderID(0), win + "\\data\\shares\\Reports");
    EXPECT_EQ(trsFolderFullPathNameOrAlias4AnonymousByFolderID(1), win + "\\data\\docs");
}

TEST_F(Transfer, InstallationFolders) {
    // boss on the default remote client, so the installation is not reachable and qvinst\qvtmp is
    // refused below.
    request("1", "boss", "", "", "", "");
    EXPECT_TRUE(cmnOwnFolderAtOrIn(win + "\\qvinst"));
    // The match ignores case and resolves links: QVINST and a path through instlink both count,
    // while qvinstx, a mere name prefix, does not.
    EXPECT_TRUE(cmnOwnFolderAtOrIn(win + "\\QVINST\\cfg\\root"));
    EXPECT_TRUE(cmnOwnFolderAtOrIn(win + "\\htdocs\\qv"));
    EXPECT_TRUE(cmnOwnFolderAtOrIn(win + "\\htdocs\\images\\qv\\qvimg"));
    EXPECT_TRUE(cmnOwnFolderAtOrIn(win + "\\data\\docs\\instlink\\cfg"));
    EXPECT_FALSE(cmnOwnFolderAtOrIn(win + "\\htdocs"));
    EXPECT_FALSE(cmnOwnFolderAtOrIn(win + "\\qvinstx"));
    EXPECT_FALSE(cmnOwnFolderAtOrIn(win + "\\data"));
    // At-or-around also holds for folders that contain an installation folder, such as win and
    // htdocs, but not for an unrelated folder like data.
    EXPECT_TRUE(cmnOwnFolderAtOrAround(win));
    EXPECT_TRUE(cmnOwnFolderAtOrAround(win + "\\htdocs"));
    EXPECT_FALSE(cmnOwnFolderAtOrAround(win + "\\data"));
    EXPECT_TRUE(trsFolderRefused4Account(win + "\\qvinst\\qvtmp"));
    // Links are resolved first, so linkroot\Reports really lies below data\shares. Case is
    // ignored, and a sibling whose name merely starts with shares is not below it.
    EXPECT_TRUE(trsPathAtOrBelow(win + "\\data\\linkroot\\Reports", win + "\\data\\shares"));
    EXPECT_TRUE(trsPathAtOrBelow(win + "\\data\\shares", win + "\\data\\SHARES"));
    EXPECT_FALSE(trsPathAtOrBelow(win + "\\data\\shares", win + "\\data\\shares\\Reports"));
    EXPECT_FALSE(trsPathAtOrBelow(win + "\\data\\sharesx", win + "\\data\\shares"));
    // A client equal to the server's own address makes the built-in administrator local, so the
    // same folder is no longer refused.
    request("0", "1", "", "", "", "", "192.0.2.1");  // the server's own address
    EXPECT_TRUE(trsInstallationReachable());
    EXPECT_FALSE(trsFolderRefused4Account(win + "\\qvinst\\qvtmp"));
}

TEST_F(Transfer, ValidItemNames) {
    // A plain name may hold blanks, inner dots, a trailing dot and bytes above 0x7f.
    for (const char* good : {"a.txt", "Copy of a.txt", " padded ", "a..b", "x.", "\xe9t\xe9"})
        EXPECT_TRUE(tnfsIsValidItemName(good)) << good;
    // Refused: an empty name, names of only dots and blanks, a path separator, a drive colon,
    // wildcard and redirection characters, and any control character, including a NUL that the
    // explicit lengths keep in the string.
    for (std::string bad : std::vector<std::string>{"", " ", ".", "..", " .. ", "...", ". .", "a\\b", "a/b", "C:x", "a*", "a?", "a\"b", "a<b", "a>b",
                            "a|b", "a\tb", std::string("a\0b", 3), std::string("\x1f")})
        EXPECT_FALSE(tnfsIsValidItemName(bad)) << bad;
    // An absolute drive path is a letter and a colon, optionally followed by a backslash and plain
    // names.
    EXPECT_TRUE(tnfsIsAbsoluteDrivePath("D:"));
    EXPECT_TRUE(tnfsIsAbsoluteDrivePath("D:\\"));
    EXPECT_TRUE(tnfsIsAbsoluteDrivePath("D:\\Data\\Shares"));
    // Refused: no colon or no letter before it, a drive-relative or UNC path, "." or ".."
    // segments, forward slashes, a digit as the drive, and an embedded NUL.
    for (std::string bad : std::vector<std::string>{"", "D", "Data", "D:Data", "\\\\server\\share", "D:\\..\\x", "D:\\a\\.", "D:/a",
                            "1:\\a", std::string("D:\\a\0b", 6)})
        EXPECT_FALSE(tnfsIsAbsoluteDrivePath(bad)) << bad;
}

} // namespace
