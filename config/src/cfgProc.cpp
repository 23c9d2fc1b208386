// Shared processing of the configuration pages: the configuration lock
// around a change, folder and alias checks, data rows and back-references.
#include "config/cfgProc.h"

#include "config/cfgFields.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgLock.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "config/cfgPublish.h"
#include "platform/codepage.h"
#include "platform/fs.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps tolower defined for bytes above 127; only single-byte case
    // mapping is done.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool cfgpIsPlainAlias(std::string_view name) {
    // Besides passing cmnCfgIsPlainName, the name must contain a non-dot character. So ".", ".."
    // and "..." are refused, and so is an empty name, because find_first_not_of then returns npos.
    return cmnCfgIsPlainName(name) && name.find_first_not_of('.') != std::string_view::npos;
}

bool cfgpIsNewAlias(std::string_view name) { return cfgpIsPlainAlias(name) && cmnCfgIsNewName(name); }

bool cfgpSameName(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// ---- lock

int32_t cfgpConfigChange(std::string_view caller, const std::function<void()>& change) {
    // A change inside a change runs under the lock already held: taking it
    // a second time in the same process would wait for ever.
    static bool held = false;
    // The flag is process-wide and static, so any nested call, not only a call from the same
    // caller, runs directly without the lock or a fresh read.
    if (held) {
        change();
        return 0;
    }
    platform::fs::FileLock lock = cmnCfgLock(cmnInstallationDirectory(), caller);
    // When the lock cannot be taken, the change never runs and 1 is returned.
    if (!lock.held()) return 1;
    // The change starts from the main configuration as it is now.
    // A file that was read whole but fails a check of its values (no logon
    // right, no or an unknown default language) is what a page must be
    // able to mend: only a file that could not be read stops the change.
    std::string err;
    const int32_t read = cmnCfgReadFileMain(err);
    // Only results 110306 to 110308 are let through besides 0; any other failure is logged and
    // stops the change before it runs.
    if (read != 0 && (read < 110306 || read > 110308)) {
        logWrite(1, "The main configuration could not be read again: " + err, caller, "WARN");
        return 1;
    }
    held = true;
    try {
        change();
    } catch (...) {
        // The flag is cleared before rethrowing, so a later call takes the lock again instead of
        // running unlocked.
        held = false;
        throw;
    }
    held = false;
    return 0;
}

// ---- folders

void cfgpShowFormBody4FolderCheckboxCreateNew() {
    try {
        // The tick follows the posted value, so a redisplayed form keeps the user's choice.
        const std::string tick = cmnFormDataRetrieve(kCfgFldCreateFolder, "") == "1" ? "1" : "0";
        cfgfTR5ColsEditOneCheckboxNoCaption(11853, "*Creating a new folder if it's not exist", kCfgFldCreateFolder, "1",
                                            tick);
    } catch (...) {
        cmnLogCaught("cfgpShowFormBody4FolderCheckboxCreateNew");
    }
}

std::string cfgpPathJoin(std::string_view base, std::string_view path) {
    std::string out(base);
    // Exactly one backslash ends up between the parts. "C:\a\" with "\b" drops one backslash and
    // "C:\a" with "b" adds one, both giving "C:\a\b". An empty side returns the other side
    // unchanged.
    if (out.empty()) return std::string(path);
    if (path.empty()) return out;
    const bool baseSlash = out.back() == '\\';
    const bool pathSlash = path.front() == '\\';
    if (baseSlash && pathSlash)
        out.pop_back();
    else if (!baseSlash && !pathSlash)
        out += '\\';
    return out + std::string(path);
}

namespace {

// cfgpProcessFolderExistence; with toMake given, the levels to make are
// named there instead of made.
int32_t folderExistence(std::string_view base, std::string_view path, CfgFolderToMake* toMake) {
    try {
        const std::string full = cfgpPathJoin(base, path);
        if (full.size() < 4) {
            // A drive alone: "X:" or "X:\" and nothing else.
            if (full.size() < 2 || full[1] != ':' || (full.size() == 3 && full[2] != '\\')) return kDirPathBadForm;
            std::string drive = full.substr(0, 2);
            drive[0] = char(std::toupper(static_cast<unsigned char>(drive[0])));
            return dirFolderValidateFormatForDrive(drive);
        }
        // "." and ".." would lead elsewhere than the path reads.
        size_t start = 0;
        // Using <= lets the part after the last backslash be checked too, including an empty one.
        // A part made only of dots (".", "..", "...") fails, e.g. "C:\a\..\b"; empty parts from
        // doubled backslashes pass this check.
        while (start <= full.size()) {
            const size_t end = std::min(full.find('\\', start), full.size());
            const std::string_view part = std::string_view(full).substr(start, end - start);
            if (!part.empty() && part.find_first_not_of('.') == std::string_view::npos) return kDirPathBadForm;
            start = end + 1;
        }
        // Folders are made only when the create checkbox was posted as "1"; otherwise the joined
        // path is only validated.
        if (cmnFormDataRetrieve(kCfgFldCreateFolder, "") == "1") {
            // The creator takes a base that ends with "\" (or none).
            std::string b(base);
            std::string p(path);
            if (!b.empty() && b.back() != '\\') b += '\\';
            while (!b.empty() && !p.empty() && p.front() == '\\') p.erase(0, 1);
            if (!p.empty() && p.back() == '\\') p.pop_back();
            // With toMake the missing levels are only listed in parent and names; without it they
            // are created at once.
            return toMake ? dirFolderMissingLevels(b, p, toMake->parent, toMake->names)
                          : dirFolderValidateAndCreate(b, p);
        }
        return dirFolderValidate(full);
    } catch (...) {
        cmnLogCaught("cfgpProcessFolderExistence");
        return kDirPathCaught;
    }
}

} // namespace

int32_t cfgpProcessFolderExistence(std::string_view base, std::string_view path) {
    return folderExistence(base, path, nullptr);
}

int32_t cfgpFolderToMake(std::string_view base, std::string_view path, CfgFolderToMake& make) {
    // The result is cleared first so that nothing from an earlier call survives an early return.
    make = {};
    return folderExistence(base, path, &make);
}

int32_t cfgpProcessFolderDelete(std::string_view path) {
    try {
        // Nothing on disk is touched unless the delete checkbox was posted as "1"; in that case 0
        // is returned. An exception returns 100.
        if (cmnFormDataRetrieve(kCfgFldDeleteFolder, "") != "1") return 0;
        return dirFolderDelete(path);
    } catch (...) {
        cmnLogCaught("cfgpProcessFolderDelete");
        return 100;
    }
}

std::string cfgpProcessErrMsg4FolderExistence(int32_t code) {
    try {
        switch (code) {
        case kDirPathBadForm:
        case kDirPathNoDrive:
        case kDirPathControlChar:
        case kDirPathEmptyPart: return cmnText(12224, "*The path or name is not correct");
        case kDirPathMissing:
            return cmnText(12225, "*The folder is not exist, you can select the checkbox and click OK to create new one");
        case kDirPathCannotCreate: return cmnText(12226, "*Faild to create the folder");
        // Codes without their own text are shown as "ERR#" followed by the number.
        default: return "ERR#" + std::to_string(code);
        }
    } catch (...) {
        cmnLogCaught("cfgpProcessErrMsg4FolderExistence");
        return "ERR#" + std::to_string(code);
    }
}

// ---- aliases

int16_t cfgpProcessFileExistence(std::string_view path) {
    try {
        const size_t slash = path.rfind('\\');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // A path that is empty or ends in a backslash has no file name and counts as an empty
        // alias.
        if (name.empty()) return kAliasEmpty;
        platform::WinError e;
        if (platform::fs::fileNameOnDisk(path, &e)) return kAliasExists;
        // A failed lookup with no error reported means the file is simply absent; any reported
        // error is logged and yields kAliasFailed.
        if (e.ok()) return kAliasMissing;
        logWrite(e.number, e.description, "cfgpProcessFileExistence", "WARN");
        return kAliasFailed;
    } catch (...) {
        cmnLogCaught("cfgpProcessFileExistence");
        return kAliasFailed;
    }
}

bool cfgprDataProcess4RootAlias(std::string_view alias, std::string_view folder, int16_t expected,
                                std::string& message) {
    int16_t state = kAliasFailed;
    try {
        // Returns true only when the alias is in the expected state; otherwise message gets the
        // matching text. When creating (expected kAliasMissing), a name that is not new is refused
        // with the bad-name text instead.
        if (alias.empty()) {
            state = kAliasEmpty;
        } else if (expected == kAliasMissing && !cfgpIsNewAlias(alias)) {
            // Never a path, nor a second name of an entry.
            message = cmnText(12224, "*The path or name is not correct");
            return false;
        } else if (!cfgpIsPlainAlias(alias)) {
            state = kAliasMissing;  // such a name has no file of its own
        } else {
            state = cfgpCfgNameState({folder}, alias);
        }
        if (state == expected) return true;
        switch (state) {
        case kAliasExists: message = cmnText(12227, "*Alias is already exist"); break;
        case kAliasMissing: message = cmnText(12228, "*Alias has been deleted"); break;
        case kAliasEmpty: message = cmnText(12229, "*Alias is empty"); break;
        // kAliasFailed, or any other state without its own text, gives "ERR#3".
        default: message = "ERR#3"; break;
        }
        return false;
    } catch (...) {
        cmnLogCaught("cfgprDataProcess4RootAlias");
        // The state reported is the one reached before the exception, kAliasFailed when it came
        // before any check finished.
        message = "ERR#" + std::to_string(state);
        return false;
    }
}

int16_t cfgpCfgNameState(const std::vector<std::string_view>& folders, std::string_view name) {
    try {
        // Each folder below the installation directory is searched for .cfg files, and names are
        // compared without case after both are converted to UTF-8. A missing folder is skipped,
        // but any other listing error ends the search as kAliasFailed, even if a later folder
        // holds the name.
        if (name.empty()) return kAliasEmpty;
        const std::string wanted = platform::ansiToUtf8(platform::fs::storedName(name));
        for (std::string_view folder : folders) {
            std::vector<platform::fs::EntryInfo> entries;
            const platform::WinError e = platform::fs::listFolder(
                cmnInstallationDirectory() + std::string(folder), "*.cfg", entries, false);
            if (e.number == platform::kPathNotFound) continue;  // no record of the kind yet
            if (!e.ok()) {
                logWrite(e.number, e.description, "cfgpCfgNameState", "WARN");
                return kAliasFailed;
            }
            for (const platform::fs::EntryInfo& entry : entries) {
                if (!entry.isFile()) continue;
                const std::string_view stem = std::string_view(entry.name).substr(0, entry.name.rfind('.'));
                if (platform::namesEqualNoCase(platform::ansiToUtf8(platform::fs::storedName(stem)), wanted))
                    return kAliasExists;
            }
        }
        return kAliasMissing;
    } catch (...) {
        cmnLogCaught("cfgpCfgNameState");
        return kAliasFailed;
    }
}

std::string cfgpCfgFileRealName(const std::vector<std::string_view>& folders, std::string_view name) {
    try {
        // Returns the stem as spelled on disk in the first folder that holds the file. An empty
        // string means the name is not plain or was found nowhere.
        if (!cfgpIsPlainAlias(name)) return "";
        for (std::string_view folder : folders) {
            const std::string path =
                cmnInstallationDirectory() + std::string(folder) + "\\" + std::string(name) + ".cfg";
            if (const auto onDisk = platform::fs::fileNameOnDisk(path)) return onDisk->substr(0, onDisk->rfind('.'));
        }
        return "";
    } catch (...) {
        cmnLogCaught("cfgpCfgFileRealName");
        return "";
    }
}

// ---- data rows

void cfgpCfgDataArrayAddData(std::vector<std::string>& list, int32_t count, std::string_view row) {
    try {
        // The list is first cut or padded with empty strings to count entries (a negative count
        // gives none). The row is then inserted before the first entry that sorts after it,
        // comparing lower-case text. For example, "Beta" goes into ["alpha", "delta"] as the
        // middle entry, and a case-insensitive duplicate is not added.
        list.resize(size_t(std::max<int32_t>(count, 0)));
        const std::string key = lower(row);
        auto at = list.begin();
        for (; at != list.end(); ++at) {
            const std::string k = lower(*at);
            if (k == key) return;
            if (k > key) break;
        }
        list.insert(at, std::string(row));
    } catch (...) {
        cmnLogCaught("cfgpCfgDataArrayAddData");
    }
}

void cfgpCfgDataArrayRemoveData(std::vector<std::string>& list, int32_t count, std::string_view row) {
    try {
        // After the same resize, only the first case-insensitive match is removed; no match leaves
        // the list as it is.
        list.resize(size_t(std::max<int32_t>(count, 0)));
        for (auto at = list.begin(); at != list.end(); ++at)
            if (cfgpSameName(*at, row)) {
                list.erase(at);
                return;
            }
    } catch (...) {
        cmnLogCaught("cfgpCfgDataArrayRemoveData");
    }
}

int32_t cfgpCfgFileRemoveReference(std::vector<std::string>& list, std::string_view row) {
    try {
        cfgpCfgDataArrayRemoveData(list, int32_t(list.size()), row);
        // Returns the number of rows left.
        return int32_t(list.size());
    } catch (...) {
        cmnLogCaught("cfgpCfgFileRemoveReference");
        return 0;
    }
}

// A permission record is in use when any of its rows names a user file in one of the four user
// folders. For other records, a row naming an anonymous folder counts when that folder's root
// matches the record's root alias. Any other row counts when a permission file of that name
// exists.
bool cfgpCfgFileInUse(const CfgFileContent& record) {
    const std::string dir = cmnInstallationDirectory();
    const auto exists = [&](const char* folder, const std::string& name) {
        return cfgpIsPlainAlias(name) && platform::fs::fileNameOnDisk(dir + folder + "\\" + name + ".cfg").has_value();
    };
    bool anonymousRead = false;
    CfgFileContent anonymous(kCfgKindAnonymous);
    for (const std::string& row : record.data) {
        const std::string name(cmnTrimBlanks(row));
        if (name.empty()) continue;
        if (record.kind == kCfgKindPermission) {
            for (const char* folder : {"cfg\\user\\user", "cfg\\user\\admin", "cfg\\user\\user\\susp",
                                       "cfg\\user\\admin\\susp"})
                if (exists(folder, name)) return true;
        } else if (const int folder = cfgpAnonymousFolderOfName(name)) {
            if (!anonymousRead) {
                // Read aside: the page's own anonymous record stays as it is.
                anonymousRead = true;
                const CfgFileContent kept = cfgAnonymous;
                cfgAnonymous.clear();
                // When the read fails, the local copy stays empty, so no root can match.
                if (cmnCfgReadFileAnonymous() == 0) anonymous = cfgAnonymous;
                cfgAnonymous = kept;
            }
            const std::string root = anonymous.property(cfgAnonymousIndex(folder, kCfgAnonRoot));
            if (!root.empty() && cfgpSameName(root, record.property(kCfgRootAlias))) return true;
        } else if (exists("cfg\\perm", name)) {
            return true;
        }
    }
    return false;
}

namespace {

// Reads one root or permission file into the record and changes its rows
// there: 1 when they changed, 0 when they were already so, -1 when the file
// could not be read (logged).
int32_t changeRows(CfgFileContent& record, int32_t kind, int16_t propertyCount, std::string_view alias,
                   std::string_view row, bool add, const char* procedure) {
    // The file is read into the global record of its kind. Callers pass that same global as the
    // record, which is why its rows are read right after.
    const int32_t read = kind == kCfgKindRoot ? cmnCfgReadFileRoot(alias) : cmnCfgReadFilePermission(alias);
    if (read != 0) {
        logWrite(read, "Not changed: the file could not be read", procedure, "WARN");
        return -1;
    }
    std::vector<std::string> rows = record.rows();
    const size_t before = rows.size();
    if (add)
        cfgpCfgDataArrayAddData(rows, int32_t(rows.size()), row);
    else
        cfgpCfgFileRemoveReference(rows, row);
    // An add of a row already present, or a remove of an absent row, leaves the size unchanged; it
    // returns 0 and leaves the record's data alone.
    if (rows.size() == before) return 0;
    record.data = rows;
    cmnCfgHeaderSet(record.header, kind, propertyCount, int16_t(rows.size()), "");
    return 1;
}

// Changes the rows of one root or permission file and writes it back;
// nothing is written after a failed read, nor when the rows are already so.
int32_t changeReference(CfgFileContent& record, int32_t kind, int16_t propertyCount, std::string_view alias,
                        std::string_view row, bool add, const char* procedure) {
    try {
        const int32_t changed = changeRows(record, kind, propertyCount, alias, row, add, procedure);
        // A failed read (-1) becomes 1 and no change becomes 0; in both cases nothing is written.
        if (changed <= 0) return changed == 0 ? 0 : 1;
        const int32_t written = kind == kCfgKindRoot ? cmnCfgWriteFileRoot(alias, 1)
                                                     : cmnCfgWriteFilePermission(alias, 1);
        return written == 0 ? 0 : 1;
    } catch (...) {
        cmnLogCaught(procedure);
        return 1;
    }
}

// The same change of rows as a planned write.
int32_t planReference(CfgPlan& plan, CfgFileContent& record, int32_t kind, int16_t propertyCount,
                      std::string_view alias, std::string_view row, bool add, bool primary, const char* procedure) {
    try {
        const int32_t changed = changeRows(record, kind, propertyCount, alias, row, add, procedure);
        if (changed <= 0) return changed == 0 ? 0 : 1;
        // The write is only registered in the plan here, with primary passed on; the plan's run
        // writes it later.
        if (kind == kCfgKindRoot)
            plan.writeRoot(alias, true, primary);
        else
            plan.writePermission(alias, true, primary);
        return 0;
    } catch (...) {
        cmnLogCaught(procedure);
        return 1;
    }
}

} // namespace

int32_t cfgpPlanRootReference(CfgPlan& plan, std::string_view alias, std::string_view reference, bool add,
                              bool primary) {
    return planReference(plan, cfgRoot, kCfgKindRoot, kCfgRootPropertyCount, alias, reference, add, primary,
                         "cfgpPlanRootReference");
}

int32_t cfgpPlanPermissionReference(CfgPlan& plan, std::string_view alias, std::string_view userId, bool add) {
    // Permission references are never planned as primary.
    return planReference(plan, cfgPermission, kCfgKindPermission, kCfgPermPropertyCount, alias, userId, add, false,
                         "cfgpPlanPermissionReference");
}

CfgFolderSave cfgpPlanRunWithFolder(CfgPlan& plan, std::string_view caller,
                                    const std::function<bool(CfgFolderToMake& make)>& check,
                                    const std::function<bool(bool made)>& made) {
    // The order is fixed: the plan is prepared, then the check fills the levels to make, then the
    // parent folder's identity is taken, and only then does the plan run. A refused check abandons
    // the plan before any folder is made.
    if (plan.prepare(caller) != 0) return CfgFolderSave::kNotSaved;
    CfgFolderToMake make;
    if (!check(make)) {
        plan.abandon();
        return CfgFolderSave::kFolderRefused;
    }
    if (!make.names.empty()) {
        // The folder the levels go into, as it is now: they are made there
        // only while it is the same folder.
        std::string parent = make.parent;
        // The trailing backslash is removed except from a drive root such as "C:\", which keeps
        // it.
        if (parent.size() > 3 && parent.back() == '\\') parent.pop_back();
        const auto place = platform::fs::placeOf(parent);
        if (!place || !place->id) {
            plan.abandon();
            // The made callback still hears that no folder was made when the parent cannot be
            // identified.
            made(false);
            return CfgFolderSave::kFolderRefused;
        }
        plan.makeFolders(parent, *place->id, make.names);
    }
    const int32_t r = plan.run(caller, made);
    // A run result of 0 is saved and 2 is a refused folder; any other result is not saved.
    return r == 0 ? CfgFolderSave::kSaved : r == 2 ? CfgFolderSave::kFolderRefused : CfgFolderSave::kNotSaved;
}

int32_t cfgpCfgFileRootAddReference(std::string_view alias, std::string_view reference) {
    return changeReference(cfgRoot, kCfgKindRoot, kCfgRootPropertyCount, alias, reference, true,
                           "cfgpCfgFileRootAddReference");
}

int32_t cfgpCfgFilePermissionAddReference(std::string_view alias, std::string_view userId) {
    return changeReference(cfgPermission, kCfgKindPermission, kCfgPermPropertyCount, alias, userId, true,
                           "cfgpCfgFilePermissionAddReference");
}

int32_t cfgpCfgFileRootRemoveReference(std::string_view alias, std::string_view reference) {
    return changeReference(cfgRoot, kCfgKindRoot, kCfgRootPropertyCount, alias, reference, false,
                           "cfgpCfgFileRootRemoveReference");
}

int32_t cfgpCfgFilePermissionRemoveReference(std::string_view alias, std::string_view userId) {
    return changeReference(cfgPermission, kCfgKindPermission, kCfgPermPropertyCount, alias, userId, false,
                           "cfgpCfgFilePermissionRemoveReference");
}

int32_t cfgpCfgFileUserWrite(bool backup) {
    // The data row count already in the header, or 0 when the header is too short, survives the
    // header reset. The numeric account type chooses the file that cmnCfgWriteFileUser writes.
    const int16_t rows = int16_t(cmnLongFromString(cfgUser.header.size() > kCfgHeaderD1 ? cfgUser.header[kCfgHeaderD1] : ""));
    cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, rows, "");
    const int16_t type = int16_t(cmnLongFromString(cfgUser.property(kCfgUserAccountType)));
    return cmnCfgWriteFileUser(type, cfgUser.property(kCfgUserUserId), backup ? 1 : 0);
}
