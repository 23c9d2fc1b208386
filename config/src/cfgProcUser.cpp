// The users page's processing: new account, modify, suspend, reactivate,
// delete and the choice of an account. Runs under the configuration lock
// (the form router's cfgpConfigChange), so a name found free stays free
// until the change is over.
//
// Order of writes: the account file first, then the permission files that
// list it; a delete removes the account file first, then its references,
// then (on request) its home folder. The files of one save land together
// (a plan, modCmnCfgPlan.h): a save cut short is completed by the next.
// Every failure is reported on the page, never shown as saved or deleted.
#include "config/cfgUser.h"

#include "config/cfgFields.h"
#include "config/cfgHomeGuard.h"
#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgProc.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvCommon4Password.h"
#include "common/modQvDir.h"
#include "platform/fs.h"
#include "platform/treewalk.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kPermFolder = "cfg\\perm";
// The built-in administrator's user id: its pages and log lines carry it.
constexpr std::string_view kDefaultAdminUserId = "1";

bool holds(const std::vector<std::string>& list, std::string_view row) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& r) { return cfgpSameName(r, row); });
}

std::string errorNumber(int32_t n) { return cmnText(12201, "*Error") + " #" + std::to_string(n); }

// The folder of an account type and state under the installation directory.
std::string accountFolder(int16_t type, bool suspended) {
    return std::string(type == 1 ? "cfg\\user\\admin" : "cfg\\user\\user") + (suspended ? "\\susp" : "");
}

// The on-disk name of the account file of the id in that folder; "" when
// there is none or the id cannot name a file.
std::string accountFileName(int16_t type, bool suspended, std::string_view userId) {
    if (!cfgpuIsUserIdName(userId)) return "";
    const std::string folder = accountFolder(type, suspended);
    return cfgpCfgFileRealName({folder}, userId);
}

std::string homeFolderBase() { return std::string(cmnTrimBlanks(cfgMain.property(kCfgMainUserHomeFolder))); }

void setRows(const std::vector<std::string>& rows) {
    cfgUser.data = rows;
    if (cfgUser.header.size() <= size_t(kCfgHeaderD1)) cfgUser.header.resize(kCfgHeaderCount);
    cfgUser.header[kCfgHeaderD1] = std::to_string(rows.size());
}

// ---- the page's words for what a home folder's delete kept

// The guarded folders as the page names them: {name} and {folder} are the
// finding's; the texts of what could not be checked, of one (by name) and of
// all of the kind.
struct GuardedText {
    HomeGuarded kind;
    const char* subject;
    const char* oneUnchecked;
    const char* allUnchecked;
};
constexpr GuardedText kGuardedTexts[] = {
    {HomeGuarded::kHome, "the home folder of the account {name}", "", "the other accounts' home folders"},
    {HomeGuarded::kEarlierHome, "the earlier home folder {folder} of the account {name}", "", ""},
    {HomeGuarded::kRoot, "the folder of the root {name}", "the folder of the root {name}", "the roots' folders"},
    {HomeGuarded::kPermission, "the folder of the permission {name}", "the folder of the permission {name}",
     "the permissions' folders"},
    {HomeGuarded::kAnonymous, "the anonymous folder {name}", "", "the anonymous folders"},
    {HomeGuarded::kUserHomeFolder, "the User Home Folder", "", ""},
    {HomeGuarded::kUploadFolder, "the upload temporary folder", "", ""},
    {HomeGuarded::kInstallation, "a folder of the installation", "", ""},
};

