/*
 * Builds throwaway site installations for tests. The tree is a temporary root with qvinst,
 * cgi-bin, htdocs and shares folders, copied programs and libraries, and configuration files
 * written through the common configuration writers. A constructor lays out the tree, points the
 * process-wide install state at it through activate, and then writes the pointer file and the main
 * configuration. Most write helpers clear one of the shared global cfg buffers, fill it, set its
 * header and write it. The destructor resets the shared install, session-key and request state
 * before removing or emptying the root. session() builds the form fields of a page request, and
 * ownDriveC maps a drive C of the tests' own through QUORVEL_DRIVES.
 */
#include "qvtest/install.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modCmnSessionKey.h"
#include "common/modCmnWebSession.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"
#include "platform/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvtest {

namespace {

// Folder the programs and libraries are copied from, unless Options.bin names another.
const fs::path kBin = QV_BIN_DIR;
// Source of the site pages that layOut copies into qvinst when options.sitePages is set.
const fs::path kSite = fs::path(QV_SOURCE_DIR) / "site";

// Turns a nonzero writer result into an exception naming the target; rc 5 for "the pointer file"
// gives "cannot write the pointer file (5)".
void check(int32_t rc, const std::string& what) {
    if (rc != 0) throw std::runtime_error("cannot write " + what + " (" + std::to_string(rc) + ")");
}

} // namespace

namespace {
// Set once ownDriveC has made its drive; from then on the first Installation constructor places
// new roots under that drive's folder instead of the system temp folder.
bool ownDriveMade = false;
}

// The function-local static makes the folder and sets the variable on the first call only,
// overwriting any earlier mapping; later calls return the same root, and the static's destructor
// removes it at exit unless QV_KEEP_TEST_ROOT is set.
const fs::path& ownDriveC() {
    struct Drive {
        fs::path root;
        Drive() : root(makeTempFolder("qvdrive")) {
            ::setenv("QUORVEL_DRIVES", ("C=" + root.string()).c_str(), 1);
            ownDriveMade = true;
        }
        ~Drive() {
            if (!keepTestRoots()) removeTree(root);
        }
    };
    static const Drive drive;
    return drive.root;
}

