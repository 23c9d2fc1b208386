// The permissions page: a folder at or below a root published under an
// alias of its own with a set of rights; the accounts that hold it are
// given it on the users page. The processing keeps the page's record
// (cfgPermission) for the form body that cfgsShowConfig prints after it:
// empty after a navigation click, the file after a choice, the posted
// values after a refusal.
//
//   page id   form printed                form posts
//   32, 64    new permission              64
//   33        choose a permission         66
//   65, 66    modify                      65
//   34        choose a permission         68
//   67, 68    delete                      67
//
// Execute and Move are shown but never offered; whatever is posted, they
// are stored not granted, and a right is stored "1" or "" only.
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"
#include "config/cfgProc.h"
#include "config/cfgPublish.h"
#include "cfgPosted.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kPermFolder = "cfg\\perm";
constexpr const char* kRootFolder = "cfg\\root";

// A posted right: granted only when the box posted exactly "1".
std::string postedRight(std::string_view name) { return posted(name) == "1" ? "1" : ""; }

// Takes the rights Download, Upload, Read and Write from the form into the
// record; Execute and Move are never offered and are stored not granted.
void cfgppDataProcess4PermissionFormDataRetrieveRights() {
    cfgPermission.setProperty(kCfgPermDownload, postedRight(kCfgFldRightDownload));
    cfgPermission.setProperty(kCfgPermUpload, postedRight(kCfgFldRightUpload));
    cfgPermission.setProperty(kCfgPermRead, postedRight(kCfgFldRightRead));
    cfgPermission.setProperty(kCfgPermWrite, postedRight(kCfgFldRightWrite));
    cfgPermission.setProperty(kCfgPermExecute, "");
    cfgPermission.setProperty(kCfgPermMove, "");
}

// The page with the posted alias, root, path and rights in the record (the
// user rows stay as they were).
void cfgppDataProcess4PermissionShowError(int16_t id, std::string_view message, int16_t kind) {
    cfgPermission.setProperty(kCfgPermAlias, posted(kCfgFldPermissionAlias));
    cfgPermission.setProperty(kCfgPermRootAlias, posted(kCfgFldRootAlias));
    cfgPermission.setProperty(kCfgPermPathName, posted(kCfgFldPathName));
    cfgppDataProcess4PermissionFormDataRetrieveRights();
    cfgsShowConfig(id, message, kind);
}

// The posted alias of an existing permission, its file read into the
// record. Refusals print the page and give "".
std::string cfgppExistingPermission(int16_t id, bool keepPosted) {
    cfgPermission.clear();
    const std::string alias = posted(kCfgFldPermissionAlias);
    const auto refuse = [&](std::string_view message, int16_t kind) {
        cfgPermission.clear();
        if (keepPosted)
            cfgppDataProcess4PermissionShowError(id, message, kind);
        else
            cfgsShowConfig(id, message, kind);
        return std::string();
    };
    if (alias.empty()) return refuse(cmnText(12229, "*Alias is empty"), kCfgMsgErrorFinal);
    // No other kind of record is ever read as a permission.
    if (!cfgpIsPlainAlias(alias) || cfgpAnonymousFolderOfName(alias))
        return refuse(cmnText(12217, "*Failed to read configuration file"), keepPosted ? kCfgMsgError : kCfgMsgErrorFinal);
    const std::string name = cfgpCfgFileRealName({kPermFolder}, alias);
    if (name.empty()) return refuse(cmnText(12228, "*Alias has been deleted"), kCfgMsgErrorFinal);
    if (cmnCfgReadFilePermission(name) != 0)
        return refuse(cmnText(12217, "*Failed to read configuration file"), kCfgMsgErrorFinal);
    return name;
}

// Checks the posted root: it must name an existing root (its real name in
// rootName, its folder in rootPath). Refusals print the page.
bool cfgppCheckRoot(int16_t id, std::string& rootName, std::string& rootPath) {
    const std::string root = posted(kCfgFldRootAlias);
    if (root.empty()) {
        cfgppDataProcess4PermissionShowError(id, cmnText(12230, "*Root alias is empty"), kCfgMsgError);
        return false;
    }
    rootName = cfgpIsPlainAlias(root) ? cfgpCfgFileRealName({kRootFolder}, root) : "";
    cfgRoot.clear();
    if (rootName.empty() || cmnCfgReadFileRoot(rootName) != 0) {
        cfgppDataProcess4PermissionShowError(id, cmnText(12217, "*Failed to read configuration file"), kCfgMsgError);
        return false;
    }
    rootPath = cfgRoot.property(kCfgRootPathName);
    return true;
}

