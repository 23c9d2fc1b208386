// qvsetup: sets up a local installation for the serve command.
//
//   qvsetup <installation directory> <program folder> <document root>
//
// All three are Windows paths through the drive table (QUORVEL_DRIVES), e.g.
//   qvsetup "C:\qvinst\" "C:\cgi-bin\qv" "C:\htdocs\"
//
// It makes every folder the programs expect under the installation
// directory, writes a main configuration and the built-in administrator's
// file when they do not exist yet (existing ones are kept, with their
// accounts), and writes the pointer file qvi\qvi.cfg beside the programs.
//
// The built-in administrator's password is taken from QUORVEL_ADMIN_PASSWORD
// or generated; a generated one is printed once, on standard output, and
// never written anywhere else. Only its digest entry is stored.
#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon4Password.h"
#include "common/modQvIOCfg.h"
#include "platform/codepage.h"
#include "platform/drives.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Folders under the installation directory that the programs use.
constexpr const char* kFolders[] = {
    "cfg\\general\\backup",
    "cfg\\user\\dadmin\\backup",
    "cfg\\user\\admin\\backup",
    "cfg\\user\\admin\\susp\\backup",
    "cfg\\user\\user\\backup",
    "cfg\\user\\user\\susp\\backup",
    "cfg\\user\\anony\\backup",
    "cfg\\root\\backup",
    "cfg\\perm\\backup",
    "log",
    "qvtmp",
    "rsc",
    "msg",
    "hlp",
    "cstm\\cimg",
    "cstm\\cmsg",
};

constexpr const char* kVersion = "1.3.0";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "qvsetup: %s\n", what.c_str());
    logFlush();
    std::exit(1);
}

