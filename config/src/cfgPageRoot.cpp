// The roots page: a new root, a root's folder changed, a root nothing uses
// any more deleted. The processing keeps the page's record (cfgRoot) for the
// form body that cfgsShowConfig prints after it.
//
//   request  processing           page  rows            form posts
//   28       -                    28    new root        59
//   29, 30   -                    same  root select     61, 63
//   59       new                  59    new root        59
//   61       select               61    modify          60
//   60       modify               60    modify          60
//   63       select for deletion  63    delete confirm  62
//   62       delete               62    delete confirm  62
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"
#include "config/cfgProc.h"
#include "config/cfgPublish.h"
#include "cfgPosted.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kRootFolder = "cfg\\root";

// The page's record holds the alias and folder given, nothing else.
void rootRecordSet(std::string_view alias, std::string_view path) {
    cfgRoot.clear();
    cfgRoot.setProperty(kCfgRootAlias, std::string(alias));
    cfgRoot.setProperty(kCfgRootPathName, std::string(path));
}

// Reads the root's file into the record; false (the record emptied) when it
// cannot be read.
bool cfgprRootFileRead(std::string_view alias) {
    cfgRoot.clear();
    if (cmnCfgReadFileRoot(alias) == 0) return true;
    cfgRoot.clear();
    return false;
}

// ---- form rows

void cfgprShowFormBodyRootFieldPermissions() {
    try {
        const auto count = cmnLongFromStringChecked(cfgRoot.header[kCfgHeaderD1]);
        if (!count) {
            if (!cmnTrimBlanks(cfgRoot.header[kCfgHeaderD1]).empty())
                logWrite(1, "The root's count of rows is not a number", "cfgprShowFormBodyRootFieldPermissions",
                         "WARN");
            return;
        }
        if (*count < 1) return;
        std::vector<std::string> rows = cfgRoot.rows();
        DropdownOptions options;
        cfgpOptionsDataAdd4ConfigData(options, rows, int32_t(rows.size()));
        cfgfTR5ColsEditDropdownOptional(11867, "*Permissions", kCfgFldPermissionAlias, options);
    } catch (...) {
        cmnLogCaught("cfgprShowFormBodyRootFieldPermissions");
    }
}

void cfgprShowFormBodyRootNew() {
    cfgfTR5ColsEditTextRequired(11849, "*Alias", kCfgFldRootAlias, htmEscape(posted(kCfgFldRootAlias)), "220", "50");
    cfgfTR5ColsEditTextRequired(11847, "*Full Path Name", kCfgFldPathName, htmEscape(posted(kCfgFldPathName)), "400",
                                "50");
    cfgfTR5ColsReadNoCaption(cmnText(11864, "*(Example: C:\\pubroot)"));
    cfgpShowFormBody4FolderCheckboxCreateNew();
}

void cfgprShowFormBodyRootEdit() {
    const std::string alias = htmEscape(cfgRoot.property(kCfgRootAlias));
    cfgfInputHidden(kCfgFldRootAlias, alias);
    cfgfTR5ColsRead(11849, "*Alias", alias);
    cfgfTR5ColsEditTextRequired(11847, "*Full path name", kCfgFldPathName,
                                htmEscape(cfgRoot.property(kCfgRootPathName)),
                                "400", "50");
    cfgpShowFormBody4FolderCheckboxCreateNew();
    cfgprShowFormBodyRootFieldPermissions();
}

void cfgprShowFormBodyRootDeleteConfirm() {
    const std::string alias = htmEscape(cfgRoot.property(kCfgRootAlias));
    cfgfInputHidden(kCfgFldRootAlias, alias);
    cfgfTR5ColsRead(11849, "*Alias", alias);
    cfgfTR5ColsEditTextOptional(11847, "*Full path name", kCfgFldPathName,
                                htmEscape(cfgRoot.property(kCfgRootPathName)),
                                "400", "50");
    cfgprShowFormBodyRootFieldPermissions();
}

void cfgprShowFormBodyRootDelete() {
    DropdownOptions options;
    cfgprOptionsDataAddRootList(options);
    cfgfTR5ColsEditDropdownOptional(11850, "*Root folder", kCfgFldRootAlias, options);
}

// ---- processing