// Checks the posted path: a folder that may be published below the root's
// folder (a new or changed one must also exist there, or its missing levels
// are named in make, for the save to make). Refusals print the page.
bool cfgppCheckPath(int16_t id, std::string_view rootPath, std::string_view storedPath, bool isNew,
                    CfgFolderToMake& make) {
    const std::string path = posted(kCfgFldPathName);
    // A new or changed path must exist (or be made); an unchanged one is
    // not looked for again, also under another root, but wherever it lies
    // now it must be a folder that may be published there.
    int32_t c = 0;
    if (!path.empty() && (isNew || path != storedPath))
        c = cfgpPublishedFolderToMake(rootPath, path, make);
    else
        c = cfgpPublishedFolderCheck(rootPath, path);
    if (c != 0) {
        cfgppDataProcess4PermissionShowError(id, cfgpProcessErrMsg4FolderExistence(c), kCfgMsgError);
        return false;
    }
    return true;
}

// Saves the plan with the posted path checked (and made) once the plan's
// files are sure to be written. 0 done (failedStep: a step was left for
// the next save to complete); 1 refused or not saved, the page printed
// (notSaved as its message when nothing could be saved).
int32_t cfgppSaveWithPath(int16_t id, CfgPlan& plan, std::string_view rootPath, std::string_view storedPath,
                          bool isNew, const char* caller, std::string_view notSaved, bool& failedStep) {
    failedStep = false;
    const CfgFolderSave saved = cfgpPlanRunWithFolder(
        plan, caller,
        [&](CfgFolderToMake& make) { return cfgppCheckPath(id, rootPath, storedPath, isNew, make); },
        [&](bool made) {
            // What now exists passes the rule again.
            const int32_t c = made ? cfgpPublishedFolderCheck(rootPath, posted(kCfgFldPathName)) : kDirPathCannotCreate;
            if (c != 0) cfgppDataProcess4PermissionShowError(id, cfgpProcessErrMsg4FolderExistence(c), kCfgMsgError);
            return c == 0;
        });
    if (saved == CfgFolderSave::kFolderRefused) return 1;
    if (saved == CfgFolderSave::kNotSaved) {
        cfgppDataProcess4PermissionShowError(id, notSaved, kCfgMsgError);
        return 1;
    }
    for (size_t step = 0; step < plan.size(); ++step)
        if (plan.failed(step)) failedStep = true;
    return 0;
}

// ---- processing

void cfgppDataProcess4PermissionNew(int16_t id) {
    cfgPermission.clear();
    const std::string alias = posted(kCfgFldPermissionAlias);
    if (alias.empty()) return cfgppDataProcess4PermissionShowError(id, cmnText(12229, "*Alias is empty"), kCfgMsgErrorFinal);
    if (!cfgpIsNewAlias(alias)) return cfgppDataProcess4PermissionShowError(id, "ERR#3", kCfgMsgError);
    // The anonymous folders' names in the roots' rows.
    if (cfgpAnonymousFolderOfName(alias))
        return cfgppDataProcess4PermissionShowError(id, cmnText(12227, "*Alias is already exist"), kCfgMsgError);
    std::string message;
    if (!cfgprDataProcess4RootAlias(alias, kPermFolder, kAliasMissing, message))
        return cfgppDataProcess4PermissionShowError(id, message, kCfgMsgError);
    std::string rootName, rootPath;
    if (!cfgppCheckRoot(id, rootName, rootPath)) return;

    cfgPermission.clear();
    cfgPermission.setProperty(kCfgPermAlias, alias);
    cfgPermission.setProperty(kCfgPermRootAlias, rootName);
    cfgPermission.setProperty(kCfgPermPathName, posted(kCfgFldPathName));
    cfgppDataProcess4PermissionFormDataRetrieveRights();
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, 0, "");
    // The record and its root's reference to it land together or not at
    // all (a save cut short is completed by the next).
    CfgPlan plan;
    plan.writePermission(alias, false, true);
    if (cfgpPlanRootReference(plan, rootName, alias, true, true) != 0)
        return cfgppDataProcess4PermissionShowError(id, cmnText(12217, "*Failed to read configuration file"),
                                                    kCfgMsgError);
    bool failedStep = false;
    if (cfgppSaveWithPath(id, plan, rootPath, "", true, "cfgppDataProcess4PermissionNew",
                          cmnText(12247, "*Failed to save this record"), failedStep) != 0)
        return;
    if (failedStep) return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgErrorFinal);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