// What the check found, as the page says it: {subject} is the guarded
// folder's text, {entry} the folder or link the finding names.
struct FoundText {
    HomeFound found;
    bool withEntry;
    const char* text;
};
constexpr FoundText kFoundTexts[] = {
    {HomeFound::kIs, false, "it is {subject}"},
    {HomeFound::kHolds, false, "it holds {subject}"},
    {HomeFound::kLiesIn, false, "it lies in {subject}"},
    {HomeFound::kLinkTo, true, "it holds the link {entry} to {subject}"},
    {HomeFound::kLinkToHolder, true, "it holds the link {entry} to a folder that holds {subject}"},
    {HomeFound::kMounted, false, "it is a folder mounted from elsewhere"},
    {HomeFound::kMounted, true, "it holds the folder {entry} mounted from elsewhere"},
    {HomeFound::kNamedInside, true, "it holds the folder {entry} named by the account {name}"},
    {HomeFound::kNamedAbove, true, "it lies in the folder {entry} named by the account {name}"},
    {HomeFound::kUnchecked, false, "{subject} could not be checked"},
    {HomeFound::kContentUnchecked, false, "its content could not be checked"},
    {HomeFound::kUnresolved, false, "its own location could not be resolved"},
};

// The text with each {key} replaced by its value, escaped for the page.
std::string filled(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        const size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        out += text.substr(at, open - at);
        const std::string_view key = text.substr(open + 1, close - open - 1);
        for (const auto& [k, v] : values)
            if (k == key) out += v;
        at = close + 1;
    }
    out += text.substr(std::min(at, text.size()));
    return out;
}

// The sentence of one finding (escaped).
std::string findingText(const HomeFinding& f) {
    const GuardedText* guarded = nullptr;
    for (const GuardedText& g : kGuardedTexts)
        if (g.kind == f.kind) guarded = &g;
    const std::vector<std::pair<std::string_view, std::string>> names = {
        {"name", htmEscape(f.name)}, {"folder", htmEscape(f.folder)}, {"entry", htmEscape(f.entry)}};
    std::string subject;
    if (guarded)
        subject = filled(f.found != HomeFound::kUnchecked ? guarded->subject
                         : f.name.empty()                 ? guarded->allUnchecked
                                                          : guarded->oneUnchecked,
                         names);
    for (const FoundText& t : kFoundTexts)
        if (t.found == f.found && t.withEntry == !f.entry.empty()) {
            std::vector<std::pair<std::string_view, std::string>> all = names;
            all.emplace_back("subject", subject);
            return filled(t.text, all);
        }
    return "";
}

// True when the entry at the path is a link (to anything, or to nothing):
// the entry itself is none of a file or a folder, and following it reaches
// something else or nothing.
bool isLink(const std::string& path) {
    platform::fs::EntryInfo entry, reached;
    if (!platform::fs::stat(path, entry).ok() || !entry.isSystem()) return false;
    return !platform::fs::stat(path, reached, true).ok() || !reached.isSystem();
}

// The sentence that names a home folder a delete kept, and why.
std::string keptFolderText(const std::string& folder, const std::string& why) {
    return cmnText(11873, "*Home Folder") + " " + htmEscape(folder) + " was kept: " + why + ".";
}

std::string joinEscaped(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : ", ") + htmEscape(i);
    return out;
}

// ---- the checks of the new and modify roads; false after printing the page

bool checkUserId(int16_t id) {
    const std::string userId = cfgUser.property(kCfgUserUserId);
    if (userId.empty()) {
        cfgpuDataProcess4UserShowError(id, cmnText(12238, "*UserID is empty"));
        return false;
    }
    // A new id names a file and a home folder of its own: "n." would be a
    // second name of the folder "n".
    if (!cfgpuIsUserIdName(userId) || !cfgpIsNewAlias(userId)) {
        cfgpuDataProcess4UserShowError(id, errorNumber(3));
        return false;
    }
    return true;
}

// Free only when no account of any type and state names the same entry
// (trailing dots and blanks dropped, any letter case), and it is not the
// built-in administrator's id "1".
bool checkUserIdFree(int16_t id, std::string_view userId) {
    int16_t state = kAliasMissing;
    if (userId == kDefaultAdminUserId)
        state = kAliasExists;
    else
        state = cfgpCfgNameState(
            {"cfg\\user\\user", "cfg\\user\\admin", "cfg\\user\\user\\susp", "cfg\\user\\admin\\susp"}, userId);
    if (state == kAliasMissing) return true;
    if (state == kAliasExists)
        cfgpuDataProcess4UserShowError(id, cmnText(12237, "*UserID is already exist"));
    else if (state == kAliasEmpty)
        cfgpuDataProcess4UserShowError(id, cmnText(12238, "*UserID is empty"));
    else
        cfgpuDataProcess4UserShowError(id, errorNumber(3));
    return false;
}