void cfgprDataProcess4RootNew(int16_t id) {
    const std::string alias = posted(kCfgFldRootAlias);
    const std::string path = posted(kCfgFldPathName);
    rootRecordSet(alias, path);
    if (alias.empty()) return cfgsShowConfig(id, cmnText(12229, "*Alias is empty"), kCfgMsgError);
    if (!cfgpIsNewAlias(alias))
        return cfgsShowConfig(id, cmnText(12224, "*The path or name is not correct"), kCfgMsgError);
    std::string message;
    if (!cfgprDataProcess4RootAlias(alias, kRootFolder, kAliasMissing, message))
        return cfgsShowConfig(id, message, kCfgMsgError);
    // The record's file is begun before the folder is looked for: an alias
    // that can name no file (one too long for the file system) or a folder
    // of roots that takes no file stores nothing, not even the folder. The
    // missing levels of the folder are named in the save's plan and made
    // once it is laid down, so a save cut short anywhere leaves the root
    // with its folder, or neither.
    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, 0, "");
    CfgPlan plan;
    plan.writeRoot(alias, false, true);
    const auto refuse = [&](int32_t c) {
        if (c != 0) cfgsShowConfig(id, cfgpProcessErrMsg4FolderExistence(c), kCfgMsgError);
        return c == 0;
    };
    const CfgFolderSave saved = cfgpPlanRunWithFolder(
        plan, "cfgprDataProcess4RootNew",
        [&](CfgFolderToMake& make) { return refuse(cfgpPublishedFolderToMake("", path, make)); },
        // What now exists passes the rule again.
        [&](bool made) { return refuse(made ? cfgpPublishedFolderCheck("", path) : kDirPathCannotCreate); });
    if (saved == CfgFolderSave::kFolderRefused) return;
    if (saved == CfgFolderSave::kNotSaved)
        return cfgsShowConfig(id, cmnText(12247, "*Failed to save this record"), kCfgMsgError);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

void cfgprDataProcess4RootSelect(int16_t id) {
    const std::string alias = posted(kCfgFldRootAlias);
    const int16_t choice = id == 61 ? 29 : 30;
    cfgRoot.clear();
    // Only a post made by hand names no root: the choice again (an empty
    // answer would reach the browser as a server error).
    if (alias.empty()) return cfgsShowConfig(choice, cmnText(12229, "*Alias is empty"), kCfgMsgError);
    const std::string name = cfgpIsPlainAlias(alias) ? cfgpCfgFileRealName({kRootFolder}, alias) : "";
    if (name.empty()) return cfgsShowConfig(choice, cmnText(12228, "*Alias has been deleted"), kCfgMsgError);
    if (!cfgprRootFileRead(name))
        return cfgsShowConfig(id, cmnText(12217, "*Failed to read configuration file"), kCfgMsgErrorFinal);
    if (id == 61) return cfgsShowConfig(61, "", kCfgMsgInstruction);
    // Chosen for deletion: a root a permission or an anonymous folder uses
    // is shown without the OK button, so it cannot be deleted.
    if (cfgpCfgFileInUse(cfgRoot))
        return cfgsShowConfig(63, cmnText(12231, "*There are permissions associated to this root"), kCfgMsgResult);
    cfgsShowConfig(63, "", kCfgMsgInstruction);
}

// Whether every folder published below the root (its permissions' and
// anonymous folders' paths, named by the root's rows) may still be
// published from the root's new folder. Reads the permission and anonymous
// records on the way.
bool rootDependentsPublishable(std::string_view alias, std::string_view newPath) {
    const std::vector<std::string> rows = cfgRoot.rows();
    bool anonymousRead = false;
    for (const std::string& row : rows) {
        std::string rootOfRow, sub;
        if (const int folder = cfgpAnonymousFolderOfName(row)) {
            if (!anonymousRead) {
                anonymousRead = true;
                cfgAnonymous.clear();
                if (cmnCfgReadFileAnonymous() != 0) cfgAnonymous.clear();
            }
            rootOfRow = cfgAnonymous.property(cfgAnonymousIndex(folder, kCfgAnonRoot));
            sub = cfgAnonymous.property(cfgAnonymousIndex(folder, kCfgAnonFolder));
        } else {
            cfgPermission.clear();
            if (cmnCfgReadFilePermission(row) != 0) continue;
            rootOfRow = cfgPermission.property(kCfgPermRootAlias);
            sub = cfgPermission.property(kCfgPermPathName);
        }
        if (!cfgpSameName(rootOfRow, alias)) continue;  // a stale row publishes nothing here
        if (cfgpPublishedFolderCheck(newPath, sub) != 0) return false;
    }
    return true;
}