void cfgppDataProcess4PermissionModify(int16_t id) {
    const std::string alias = cfgppExistingPermission(id, true);
    if (alias.empty()) return;
    const std::string previousRoot = cfgPermission.property(kCfgPermRootAlias);
    const std::string storedPath = cfgPermission.property(kCfgPermPathName);
    std::string rootName, rootPath;
    if (!cfgppCheckRoot(id, rootName, rootPath)) return;

    cfgPermission.setProperty(kCfgPermAlias, alias);
    cfgPermission.setProperty(kCfgPermRootAlias, rootName);
    cfgPermission.setProperty(kCfgPermPathName, posted(kCfgFldPathName));
    cfgppDataProcess4PermissionFormDataRetrieveRights();
    cfgPermission.data = cfgPermission.rows();
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount,
                    int16_t(cfgPermission.data.size()), "");
    // The root it names lists it (nothing is written when it does already),
    // then a root it left lets it go; all of it lands together.
    CfgPlan plan;
    plan.writePermission(alias, true, true);
    int32_t references = cfgpPlanRootReference(plan, rootName, alias, true);
    if (!previousRoot.empty() && !cfgpSameName(previousRoot, rootName))
        references |= cfgpPlanRootReference(plan, previousRoot, alias, false);
    bool failedStep = false;
    if (cfgppSaveWithPath(id, plan, rootPath, storedPath, false, "cfgppDataProcess4PermissionModify",
                          cmnText(12248, "*Failed to save the changes"), failedStep) != 0)
        return;
    if (references != 0 || failedStep)
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

void cfgppDataProcess4PermissionDelete(int16_t id) {
    const std::string alias = cfgppExistingPermission(id, true);
    if (alias.empty()) return;
    // Read again under the lock: whatever the confirm step saw, a permission
    // an account holds is not deleted.
    if (cfgpCfgFileInUse(cfgPermission))
        return cfgsShowConfig(id, cmnText(12232, "*The selected permission is used by users"), kCfgMsgResult);
    // The permission's folder stays: other permissions, anonymous folders or
    // home folders may share it.
    const std::string root = cfgPermission.property(kCfgPermRootAlias);
    // The reference goes with the record, together.
    CfgPlan plan;
    plan.deleteFile(alias, kCfgKindPermission, true);
    const size_t rootStep = plan.size();
    const bool rootRead = root.empty() || cfgpPlanRootReference(plan, root, alias, false) == 0;
    if (plan.run("cfgppDataProcess4PermissionDelete") != 0)
        return cfgppDataProcess4PermissionShowError(id, cmnText(11952, "*Failed to delete following data"),
                                                    kCfgMsgError);
    if (!rootRead || plan.failed(rootStep))
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgErrorFinal);
    cfgsShowConfig(id, cmnDataDeletedText(), kCfgMsgResult);
}

void cfgppDataProcess4PermissionSelect(int16_t id) {
    if (cfgppExistingPermission(id, false).empty()) return;
    if (id == 66) return cfgsShowConfig(66, "", kCfgMsgInstruction);
    // Chosen for deletion: a permission an account holds is shown without
    // the OK button, so it cannot be deleted.
    if (cfgpCfgFileInUse(cfgPermission))
        return cfgsShowConfig(68, cmnText(12232, "*The selected permission is used by users"), kCfgMsgResult);
    cfgsShowConfig(68, "", kCfgMsgInstruction);
}

// ---- form rows

void cfgppShowFormBodyPermissionFieldRoot() {
    try {
        DropdownOptions options;
        cfgprOptionsDataAddRootList(options);
        cfgpOptionsSelectedItem(cfgPermission.property(kCfgPermRootAlias), options);
        cfgfTR10To5ColsEditDropdownOptional(11850, "*Root folder", kCfgFldRootAlias, options);
    } catch (...) {
        cmnLogCaught("cfgppShowFormBodyPermissionFieldRoot");
    }
}

void cfgppShowFormBodyPermissionFieldPath() {
    cfgfTR10To5ColsEditTextOptional(11848, "*Path name", kCfgFldPathName,
                                    htmEscape(cfgPermission.property(kCfgPermPathName)),
                                    "400", "150");
}

void cfgppShowFormBodyPermissionFieldCreate() {
    cfgfTR10To5ColsEditOneCheckboxNoCaption(kCfgFldCreateFolder, "1", 11853, "*create a new folder if it's not exist",
                                            posted(kCfgFldCreateFolder) == "1" ? "1" : "0");
}