void setNewPassword(std::string_view p) {
    cfgUser.setProperty(kCfgUserPassword, cmnpwPasswordToConfigEntry(p));
    cfgUser.setProperty(kCfgUserPasswordSetDate, cmnpwPasswordSetDate());
}

// A new password: 6 to 16 characters, confirmed; stored as a digest.
bool takeNewPassword(int16_t id, const std::string& p, const std::string& c) {
    if (!cmnpwPasswordLengthOk(p)) {
        cfgpuDataProcess4UserShowError(id, cmnText(12242, "*The length of password is not correct"));
        return false;
    }
    if (c != p) {
        cfgpuDataProcess4UserShowError(id, cmnText(12244, "*Please enter password and confirm again"));
        return false;
    }
    setNewPassword(p);
    return true;
}

bool checkPasswordNew(int16_t id) {
    const std::string p = cmnFormDataRetrieve(kCfgFldPasswordNew, "");
    const std::string c = cmnFormDataRetrieve(kCfgFldPasswordConfirm, "");
    if (p.empty()) {
        cfgpuDataProcess4UserShowError(id, cmnText(12239, "*Password is empty"));
        return false;
    }
    return takeNewPassword(id, p, c);
}

// A changed password follows the rule of a new one; both inputs empty, or
// the stored password typed again, keep the stored password and its date.
bool checkPasswordModify(int16_t id) {
    const std::string p = cmnFormDataRetrieve(kCfgFldPasswordNew, "");
    const std::string c = cmnFormDataRetrieve(kCfgFldPasswordConfirm, "");
    if (p.empty()) {
        if (c.empty()) return true;
        cfgpuDataProcess4UserShowError(id, cmnText(12244, "*Please enter password and confirm again"));
        return false;
    }
    if (cmnpwPasswordCheck(p, cfgUser.property(kCfgUserPassword))) return true;
    return takeNewPassword(id, p, c);
}

// Home Folder is "1" only when asked for and home folders are set up; the
// folder <User Home Folder>\<id> is then wanted.
struct HomeFolder {
    std::string parent;  // with "\"; empty when no folder is wanted
    std::string name;
};

HomeFolder wantedHomeFolder(std::string_view userId) {
    const std::string base = homeFolderBase();
    const bool wanted = cmnFormDataRetrieve(kCfgFldHomeFolder, "") == "1" && !base.empty();
    cfgUser.setProperty(kCfgUserHomeFolder, wanted ? "1" : "0");
    if (!wanted) return {};
    return {base.back() == '\\' ? base : base + "\\", std::string(userId)};
}

// Saves the account's plan with its home folder (cfgpPlanRunWithFolder):
// an existing folder is used, and existed names it; a missing one is made
// by the plan. 0 saved (see the plan's failed steps); 1 not saved, the page
// printed: notSaved, or the home folder's failure.
int32_t saveWithHomeFolder(int16_t id, CfgPlan& plan, const HomeFolder& home, const char* caller,
                           std::string_view notSaved, std::string& existed) {
    existed.clear();
    const CfgFolderSave saved = cfgpPlanRunWithFolder(
        plan, caller,
        [&](CfgFolderToMake& make) {
            if (home.parent.empty()) return true;
            if (dirFolderValidateExist(home.parent, home.name))
                existed = home.parent + home.name;
            else
                make = {home.parent, {home.name}};
            return true;
        },
        [&](bool made) {
            if (!made) cfgpuDataProcess4UserShowError(id, cmnText(12246, "*Failed to create user's home folder"));
            return made;
        });
    if (saved == CfgFolderSave::kNotSaved) cfgsShowConfig(id, notSaved, kCfgMsgError);
    return saved == CfgFolderSave::kSaved ? 0 : 1;
}

