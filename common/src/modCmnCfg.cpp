/*
 * Keeps one shared record per configuration kind and reads, writes, deletes and moves those files
 * under the installation directory. Every name or alias is checked with cmnCfgIsPlainName before
 * it becomes part of a path. Reads go through iocCfgReadFile and iocCfgReadFileParseData; writes
 * go through iocCfgWriteFile. Exceptions are turned into result numbers and logged. Deleting a
 * kind's file moves it into the backup rotation. An account's file moves between its active folder
 * and the "susp" folder beneath it, and is deleted only from there.
 */
#include "common/modCmnCfg.h"

#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvIO.h"
#include "platform/fs.h"

#include <stdexcept>

// Readers without an explicit target fill these records, and writers write from them. Each record
// starts with 11 header slots and the property count of its kind.
CfgFileContent cfgMain(kCfgKindMain);
CfgFileContent cfgDefaultAdmin(kCfgKindDefaultAdmin);
CfgFileContent cfgUser(kCfgKindUser);
CfgFileContent cfgAnonymous(kCfgKindAnonymous);
CfgFileContent cfgRoot(kCfgKindRoot);
CfgFileContent cfgPermission(kCfgKindPermission);
CfgFileContent cfgInstall(kCfgKindInstall);

namespace {

// property returns this by reference for a missing index, so it has to outlive every caller.
const std::string kEmpty;
constexpr const char* kExt = "cfg";

// Folders of the kinds under the installation directory.
constexpr const char* kFolderMain = "cfg\\general";
constexpr const char* kFolderDefaultAdmin = "cfg\\user\\dadmin";
constexpr const char* kFolderAdmins = "cfg\\user\\admin";
constexpr const char* kFolderUsers = "cfg\\user\\user";
constexpr const char* kFolderAnonymous = "cfg\\user\\anony";
constexpr const char* kFolderRoots = "cfg\\root";
constexpr const char* kFolderPermissions = "cfg\\perm";

// The two parts are joined by plain concatenation, with no separator added.
std::string under(std::string_view folder) { return cmnInstallationDirectory() + std::string(folder); }

// The active folder of an account type (1 administrator, 2 user), "" for
// any other type.
std::string accountFolder(int16_t acctType, bool suspended) {
    const char* base = acctType == 1 ? kFolderAdmins : acctType == 2 ? kFolderUsers : nullptr;
    if (!base) return "";
    return under(base) + (suspended ? "\\susp" : "");
}

int numberOf(const std::exception& e) {
    const auto* n = dynamic_cast<const NumberedError*>(&e);
    // A NumberedError keeps its own number; any other exception is logged as 51.
    return n ? n->number : 51;
}

void logRefusedName(std::string_view procedure, int16_t logFlag) {
    // Logs a refused name as a missing file (53, "SERV"), just as the header says iocCfgReadFile
    // logs a missing file under the same flags.
    if (logFlag && logFlag != kCfgLogUnlessMissing) logWrite(53, "File not found", procedure, "SERV");
}

// Reads folder\name.cfg into the lists (the common road of every reader).
int32_t readInto(const std::string& folder, std::string_view name, int16_t logFlag, CfgList& header,
                 CfgList& properties, CfgList& data) {
    std::string text;
    const int32_t r = iocCfgReadFile(folder, name, kExt, text, logFlag);
    // Read failures come back as they are (53 for a missing file); otherwise the result is the
    // parser's 0 or 1103xx.
    if (r != 0) return r;
    return iocCfgReadFileParseData(text, header, properties, data);
}

int32_t readRecord(CfgFileContent& record, const std::string& folder, std::string_view name, int16_t logFlag,
                   bool keepRows) {
    if (keepRows) return readInto(folder, name, logFlag, record.header, record.properties, record.data);
    // Rows are parsed into a scratch list, so the record's data keeps its previous rows.
    CfgList discarded;
    return readInto(folder, name, logFlag, record.header, record.properties, discarded);
}

int32_t writeRecord(const CfgFileContent& record, const std::string& folder, std::string_view name,
                    int16_t backupFlag, bool withRows) {
    // This is static because iocCfgWriteFile takes the list by reference.
    static const CfgList kNoRows;
    // Without rows, the header's D1 must be "0", because iocCfgWriteFile refuses fewer rows than
    // D1.
    return iocCfgWriteFile(folder, name, kExt, record.header, record.properties, withRows ? record.data : kNoRows,
                           backupFlag);
}

int32_t refuseWrite(std::string_view procedure) {
    // A refused name or type is logged as 52 and written as nothing.
    logWrite(52, "Bad file name or number", procedure, "WARN");
    return 1;
}

} // namespace

// ------------------------------------------------------------------ record

CfgFileContent::CfgFileContent(int32_t k)
    : kind(k), header(kCfgHeaderCount), properties(size_t(cfgKindPropertyCount(k))) {}

const std::string& CfgFileContent::property(int index) const {
    // An index of -1 (an unknown caption) or one past the end yields the empty text instead of
    // throwing.
    return index >= 0 && size_t(index) < properties.size() ? properties[size_t(index)] : kEmpty;
}