void TempDirTest::SetUp() {
    // The folder is named after the running test, e.g. "qv-" plus the test's name, so kept roots
    // can be told apart.
    dir = std::make_unique<TempDir>("qv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    native = dir->native();
    win = dir->win();
    ASSERT_FALSE(win.empty()) << "the temporary folder lies outside every drive";
    // Log state is reset so entries from an earlier test do not carry into this one.
    cmnlog::resetForTest();
}

Fields session(const std::string& ut, const std::string& ui, const std::string& fcb, long long tickAgoMs) {
    // The tick is moved back by tickAgoMs; 5000 gives time stamps five seconds before now.
    const double tick = double(int64_t(ssnTickCount()) - tickAgoMs);
    Fields f = {{"pts", ssnPageTimeStampText(tick)}, {"ui", ui}, {"ut", ut}, {"fcb", fcb}};
    // A ut of "3" gets no "lf" field; every other type gets a hidden stamp made from the same
    // tick, ui and ut.
    if (ut != "3") f.emplace_back("lf", ssnHiddenTimeStampCreate(tick, ui, ut));
    f.emplace_back("lng", "eng");
    f.emplace_back("uuc", "0");
    return f;
}

Fields session(Kind kind, const std::string& userId, const std::string& fcb, long long tickAgoMs) {
    // The kind's integer value becomes ut, and the anonymous kind always sends user id "0"
    // whatever userId holds.
    return session(std::to_string(int(kind)), kind == Kind::anonymous ? "0" : userId, fcb, tickAgoMs);
}

// The parent is chosen in order: options.parent when given, then the tests' own drive C once it
// exists, else the system temp folder.
Installation::Installation(Options options)
    : root_(makeTempFolder("qvinst", !options.parent.empty() ? options.parent
                                     : ownDriveMade         ? ownDriveC()
                                                            : fs::temp_directory_path())) {
    layOut(options);
}

// Uses an existing folder, creating it if missing and emptying it first; ownsRoot_ false makes the
// destructor empty it rather than remove it.
Installation::Installation(const fs::path& at, Options options) : root_(at), ownsRoot_(false) {
    fs::create_directories(root_);
    for (const auto& entry : fs::directory_iterator(root_)) removeTree(entry.path());
    layOut(options);
}

Installation::~Installation() {
    // Shared state is reset before the early return, so it is cleared even when roots are kept and
    // later code does not reach a removed installation.
    cmninstall::setForTest("", "");
    ssnkey::resetForTest();
    requestContext() = RequestContext{};
    if (keepTestRoots()) return;
    if (ownsRoot_) {
        removeTree(root_);
    } else {
        std::error_code ec;
        // The error code keeps a missing root from throwing out of the destructor.
        for (const auto& entry : fs::directory_iterator(root_, ec)) removeTree(entry.path());
    }
}

void Installation::layOut(const Options& options) {
    // Fails before writing anything, since the configuration writers are handed Windows paths.
    if (win().empty()) throw std::runtime_error(root_.string() + " lies outside every drive");
    for (const char* d : {"qvinst/cfg/general/backup", "qvinst/cfg/user/dadmin/backup", "qvinst/cfg/user/admin/backup",
                          "qvinst/cfg/user/admin/susp", "qvinst/cfg/user/user/backup", "qvinst/cfg/user/user/susp",
                          "qvinst/cfg/user/anony/backup", "qvinst/cfg/root/backup", "qvinst/cfg/perm/backup",
                          "qvinst/log", "qvinst/qvtmp", "qvinst/rsc", "cgi-bin/qv/qvi", "htdocs/qv",
                          "htdocs/images/qv/qvimg", "shares"})
        fs::create_directories(path(d));
    const fs::path bin = options.bin.empty() ? kBin : options.bin;
    for (const std::string& program : options.programs)
        fs::copy_file(bin / program, scripts() / program, fs::copy_options::overwrite_existing);
    // The libraries beside the programs, as the serve layout places them
    // (the digest library for the programs that store passwords).
    for (const char* library : {"wtslob.dll", "wtmdb.dll"})
        fs::copy_file(bin / library, scripts() / library, fs::copy_options::overwrite_existing);
    if (options.language) fs::copy_file(bin / "qveng.dll", inst() / "rsc" / "qveng.dll", fs::copy_options::overwrite_existing);
    if (options.sitePages)
        fs::copy(kSite / "install", inst(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A new site's list of earlier User Home Folders: empty.
    writeFile(inst() / "cfg/general/qvhomes.lst", "");
    // The programs may run as another user than the tests.
    for (const auto& e : fs::recursive_directory_iterator(root_))
        ::chmod(e.path().c_str(), e.is_directory() || e.path().extension() == ".exe" ? 0755 : 0644);
    ::chmod(root_.c_str(), 0755);
    // activate must come before writePointer and writeMain, which write through the install state
    // it sets.
    activate();
    writePointer(options.documentRootInPointer);
    writeMain();
    // The session key exists from the start, as after a site's first
    // request, so that snapshots taken before a request do not miss it.
    (void)ssnHiddenTimeStampCreate(ssnTickCount(), "x", "2");
}

std::string Installation::win(std::string_view rel) const {
    const auto w = platform::toWindowsPath(path(rel).string());
    if (!w) return "";
    // A drive's root "C:\" becomes "C:"; any other mapped path is returned unchanged.
    return w->size() == 3 && w->back() == '\\' ? w->substr(0, 2) : *w;  // "C:" for a drive's root
}

Response Installation::run(const std::string& program, const Request& request) const {
    return runCgi(scripts() / program, request);
}

void Installation::activate() const {
    // Points the install state at this installation and clears the session key, log, request
    // context and all six cfg buffers; call it again when switching between installations.
    cmninstall::setForTest(winInst(), winDocs());
    ssnkey::resetForTest();
    cmnlog::resetForTest();
    requestContext() = RequestContext{};
    for (CfgFileContent* c : {&cfgMain, &cfgDefaultAdmin, &cfgUser, &cfgAnonymous, &cfgRoot, &cfgPermission})
        c->clear();
}

void Installation::writePointer(bool withDocumentRoot) const {
    CfgList header;
    // With withDocumentRoot the file gets one data row holding the docs path, otherwise none; the
    // header's row count follows rows.size().
    const CfgList rows = withDocumentRoot ? CfgList{winDocs()} : CfgList{};
    cmnCfgHeaderSet(header, kCfgKindInstall, kCfgInstallPropertyCount, int16_t(rows.size()), "");
    check(iocCfgWriteFile(win(scriptsRel_ + "/qvi"), "qvi", "cfg", header, {winInst()}, rows, 0), "the pointer file");
}

// Moves the scripts folder, pointer file included, and records the new place so scripts() and
// later writePointer calls use it.
void Installation::moveScripts(const std::string& rel) {
    fs::create_directories(path(rel).parent_path());
    fs::rename(scripts(), path(rel));
    scriptsRel_ = rel;
}

void Installation::writeMain(const std::map<int, std::string>& changes, const std::string& version) const {
    cfgMain.clear();
    // All four account kinds are enabled with "1"; changes applied afterwards override these
    // defaults by property index.
    for (int i : {kCfgMainDefaultAdministrator, kCfgMainAdministrator, kCfgMainUser, kCfgMainAnonymous})
        cfgMain.setProperty(i, "1");
    cfgMain.setProperty(kCfgMainDefaultLanguage, "eng");
    cfgMain.setProperty(kCfgMainUsingUnicode, "0");
    for (const auto& [i, v] : changes) cfgMain.setProperty(i, v);
    cfgMain.data.clear();
    cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
    // A non-empty version replaces the header's V entry written by cmnCfgHeaderSet.
    if (!version.empty()) cfgMain.header[kCfgHeaderV] = version;
    check(cmnCfgWriteFileMain(), "the main configuration");
}

void Installation::writeAccount(int type, const std::string& id, bool home, const std::vector<std::string>& permissions,
                                const std::map<int, std::string>& changes) const {
    cfgUser.clear();
    cfgUser.setProperty(kCfgUserUserId, id);
    cfgUser.setProperty(kCfgUserAccountType, std::to_string(type));
    cfgUser.setProperty(kCfgUserPassword, "00secret");
    cfgUser.setProperty(kCfgUserPasswordSetDate, "20240101");
    cfgUser.setProperty(kCfgUserLanguage, "eng");
    cfgUser.setProperty(kCfgUserHomeFolder, home ? "1" : "0");
    for (const auto& [i, v] : changes) cfgUser.setProperty(i, v);
    // Each permission becomes a data row, and the header's row count is set from the same vector.
    cfgUser.data = permissions;
    cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, int16_t(permissions.size()), "");
    check(cmnCfgWriteFileUser(int16_t(type), id, 0), "the account " + id);
}

void Installation::writeDefaultAdmin(const std::string& passwordEntry) const {
    cfgDefaultAdmin.clear();
    cfgDefaultAdmin.setProperty(kCfgDadmAccountType, "0");
    // The password entry is stored exactly as given.
    cfgDefaultAdmin.setProperty(kCfgDadmPassword, passwordEntry);
    cfgDefaultAdmin.setProperty(kCfgDadmPasswordSetDate, "20240101");
    cfgDefaultAdmin.setProperty(kCfgDadmLanguage, "eng");
    cfgDefaultAdmin.data.clear();
    cmnCfgHeaderSet(cfgDefaultAdmin.header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
    check(cmnCfgWriteFileDefaultAdmin(0), "the built-in administrator");
}

void Installation::writeRoot(const std::string& alias, const std::string& winPath) const {
    cfgRoot.clear();
    cfgRoot.setProperty(kCfgRootAlias, alias);
    cfgRoot.setProperty(kCfgRootPathName, winPath);
    cfgRoot.setProperty(kCfgRootUsage, "1");
    cfgRoot.data.clear();
    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, 0, "");
    check(cmnCfgWriteFileRoot(alias, 0), "the root " + alias);
}

void Installation::writePermission(const std::string& alias, const std::string& rootAlias, const std::string& sub,
                                   const Rights& rights, const std::vector<std::string>& accounts) const {
    cfgPermission.clear();
    cfgPermission.setProperty(kCfgPermAlias, alias);
    cfgPermission.setProperty(kCfgPermRootAlias, rootAlias);
    cfgPermission.setProperty(kCfgPermPathName, sub);
    cfgPermission.setProperty(kCfgPermDownload, rights.download);
    cfgPermission.setProperty(kCfgPermUpload, rights.upload);
    cfgPermission.setProperty(kCfgPermRead, rights.read);
    cfgPermission.setProperty(kCfgPermWrite, rights.write);
    cfgPermission.setProperty(kCfgPermExecute, rights.execute);
    cfgPermission.setProperty(kCfgPermMove, rights.move);
    cfgPermission.data = accounts;
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, int16_t(accounts.size()), "");
    check(cmnCfgWriteFilePermission(alias, 0), "the permission " + alias);
}

void Installation::writeAnonymous(const std::vector<std::array<std::string, 3>>& folders) const {
    // Builds the property list by hand: "0", "3", then eight values per folder (f[0], f[1], "1",
    // "1", f[2], "0", "0", "0"), padded with empty strings up to kCfgAnonPropertyCount.
    CfgList p = {"0", "3"};
    for (const auto& f : folders)
        for (const std::string& v : {f[0], f[1], std::string("1"), std::string("1"), f[2], std::string("0"),
                                     std::string("0"), std::string("0")})
            p.push_back(v);
    while (p.size() < size_t(kCfgAnonPropertyCount)) p.push_back("");
    writeCfg("cfg\\user\\anony", "qvan", kCfgKindAnonymous, p);
}

void Installation::writeCfg(const std::string& folder, const std::string& name, int kind,
                            const std::vector<std::string>& props, const std::vector<std::string>& rows) const {
    CfgList header;
    cmnCfgHeaderSet(header, kind, int16_t(props.size()), int16_t(rows.size()), "");
    // folder is appended to winInst() as given, so it uses backslashes as in writeAnonymous.
    check(iocCfgWriteFile(winInst() + folder, name, "cfg", header, props, rows, 0), folder + "\\" + name);
}

std::string Installation::logText() const {
    std::string all;
    // Joins every log file in directory iteration order, which is unspecified.
    for (const auto& e : fs::directory_iterator(inst() / "log")) all += readFile(e.path());
    return all;
}

} // namespace qvtest