// The posted permissions: existing permission files only (their real
// names), each once whatever its letter case, at most five, sorted.
std::vector<std::string> postedPermissions() {
    std::vector<std::string> list;
    for (int i = 0; i < 5; ++i) {
        const std::string v = cmnFormDataRetrieve(kCfgFldPermissionAlias + std::to_string(i), "");
        if (v.empty()) continue;
        const std::string real = cfgpCfgFileRealName({kPermFolder}, v);
        if (real.empty() || holds(list, real)) continue;
        list.push_back(real);
    }
    cmnSortingArray4String(list, int32_t(list.size()));
    return list;
}

// The permission files whose writes a plan holds, by the step of each.
using PlannedFiles = std::vector<std::pair<std::string, size_t>>;

// Plans the change of one permission file's list; an alias whose file could
// not be read goes to failed.
void planPermission(CfgPlan& plan, std::string_view alias, std::string_view userId, bool add, PlannedFiles& planned,
                    std::vector<std::string>& failed) {
    const size_t step = plan.size();
    if (cfgpPlanPermissionReference(plan, alias, userId, add) != 0)
        failed.emplace_back(alias);
    else if (plan.size() > step)
        planned.emplace_back(std::string(alias), step);
}

// The permission files follow the account's list: the user id leaves the
// ones it lost, then every one it holds lists it (a file that does already
// is not written).
void planPermissionFiles(CfgPlan& plan, std::string_view userId, const std::vector<std::string>& previous,
                         const std::vector<std::string>& current, PlannedFiles& planned,
                         std::vector<std::string>& failed) {
    for (const std::string& alias : previous)
        if (!cmnTrimBlanks(alias).empty() && !holds(current, alias))
            planPermission(plan, alias, userId, false, planned, failed);
    for (const std::string& alias : current) planPermission(plan, alias, userId, true, planned, failed);
}

// The planned files whose writes were not done join failed.
void collectFailed(const CfgPlan& plan, const PlannedFiles& planned, std::vector<std::string>& failed) {
    for (const auto& [alias, step] : planned)
        if (plan.failed(step)) failed.push_back(alias);
}

// The account held in cfgUser as the first step of a plan, written to the
// file of the type and name given (the file it was read from), whatever its
// properties say: the save stops when that file cannot be written.
void planAccountAt(CfgPlan& plan, int16_t type, std::string_view name, bool backup) {
    cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, int16_t(cfgUser.rows().size()), "");
    plan.writeUser(type, name, backup, true);
}

// The message of a saved record whose permission files could not all be
// changed.
std::string referencesFailed(const std::vector<std::string>& aliases) {
    return cmnText(12248, "*Failed to save the changes") + ": " + cmnText(11851, "*Permission") + " " +
           joinEscaped(aliases);
}

// Reads the account that the profile form's hidden fields name (active or
// suspended) into the record; false after printing the page.
bool readPostedAccount(int16_t id, bool suspended, int16_t& type, std::string& name) {
    type = cfgpuAcctTypeFromText(cmnFormDataRetrieve(kCfgFldAccountType, ""));
    name = accountFileName(type, suspended, cmnFormDataRetrieve(kCfgFldUserId, ""));
    cfgUser.clear();
    if (name.empty() || cmnCfgReadFileUser(type, name, suspended ? 0 : 1, 1) != 0) {
        cfgpuDataProcess4UserShowError(id, cmnText(12233, "*Failed to retrieve user data"));
        return false;
    }
    return true;
}

} // namespace

bool cfgpuIsUserIdName(std::string_view userId) {
    return cfgpIsPlainAlias(userId);
}

int16_t cfgpuAcctTypeFromText(std::string_view digit) { return digit == "1" ? 1 : 2; }