void cfgppShowFormBodyPermissionFieldRights() {
    try {
        Text3 names, values, defaults, ticks, enabled;
        Ids3 labels;
        cfgpArraySet3Enabled(values);
        cfgpArraySet3Flags(enabled, 1, 1, 0);
        cfgpArraySet3(names, kCfgFldRightDownload, kCfgFldRightRead, kCfgFldRightExecute);
        cfgpArraySet3Labels(labels, defaults, 11855, 11857, 11859, "*Download", "*Read", "*Execute");
        cfgpArraySet3(ticks, cfgPermission.property(kCfgPermDownload), cfgPermission.property(kCfgPermRead),
                      cfgPermission.property(kCfgPermExecute));
        cfgfTR10To5ColsEditThreeCheckboxes(11852, "*Rights", names, values, labels, defaults, ticks, enabled);
        cfgpArraySet3(names, kCfgFldRightUpload, kCfgFldRightWrite, kCfgFldRightMove);
        cfgpArraySet3Labels(labels, defaults, 11856, 11858, 11860, "*Upload", "*Write", "");
        cfgpArraySet3(ticks, cfgPermission.property(kCfgPermUpload), cfgPermission.property(kCfgPermWrite),
                      cfgPermission.property(kCfgPermMove));
        cfgfTR10To5ColsEditThreeCheckboxesNoCaption(names, values, labels, defaults, ticks, enabled);
    } catch (...) {
        cmnLogCaught("cfgppShowFormBodyPermissionFieldRights");
    }
}

// The accounts that hold the permission, for information.
void cfgppShowFormBodyPermissionFieldGroups() {
    try {
        const auto count = cmnLongFromStringChecked(cfgPermission.header[kCfgHeaderD1]);
        if (!count || *count < 1) return;
        const std::vector<std::string> rows = cfgPermission.rows();
        DropdownOptions options;
        cfgpOptionsDataAdd4ConfigData(options, rows, int32_t(rows.size()));
        cfgfTR10To5ColsEditDropdownOptional(11868, "*User ID", kCfgFldUserId, options);
    } catch (...) {
        cmnLogCaught("cfgppShowFormBodyPermissionFieldGroups");
    }
}

void cfgppShowFormBodyPermissionNew() {
    cfgfTR10To5ColsEditTextRequired(11849, "*Alias", kCfgFldPermissionAlias,
                                    htmEscape(cfgPermission.property(kCfgPermAlias)),
                                    "220", "20");
    cfgppShowFormBodyPermissionFieldRoot();
    cfgppShowFormBodyPermissionFieldPath();
    cfgfTR10To5ColsReadNoCaption(11865, "*( Example: pub_user )");
    cfgppShowFormBodyPermissionFieldCreate();
    cfgppShowFormBodyPermissionFieldRights();
}

// The modify form, and without the create-folder row the delete form.
void cfgppShowFormBodyPermissionModify(bool withCreate) {
    const std::string alias = htmEscape(cfgPermission.property(kCfgPermAlias));
    cfgfInputHidden(kCfgFldPermissionAlias, alias);
    cfgfTR10To5ColsRead(11849, "*Alias", alias);
    cfgppShowFormBodyPermissionFieldRoot();
    cfgppShowFormBodyPermissionFieldPath();
    if (withCreate) cfgppShowFormBodyPermissionFieldCreate();
    cfgppShowFormBodyPermissionFieldRights();
    cfgppShowFormBodyPermissionFieldGroups();
}

// The choice of a permission: every permission by alias; the empty choice
// alone when there is none.
void cfgppShowFormBodyPermissionSelect() {
    try {
        DropdownOptions options;
        cfgpOptionsDataWithEmptyEntry(options, kPermFolder);
        if (options.size() > 1) options.erase(options.begin());
        cfgfTR5ColsEditDropdownOptional(11851, "*Permission", kCfgFldPermissionAlias, options);
    } catch (...) {
        cmnLogCaught("cfgppShowFormBodyPermissionSelect");
    }
}

} // namespace

void cfgppShowFormBodyPermission(int16_t id) {
    try {
        const int16_t form = cfgsPageFormOf(id);
        cfgpFormTableBegin(form);
        switch (form) {
        case 64: cfgppShowFormBodyPermissionNew(); break;
        case 65: cfgppShowFormBodyPermissionModify(true); break;
        case 67: cfgppShowFormBodyPermissionModify(false); break;
        default: cfgppShowFormBodyPermissionSelect(); break;
        }
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgppShowFormBodyPermission");
    }
}

void cfgppDataProcess4Permission(int16_t id) {
    try {
        switch (id) {
        case 64: cfgppDataProcess4PermissionNew(id); break;
        case 65: cfgppDataProcess4PermissionModify(id); break;
        case 66: case 68: cfgppDataProcess4PermissionSelect(id); break;
        case 67: cfgppDataProcess4PermissionDelete(id); break;
        default: break;
        }
    } catch (...) {
        cmnLogCaught("cfgppDataProcess4Permission");
    }
}