const std::string& CfgFileContent::property(std::string_view caption) const {
    return property(cfgKindPropertyIndex(kind, caption));
}

void CfgFileContent::setProperty(int index, std::string value) {
    // An out-of-range index is ignored; the list is never grown.
    if (index >= 0 && size_t(index) < properties.size()) properties[size_t(index)] = std::move(value);
}

std::vector<std::string> CfgFileContent::rows() const {
    size_t n = 0;
    if (header.size() > size_t(kCfgHeaderD1)) {
        for (char c : header[kCfgHeaderD1]) {
            // Any non-digit, or a further digit once n exceeds 100000, gives 0. An empty D1 also
            // gives 0.
            if (c < '0' || c > '9' || n > 100000) {
                n = 0;
                break;
            }
            n = n * 10 + size_t(c - '0');
        }
    }
    // The count is capped at the rows held. For example, D1 "3" with the parser's four rows
    // returns the first three and drops the trailing empty row.
    if (n > data.size()) n = data.size();
    return std::vector<std::string>(data.begin(), data.begin() + std::ptrdiff_t(n));
}

// Header and property slots keep their count and are emptied, while all data rows are dropped.
void CfgFileContent::clear() {
    for (auto& h : header) h.clear();
    for (auto& p : properties) p.clear();
    data.clear();
}

void cmnCfgHeaderSet(CfgList& header, int32_t kind, int16_t propertyCount, int16_t dataRowCount,
                     std::string_view name) {
    // The header is extended to 11 slots but never shortened. For example, kind 1004, P 26, D1 0
    // gives "1004", "1.3.0", "26", "0", then seven more "0".
    if (header.size() < size_t(kCfgHeaderCount)) header.resize(kCfgHeaderCount);
    header[kCfgHeaderT] = std::to_string(kind);
    header[kCfgHeaderV] = name.empty() ? std::string("1.3.0") : "1.3.0 - " + std::string(name);
    header[kCfgHeaderP] = std::to_string(propertyCount);
    header[kCfgHeaderD1] = std::to_string(dataRowCount);
    for (int i = 4; i < kCfgHeaderCount; ++i) header[size_t(i)] = "0";
}

void cmnCfgAnonymousDefaultsSet() {
    // This runs before every anonymous write, so these stored values are always user id "0",
    // account type "3" and "0" write, execute and move flags for folders 1 to 3, whatever was set
    // before.
    cfgAnonymous.setProperty(kCfgAnonUserId, "0");
    cfgAnonymous.setProperty(kCfgAnonAccountType, "3");
    for (int field : {kCfgAnonWrite, kCfgAnonExecute, kCfgAnonMove})
        for (int folder = 1; folder <= 3; ++folder) cfgAnonymous.setProperty(cfgAnonymousIndex(folder, field), "0");
}

bool cmnCfgIsPlainName(std::string_view name) {
    // Rejects empty names, any byte below 32, and the nine characters listed below.
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 32) return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default: break;
        }
    }
    return true;
}

bool cmnCfgIsNewName(std::string_view name) {
    // A new name must also be accepted by platform::fs::isHeldName.
    return cmnCfgIsPlainName(name) && platform::fs::isHeldName(name);
}

// ----------------------------------------------------------------- readers

int32_t cmnCfgReadFileUser(int16_t acctType, std::string_view userId, int16_t state, int16_t logFlag) {
    try {
        // State 1 reads the active folder; any other state reads the "susp" folder. An unknown
        // type or a bad name answers 53, like a missing file. Exceptions answer 111401.
        const std::string folder = accountFolder(acctType, state != 1);
        if (folder.empty() || !cmnCfgIsPlainName(userId)) {
            logRefusedName("cmnCfgReadFileUser", logFlag);
            return 53;
        }
        return readRecord(cfgUser, folder, userId, logFlag, true);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgReadFileUser", "WARN");
        return 111401;
    }
}

int32_t cmnCfgReadFileDefaultAdmin() {
    try {
        // The default administrator's file is always logged on failure, and its rows are
        // discarded.
        return readRecord(cfgDefaultAdmin, under(kFolderDefaultAdmin), "qvadm", 1, false);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgReadFileDefaultAdmin", "WARN");
        return 111301;
    }
}

// This overload fills the shared record.
int32_t cmnCfgReadFileAnonymous() { return cmnCfgReadFileAnonymous(cfgAnonymous); }

int32_t cmnCfgReadFileAnonymous(CfgFileContent& into) {
    try {
        // Unlike the other readers, an exception here answers 1.
        return readRecord(into, under(kFolderAnonymous), "qvan", 1, false);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgReadFileAnonymous", "WARN");
        return 1;
    }
}

int32_t cmnCfgReadFileRoot(std::string_view alias) { return cmnCfgReadFileRoot(alias, cfgRoot); }

int32_t cmnCfgReadFileRoot(std::string_view alias, CfgFileContent& into) {
    try {
        // A bad alias answers 53, logged as missing.
        if (!cmnCfgIsPlainName(alias)) {
            logRefusedName("cmnCfgReadFileRoot", 1);
            return 53;
        }
        return readRecord(into, under(kFolderRoots), alias, 1, true);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgReadFileRoot", "WARN");
        return 111401;
    }
}