void cfgpuDataProcess4User(int16_t id) {
    try {
        switch (id) {
        case 69: cfgpuDataProcess4UserNew(id); break;
        case 70: cfgpuDataProcess4UserModify(id); break;
        case 71: case 73: case 75: case 77: cfgpuDataProcess4UserSelect(id); break;
        case 72: cfgprDataProcess4UserDelete(id); break;
        case 74: case 76: cfgprDataProcess4UserChangeState(id); break;
        default: break;
        }
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4User");
    }
}

void cfgpuDataProcess4UserNew(int16_t id) {
    try {
        cfgUser.clear();
        const std::string userId = cmnFormDataRetrieve(kCfgFldUserId, "");
        cfgUser.setProperty(kCfgUserUserId, userId);
        if (!checkUserId(id) || !checkUserIdFree(id, userId) || !checkPasswordNew(id)) return;
        const HomeFolder home = wantedHomeFolder(userId);
        const std::vector<std::string> permissions = postedPermissions();
        setRows(permissions);
        cfgUser.setProperty(kCfgUserFirstName, cmnFormDataRetrieve(kCfgFldFirstName, ""));
        cfgUser.setProperty(kCfgUserLastName, cmnFormDataRetrieve(kCfgFldLastName, ""));
        const int16_t type = cfgpuAcctTypeFromText(cmnFormDataRetrieve(kCfgFldAccountType, ""));
        cfgUser.setProperty(kCfgUserAccountType, std::to_string(type));
        cfgUser.setProperty(kCfgUserLanguage, cfgMain.property(kCfgMainDefaultLanguage));
        cfgUser.setProperty(kCfgUserDepartment, "");
        // The account and the permissions that list it land together.
        CfgPlan plan;
        planAccountAt(plan, type, userId, false);
        PlannedFiles planned;
        std::vector<std::string> failed;
        planPermissionFiles(plan, userId, {}, permissions, planned, failed);
        std::string existed;
        if (saveWithHomeFolder(id, plan, home, "cfgpuDataProcess4UserNew",
                               cmnText(12247, "*Failed to save this record"), existed) != 0)
            return;
        collectFailed(plan, planned, failed);
        if (!failed.empty()) {
            cfgsShowConfig(id, referencesFailed(failed), kCfgMsgErrorFinal);
            return;
        }
        std::string message = cmnDataSavedText();
        // Another account's files may lie there: say so.
        if (!existed.empty())
            message += " " + cmnText(11873, "*Home Folder") + " " + htmEscape(existed) + " existed already.";
        cfgsShowConfig(id, message, kCfgMsgResult);
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4UserNew");
    }
}

void cfgpuDataProcess4UserModify(int16_t id) {
    try {
        int16_t type = 0;
        std::string name;
        if (!readPostedAccount(id, false, type, name)) return;
        if (!checkPasswordModify(id)) return;
        const HomeFolder home = wantedHomeFolder(name);
        const std::vector<std::string> previous = cfgUser.rows();
        const std::vector<std::string> permissions = postedPermissions();
        setRows(permissions);
        cfgUser.setProperty(kCfgUserFirstName, cmnFormDataRetrieve(kCfgFldFirstName, ""));
        cfgUser.setProperty(kCfgUserLastName, cmnFormDataRetrieve(kCfgFldLastName, ""));
        CfgPlan plan;
        planAccountAt(plan, type, name, true);
        PlannedFiles planned;
        std::vector<std::string> failed;
        planPermissionFiles(plan, name, previous, permissions, planned, failed);
        std::string existed;
        if (saveWithHomeFolder(id, plan, home, "cfgpuDataProcess4UserModify",
                               cmnText(12248, "*Failed to save the changes"), existed) != 0)
            return;
        collectFailed(plan, planned, failed);
        if (!failed.empty()) {
            // A second OK writes the same record and mends the lists.
            cfgsShowConfig(id, referencesFailed(failed), kCfgMsgError);
            return;
        }
        cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4UserModify");
    }
}