std::string withBackslash(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

std::string nativeOf(const std::string& winPath) {
    const std::optional<std::string> native = platform::toNativePath(winPath);
    if (!native) fail("no drive of QUORVEL_DRIVES holds " + winPath);
    return *native;
}

void makeFolder(const std::string& winPath, mode_t mode) {
    const std::string native = nativeOf(winPath);
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    if (ec) fail("cannot make " + native + ": " + ec.message());
    ::chmod(native.c_str(), mode);
}

bool fileExists(const std::string& winPath) {
    struct stat st{};
    return ::stat(nativeOf(winPath).c_str(), &st) == 0;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// The logon form's password field takes at most this many characters.
constexpr size_t kPasswordMaxLength = 16;

// A password of letters and digits as long as the logon form takes, without
// the look-alikes 0 O 1 l I.
std::string generatePassword() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string out;
    while (out.size() < kPasswordMaxLength) {
        unsigned char b = 0;
        if (RAND_bytes(&b, 1) != 1) fail("no random bytes for a password");
        // Rejection keeps every character equally likely.
        if (b >= 256 - 256 % alphabet.size()) continue;
        out += alphabet[b % alphabet.size()];
    }
    return out;
}

// The built-in administrator's password as the logon form will send it:
// ANSI bytes, no surrounding blanks (the logon trims what is typed), no
// longer than the form's password field.
std::string adminPasswordFromEnvironment(const char* value) {
    const std::string_view utf8 = value;
    if (utf8.empty()) fail("QUORVEL_ADMIN_PASSWORD is empty");
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (blank(utf8.front()) || blank(utf8.back()))
        fail("QUORVEL_ADMIN_PASSWORD begins or ends with a blank; the logon would never match it");
    bool lossy = false;
    std::string ansi = platform::utf8ToAnsi(utf8, &lossy);
    if (lossy) fail("QUORVEL_ADMIN_PASSWORD holds characters the ANSI code page cannot hold");
    for (unsigned char c : ansi)
        if (c < 32 || c == 127) fail("QUORVEL_ADMIN_PASSWORD holds a control character");
    if (ansi.size() > kPasswordMaxLength)
        fail("QUORVEL_ADMIN_PASSWORD is longer than the " + std::to_string(kPasswordMaxLength) +
             " characters the logon form takes");
    return ansi;
}

void writeMainConfiguration(const std::string& folder) {
    CfgFileContent& m = cfgMain;
    m.clear();
    m.setProperty(kCfgMainDefaultAdministrator, "1");
    m.setProperty(kCfgMainAdministrator, "1");
    m.setProperty(kCfgMainUser, "1");
    m.setProperty(kCfgMainAnonymous, "0");
    m.setProperty(kCfgMainDefaultLanguage, "eng");
    m.setProperty(kCfgMainUsingUnicode, "0");
    m.setProperty(kCfgMainSessionExpireTime, "60");
    m.data.clear();
    cmnCfgHeaderSet(m.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
    if (iocCfgWriteFile(folder, "quorvel", "cfg", m.header, m.properties, m.data, 0) != 0)
        fail("cannot write the main configuration in " + folder);
}

// Writes the built-in administrator's file; returns the password when it
// was generated (to be shown once), "" when it came from the environment.
std::string writeDefaultAdmin(const std::string& folder) {
    const char* fromEnv = std::getenv("QUORVEL_ADMIN_PASSWORD");
    const std::string password = fromEnv ? adminPasswordFromEnvironment(fromEnv) : generatePassword();
    const std::string entry = cmnpwPasswordToConfigEntry(password);
    if (entry.empty()) fail("cannot make the password entry");

    CfgFileContent& a = cfgDefaultAdmin;
    a.clear();
    a.setProperty(kCfgDadmAccountType, "0");
    a.setProperty(kCfgDadmPassword, entry);
    a.setProperty(kCfgDadmPasswordSetDate, today());
    a.setProperty(kCfgDadmLanguage, "eng");
    a.data.clear();
    cmnCfgHeaderSet(a.header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
    if (iocCfgWriteFile(folder, "qvadm", "cfg", a.header, a.properties, a.data, 0) != 0)
        fail("cannot write the built-in administrator's file in " + folder);
    return fromEnv ? std::string() : password;
}

// The pointer file: replaced on every run, no backup kept.
void writePointerFile(const std::string& folder, const std::string& installDir,
                      const std::string& documentRoot) {
    CfgFileContent& p = cfgInstall;
    p.clear();
    p.setProperty(kCfgInstallDirectory, installDir);
    p.data = {documentRoot};
    cmnCfgHeaderSet(p.header, kCfgKindInstall, kCfgInstallPropertyCount, 1, "");
    if (iocCfgWriteFile(folder, "qvi", "cfg", p.header, p.properties, p.data, 0) != 0)
        fail("cannot write the pointer file in " + folder);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qvsetup <installation directory> <program folder> <document root>\n"
                             "       (Windows paths through QUORVEL_DRIVES, e.g. C:\\qvinst\\ C:\\cgi-bin\\qv C:\\htdocs\\)\n");
        return 2;
    }
    const std::string installDir = withBackslash(argv[1]);
    std::string programFolder = argv[2];
    while (!programFolder.empty() && programFolder.back() == '\\') programFolder.pop_back();
    const std::string documentRoot = withBackslash(argv[3]);

    // The configuration holds password digests: only its owner reads it.
    ::umask(022);
    makeFolder(installDir, 0755);
    makeFolder(installDir + "cfg", 0700);
    for (const char* folder : kFolders) makeFolder(installDir + folder, 0755);
    makeFolder(programFolder + "\\qvi", 0755);
    logFolderSet(installDir + "log");

    ::umask(077);
    const std::string mainFolder = installDir + "cfg\\general";
    if (fileExists(mainFolder + "\\quorvel.cfg")) {
        std::printf("Main configuration kept: %s\\quorvel.cfg\n", mainFolder.c_str());
    } else {
        writeMainConfiguration(mainFolder);
        std::printf("Main configuration written: %s\\quorvel.cfg\n", mainFolder.c_str());
    }

    const std::string adminFolder = installDir + "cfg\\user\\dadmin";
    if (fileExists(adminFolder + "\\qvadm.cfg")) {
        std::printf("Built-in administrator kept (user id 1, password unchanged)\n");
    } else {
        const std::string shown = writeDefaultAdmin(adminFolder);
        if (shown.empty()) {
            std::printf("Built-in administrator: user id 1, password from QUORVEL_ADMIN_PASSWORD\n");
        } else {
            std::printf("\nBuilt-in administrator: user id 1, password %s\n"
                        "(shown this once; it logs on from this machine only)\n\n",
                        shown.c_str());
        }
    }

    ::umask(022);
    writePointerFile(programFolder + "\\qvi", installDir, documentRoot);
    logFlush();
    std::fflush(stdout);
    return 0;
}