void cfgprDataProcess4RootModify(int16_t id) {
    const std::string postedAlias = posted(kCfgFldRootAlias);
    const std::string path = posted(kCfgFldPathName);
    // Only a post made by hand names no root: nothing is written, and the
    // choice is offered again.
    const std::string alias = cfgpIsPlainAlias(postedAlias) ? cfgpCfgFileRealName({kRootFolder}, postedAlias) : "";
    if (alias.empty()) {
        cfgRoot.clear();
        return cfgsShowConfig(29, cmnText(12228, "*Alias has been deleted"), kCfgMsgError);
    }
    const int32_t c = cfgpPublishedFolderExistence("", path);
    if (c != 0) {
        rootRecordSet(alias, path);
        return cfgsShowConfig(id, cfgpProcessErrMsg4FolderExistence(c), kCfgMsgError);
    }
    if (!cfgprRootFileRead(alias))
        return cfgsShowConfig(id, cmnText(12217, "*Failed to read configuration file"), kCfgMsgErrorFinal);
    const bool publishable = rootDependentsPublishable(alias, path);
    cfgRoot.setProperty(kCfgRootPathName, path);
    if (!publishable) return cfgsShowConfig(id, cmnText(12224, "*The path or name is not correct"), kCfgMsgError);
    cfgRoot.setProperty(kCfgRootAlias, alias);
    cfgRoot.setProperty(kCfgRootPathName, path);
    cfgRoot.data = cfgRoot.rows();
    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, int16_t(cfgRoot.data.size()), "");
    if (cmnCfgWriteFileRoot(alias, 1) != 0)
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

void cfgprDataProcess4RootDelete(int16_t id) {
    const std::string postedAlias = posted(kCfgFldRootAlias);
    const std::string path = posted(kCfgFldPathName);
    const std::string alias = cfgpIsPlainAlias(postedAlias) ? cfgpCfgFileRealName({kRootFolder}, postedAlias) : "";
    // Read again under the lock: what the confirm step saw may be stale,
    // and a root still in use is never deleted.
    if (alias.empty() || !cfgprRootFileRead(alias)) {
        rootRecordSet(postedAlias, path);
        cfgRoot.header[kCfgHeaderD1] = "0";
        return cfgsShowConfig(id, cfgpProcessErrMsg4FolderExistence(1), kCfgMsgError);
    }
    if (cfgpCfgFileInUse(cfgRoot))
        return cfgsShowConfig(id, cmnText(12231, "*There are permissions associated to this root"), kCfgMsgResult);
    const int32_t c = cmnCfgDeleteFile(alias, kCfgKindRoot);
    cfgRoot.header[kCfgHeaderD1] = "0";
    if (c != 0) return cfgsShowConfig(id, cfgpProcessErrMsg4FolderExistence(c), kCfgMsgError);
    cfgsShowConfig(id, cmnDataDeletedText(), kCfgMsgResult);
}

} // namespace

int32_t cfgprOptionsDataAddRootList(DropdownOptions& options) {
    try {
        // The list of the other pages without its empty first choice.
        cfgpOptionsDataWithEmptyEntry(options, kRootFolder);
        if (!options.empty()) options.erase(options.begin());
        return 0;
    } catch (...) {
        cmnLogCaught("cfgprOptionsDataAddRootList");
        return 1;
    }
}

void cfgprShowFormBodyRoot(int16_t id) {
    try {
        const int16_t form = cfgsPageFormOf(id);
        cfgpFormTableBegin(form);
        switch (form) {
        case 59: cfgprShowFormBodyRootNew(); break;
        case 60: cfgprShowFormBodyRootEdit(); break;
        case 62: cfgprShowFormBodyRootDeleteConfirm(); break;
        default: cfgprShowFormBodyRootDelete(); break;
        }
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgprShowFormBodyRoot");
    }
}

void cfgprDataProcess4Root(int16_t id) {
    try {
        switch (id) {
        case 59: cfgprDataProcess4RootNew(id); break;
        case 60: cfgprDataProcess4RootModify(id); break;
        case 61: case 63: cfgprDataProcess4RootSelect(id); break;
        case 62: cfgprDataProcess4RootDelete(id); break;
        default: break;
        }
    } catch (...) {
        cmnLogCaught("cfgprDataProcess4Root");
    }
}