void cfgprDataProcess4UserChangeState(int16_t id) {
    try {
        const bool suspend = id == 74;
        const int16_t type = cfgpuAcctTypeFromText(cmnFormDataRetrieve(kCfgFldAccountType, ""));
        const std::string name = accountFileName(type, !suspend, cmnFormDataRetrieve(kCfgFldUserId, ""));
        const int32_t moved = name.empty() ? 1 : cmnCfgMoveFile(name, type, suspend ? 0 : 1);
        cfgpuDataProcess4UserFormDataRetrieve();
        if (moved != 0)
            cfgsShowConfig(id,
                           suspend ? cmnText(12234, "*Failed to suspend the user")
                                   : cmnText(12235, "*Failed to reactivate the user"),
                           kCfgMsgError);
        else
            cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
    } catch (...) {
        cmnLogCaught("cfgprDataProcess4UserChangeState");
    }
}

void cfgprDataProcess4UserDelete(int16_t id) {
    try {
        int16_t type = 0;
        std::string name;
        if (!readPostedAccount(id, true, type, name)) return;
        const std::vector<std::string> permissions = cfgUser.rows();
        const bool hadHomeFolder = cfgUser.property(kCfgUserHomeFolder) == "1";
        // Only the account's own folder, only when it has one, and only when
        // it holds nothing that is not the account's own: otherwise it stays
        // whole, and the page says why. It is checked before anything
        // changes, and what goes is the folder checked.
        std::string kept;
        std::vector<std::string> failed;
        const std::string base = homeFolderBase();
        const std::string folder = base.empty() ? std::string() : cfgpPathJoin(base, name);
        HomeCheck check;
        std::vector<std::string> reasons;
        bool removing = false;
        bool linkKept = false;
        if (!folder.empty() && cmnFormDataRetrieve(kCfgFldDeleteFolder, "") == "1" &&
            platform::fs::entryExists(folder)) {
            if (hadHomeFolder) {
                check = cfgHomeCheck(base, folder, type, name, "cfgprDataProcess4UserDelete");
                for (const HomeFinding& f : check.findings) reasons.push_back(findingText(f));
            } else {
                reasons = {"the account had no home folder"};
            }
            for (const std::string& why : reasons) kept += (kept.empty() ? "" : " ") + keptFolderText(folder, why);
            if (reasons.empty()) {
                // A link or anything but a folder is never removed.
                removing = bool(check.held);
                if (!removing) {
                    // A link is named once, by the sentence that says why
                    // it stays; anything else is named as not deleted.
                    if (isLink(folder)) {
                        linkKept = true;
                        kept += (kept.empty() ? "" : " ") +
                                keptFolderText(folder, "it is a link; the link and what it leads to were kept");
                        logWrite(check.heldError.number,
                                 "The home folder " + folder + " is a link; the link and what it leads to were kept",
                                 "cfgprDataProcess4UserDelete", "WARN");
                    } else {
                        failed.push_back(cmnText(11873, "*Home Folder") + " " + folder);
                        logWrite(check.heldError.number,
                                 "The home folder " + folder + " is not a folder: kept. " + check.heldError.description,
                                 "cfgprDataProcess4UserDelete", "WARN");
                    }
                }
            }
        }
        // The account file goes together with the references to it and its
        // home folder: a delete cut short is finished by the next save.
        CfgPlan plan;
        plan.deleteFile4User(name, type, true);
        PlannedFiles planned;
        std::vector<std::string> unchanged;
        for (const std::string& alias : permissions)
            if (!alias.empty()) planPermission(plan, alias, name, false, planned, unchanged);
        const size_t removal = removing ? plan.removeFolder(std::move(check.held), base, name, check.guarded) : 0;
        if (plan.run("cfgprDataProcess4UserDelete") != 0) {
            cfgpuDataProcess4UserFormDataRetrieve();
            cfgsShowConfig(id, cmnText(12236, "*Failed to delete an user"), kCfgMsgError);
            return;
        }
        collectFailed(plan, planned, unchanged);
        std::vector<std::string> notDeleted;
        for (const std::string& alias : unchanged) notDeleted.push_back(cmnText(11851, "*Permission") + " " + alias);
        notDeleted.insert(notDeleted.end(), failed.begin(), failed.end());
        if (removing) {
            const platform::fs::HeldRemoval r = plan.removal(removal);
            if (r == platform::fs::HeldRemoval::kFailed)
                notDeleted.push_back(cmnText(11873, "*Home Folder") + " " + folder);
            else if (r == platform::fs::HeldRemoval::kReplaced)
                kept += (kept.empty() ? "" : " ") +
                        keptFolderText(folder, platform::fs::entryExists(folder)
                                                   ? "another folder took its place while it was checked"
                                                   : "it was moved away while it was checked");
        }
        cfgpuDataProcess4UserFormDataRetrieve();
        if (!notDeleted.empty() || linkKept)
            cfgsShowConfig(id,
                           cmnText(11952, "*Failed to delete following data") + ":" +
                               (notDeleted.empty() ? "" : " " + joinEscaped(notDeleted)) +
                               (kept.empty() ? "" : " " + kept),
                           kCfgMsgErrorFinal);
        else
            cfgsShowConfig(id, cmnDataDeletedText() + (kept.empty() ? "" : " " + kept), kCfgMsgResult);
    } catch (...) {
        cmnLogCaught("cfgprDataProcess4UserDelete");
    }
}