int32_t cmnCfgReadFilePermission(std::string_view alias) { return cmnCfgReadFilePermission(alias, cfgPermission); }

int32_t cmnCfgReadFilePermission(std::string_view alias, CfgFileContent& into) {
    try {
        if (!cmnCfgIsPlainName(alias)) {
            logRefusedName("cmnCfgReadFilePermission", 1);
            return 53;
        }
        return readRecord(into, under(kFolderPermissions), alias, 1, true);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgReadFilePermission", "WARN");
        return 111401;
    }
}

// ----------------------------------------------------------------- writers

int32_t cmnCfgWriteFileMain() { return writeRecord(cfgMain, under(kFolderMain), "quorvel", 1, false); }

int32_t cmnCfgWriteFileDefaultAdmin(int16_t backupFlag) {
    // Written without rows, so the header's D1 must be "0".
    return writeRecord(cfgDefaultAdmin, under(kFolderDefaultAdmin), "qvadm", backupFlag, false);
}

int32_t cmnCfgWriteFileUser(int16_t acctType, std::string_view userId, int16_t backupFlag) {
    // Writes always go to the active folder, even for an account whose file is now suspended.
    // Exceptions are not caught here.
    const std::string folder = accountFolder(acctType, false);
    if (folder.empty() || !cmnCfgIsPlainName(userId)) return refuseWrite("cmnCfgWriteFileUser");
    return writeRecord(cfgUser, folder, userId, backupFlag, true);
}

int32_t cmnCfgWriteFileAnonymous(int16_t backupFlag) {
    // Overwrites the fixed anonymous properties before every write.
    cmnCfgAnonymousDefaultsSet();
    return writeRecord(cfgAnonymous, under(kFolderAnonymous), "qvan", backupFlag, false);
}

int32_t cmnCfgWriteFilePermission(std::string_view alias, int16_t backupFlag) {
    // A bad alias is refused with 1 before anything is written.
    if (!cmnCfgIsPlainName(alias)) return refuseWrite("cmnCfgWriteFilePermission");
    return writeRecord(cfgPermission, under(kFolderPermissions), alias, backupFlag, true);
}

int32_t cmnCfgWriteFileRoot(std::string_view alias, int16_t backupFlag) {
    if (!cmnCfgIsPlainName(alias)) return refuseWrite("cmnCfgWriteFileRoot");
    return writeRecord(cfgRoot, under(kFolderRoots), alias, backupFlag, true);
}

// ------------------------------------------------------- deletion and moves

int32_t cmnCfgDeleteFile(std::string_view name, int32_t kind) {
    try {
        const char* folder = nullptr;
        // kCfgKindInstall and unknown kinds fall through with no folder and are refused with 1.
        switch (kind) {
        case kCfgKindMain: folder = kFolderMain; break;
        case kCfgKindDefaultAdmin: folder = kFolderDefaultAdmin; break;
        case kCfgKindAdmins: folder = kFolderAdmins; break;
        case kCfgKindUser: folder = kFolderUsers; break;
        case kCfgKindAnonymous: folder = kFolderAnonymous; break;
        case kCfgKindRoot: folder = kFolderRoots; break;
        case kCfgKindPermission: folder = kFolderPermissions; break;
        default: break;
        }
        if (!folder || !cmnCfgIsPlainName(name)) return refuseWrite("cmnCfgDeleteFile");
        // The file is not removed. It becomes backup\name-1.cfg, and the previous name-1 becomes
        // name-2. A missing file leaves the backups as they were.
        return iocCfgBackupFile(under(folder), name, kExt);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgDeleteFile", "WARN");
        return 100;
    }
}

int32_t cmnCfgDeleteFile4User(std::string_view userId, int16_t acctType) {
    try {
        // Only a file in the "susp" folder is deleted; the active folder is never touched.
        const std::string folder = accountFolder(acctType, true);
        if (folder.empty() || !cmnCfgIsPlainName(userId)) return refuseWrite("cmnCfgDeleteFile4User");
        return iocCfgDeleteFile(folder, userId, kExt);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgDeleteFile4User", "WARN");
        return 100;
    }
}

int32_t cmnCfgMoveFile(std::string_view userId, int16_t acctType, int16_t direction) {
    try {
        const std::string active = accountFolder(acctType, false);
        // Direction 0 moves active to suspended and 1 moves it back. Any other direction, type or
        // name is refused with 1.
        if (active.empty() || !cmnCfgIsPlainName(userId) || (direction != 0 && direction != 1))
            return refuseWrite("cmnCfgMoveFile");
        const std::string suspended = active + "\\susp";
        // iocCfgMoveFile never replaces a file in the target folder, so a name already taken there
        // fails.
        if (direction == 0) return iocCfgMoveFile(active, suspended, userId, kExt);
        return iocCfgMoveFile(suspended, active, userId, kExt);
    } catch (const std::exception& e) {
        logWrite(numberOf(e), e.what(), "cmnCfgMoveFile", "WARN");
        return 100;
    }
}