void cfgpuDataProcess4UserSelect(int16_t id) {
    try {
        const std::string chosen = cmnFormDataRetrieve(kCfgFldUserSelect, "");
        if (chosen.empty()) {
            cfgsShowConfig(id, cmnText(12238, "*UserID is empty"), kCfgMsgErrorFinal);
            return;
        }
        // Only what the list offers: a type digit of an account and an id.
        const char digit = chosen[0];
        const int16_t type = cfgpuAcctTypeFromText(std::string(1, digit));
        const bool suspended = id == 73 || id == 77;
        const std::string name =
            digit == '1' || digit == '2' ? accountFileName(type, suspended, chosen.substr(1)) : std::string();
        cfgUser.clear();
        const int32_t r = name.empty() ? 53 : cmnCfgReadFileUser(type, name, suspended ? 0 : 1, 1);
        if (r != 0) {
            cfgsShowConfig(id, "ERROR #" + std::to_string(r), kCfgMsgError);
            return;
        }
        // The form names the file it was read from.
        cfgUser.setProperty(kCfgUserAccountType, std::to_string(type));
        cfgUser.setProperty(kCfgUserUserId, name);
        cfgsShowConfig(id, "", kCfgMsgInstruction);
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4UserSelect");
    }
}

void cfgpuDataProcess4UserFormDataRetrieve() {
    try {
        cfgUser.clear();
        cfgUser.setProperty(kCfgUserUserId, cmnFormDataRetrieve(kCfgFldUserId, ""));
        cfgUser.setProperty(kCfgUserFirstName, cmnFormDataRetrieve(kCfgFldFirstName, ""));
        cfgUser.setProperty(kCfgUserLastName, cmnFormDataRetrieve(kCfgFldLastName, ""));
        cfgUser.setProperty(kCfgUserAccountType, cmnFormDataRetrieve(kCfgFldAccountType, ""));
        cfgUser.setProperty(kCfgUserHomeFolder, cmnFormDataRetrieve(kCfgFldHomeFolder, ""));
        std::vector<std::string> rows;
        for (int i = 0; i < 5; ++i) {
            const std::string v = cmnFormDataRetrieve(kCfgFldPermissionAlias + std::to_string(i), "");
            if (!v.empty()) rows.push_back(v);
        }
        setRows(rows);
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4UserFormDataRetrieve");
    }
}

void cfgpuDataProcess4UserShowError(int16_t id, std::string_view message) {
    try {
        cfgpuDataProcess4UserFormDataRetrieve();
        cfgsShowConfig(id, message, kCfgMsgError);
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4UserShowError");
    }
}
