// The anonymous folders page: one of the three folders anonymous visitors
// may reach at a time, its root (or none), its path below the root's folder
// and the rights Download, Upload and Read. Saving a folder moves the
// folder's name (Anonymous_Folder<n>) in the roots' rows along with it.
//
//   ids      folder  form posts  first property
//   46, 78   1       78          2
//   47, 79   2       79          10
//   48, 80   3       80          18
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

namespace {

constexpr const char* kRootFolder = "cfg\\root";
constexpr int32_t kNoSuchFile = 53;  // the readers' "no such file"
constexpr int16_t kFolder1Form = 78;

// The folder a page id is for: its form is 78, 79 or 80.
int cfgpaFolderNumber(int16_t id) {
    const int16_t form = cfgsPageFormOf(id);
    return form >= kFolder1Form && form < kFolder1Form + 3 ? form - kFolder1Form + 1 : 1;
}
std::string cfgpaFolderReferenceName(int folder) { return "Anonymous_Folder" + std::to_string(folder); }

std::string postedFlag(std::string_view name) { return posted(name) == "1" ? "1" : "0"; }

const std::string& property(int folder, int field) {
    return cfgAnonymous.property(cfgAnonymousIndex(folder, field));
}
void propertySet(int folder, int field, std::string value) {
    cfgAnonymous.setProperty(cfgAnonymousIndex(folder, field), std::move(value));
}

// Sets the folder's values to those of a folder not set up: no root, no
// path, no rights.
void cfgpaAnonyPropertyTempData(int folder) {
    propertySet(folder, kCfgAnonRoot, "");
    propertySet(folder, kCfgAnonFolder, "");
    for (int field = kCfgAnonDownload; field <= kCfgAnonMove; ++field) propertySet(folder, field, "0");
}

// Reads the anonymous access file: 0; kNoSuchFile when there is none yet
// (every folder then not set up); another code when it cannot be read.
int32_t cfgpaAnonyPropertyFileRead() {
    cfgAnonymous.clear();
    const int32_t r = cmnCfgReadFileAnonymous();
    if (r == 0) return 0;
    cfgAnonymous.clear();
    for (int folder = 1; folder <= 3; ++folder) cfgpaAnonyPropertyTempData(folder);
    return r;
}

// The anonymous access file as the first step of a plan.
void cfgpaPlanWrite(CfgPlan& plan) {
    cmnCfgHeaderSet(cfgAnonymous.header, kCfgKindAnonymous, kCfgAnonPropertyCount, 0, "");
    plan.writeAnonymous(true, true);
}

// ---- processing

// Saves the folder with no root: the folder is taken down, its path and
// rights stay stored, and the root it had lets go of it.
void cfgpaSaveWithoutRoot(int16_t id, int folder, std::string_view previousRoot) {
    propertySet(folder, kCfgAnonRoot, "");
    // The record and the root it left land together.
    CfgPlan plan;
    cfgpaPlanWrite(plan);
    const size_t rootStep = plan.size();
    const bool rootRead = previousRoot.empty() ||
                          cfgpPlanRootReference(plan, previousRoot, cfgpaFolderReferenceName(folder), false) == 0;
    if (plan.run("cfgpaSaveWithoutRoot") != 0)
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    if (!rootRead || plan.failed(rootStep))
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

// Saves the folder under the root chosen: the root must exist and the
// folder's path must be a folder that may be published below the root's
// folder (made when it is missing and the box asks for it). The chosen root
// then lists the folder, and a root it had before lets go of it.
void cfgpaSaveWithRoot(int16_t id, int folder, std::string_view alias, std::string_view previousRoot) {
    const auto refuse = [&](const std::string& message) {
        propertySet(folder, kCfgAnonRoot, std::string(alias));  // the form shows the choice again
        cfgsShowConfig(id, message, kCfgMsgError);
    };
    if (!cfgpIsPlainAlias(alias)) return refuse(cmnText(12224, "*The path or name is not correct"));
    const std::string name = cfgpCfgFileRealName({kRootFolder}, alias);
    cfgRoot.clear();
    const int32_t d = name.empty() ? kNoSuchFile : cmnCfgReadFileRoot(name);
    if (d != 0) return refuse("ERR#" + std::to_string(d));
    const std::string path = property(folder, kCfgAnonFolder);
    const std::string rootPath = cfgRoot.property(kCfgRootPathName);

    // The record first, then the new root's reference, then the old root's
    // goes; the folder is looked for (and made) once they are sure to be
    // written.
    propertySet(folder, kCfgAnonRoot, name);
    CfgPlan plan;
    cfgpaPlanWrite(plan);
    const size_t rootSteps = plan.size();
    const std::string reference = cfgpaFolderReferenceName(folder);
    int32_t references = cfgpPlanRootReference(plan, name, reference, true);
    if (!previousRoot.empty() && !cfgpSameName(previousRoot, name))
        references |= cfgpPlanRootReference(plan, previousRoot, reference, false);
    const CfgFolderSave saved = cfgpPlanRunWithFolder(
        plan, "cfgpaSaveWithRoot",
        [&](CfgFolderToMake& make) {
            const int32_t c = path.empty() ? cfgpPublishedFolderCheck(rootPath, "")
                                           : cfgpPublishedFolderToMake(rootPath, path, make);
            if (c != 0) refuse(cfgpProcessErrMsg4FolderExistence(c));
            return c == 0;
        },
        [&](bool made) {
            // What now exists passes the rule again.
            const int32_t c = made ? cfgpPublishedFolderCheck(rootPath, path) : kDirPathCannotCreate;
            if (c != 0) refuse(cfgpProcessErrMsg4FolderExistence(c));
            return c == 0;
        });
    if (saved == CfgFolderSave::kFolderRefused) return;
    if (saved == CfgFolderSave::kNotSaved)
        return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    for (size_t step = rootSteps; step < plan.size(); ++step)
        if (plan.failed(step)) references = 1;
    if (references != 0) return cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    cfgsShowConfig(id, cmnDataSavedText(), kCfgMsgResult);
}

// ---- form rows

void cfgpaShowFormBodyAnonymousFolderEdit(int16_t id) {
    try {
        const int folder = cfgpaFolderNumber(id);
        if (cfgIsNavItemId(id)) cfgpaAnonyPropertyFileRead();
        DropdownOptions roots;
        cfgpOptionsDataWithEmptyEntry(roots, kRootFolder);
        cfgpOptionsSelectedItem(property(folder, kCfgAnonRoot), roots);
        cfgfTR10To5ColsEditDropdownOptional(11850, "*Root folder", kCfgFldRootAlias, roots);
        cfgfTR10To5ColsEditTextOptional(11848, "*Path name", kCfgFldPathName,
                                        htmEscape(property(folder, kCfgAnonFolder)),
                                        "400", "150");
        cfgfTR10To5ColsReadNoCaption(11866, "*( Example: pub_anonymous )");
        cfgfTR10To5ColsEditOneCheckboxNoCaption(kCfgFldCreateFolder, "1", 11853,
                                                "*Create a new folder if it's not exist",
                                                posted(kCfgFldCreateFolder) == "1" ? "1" : "0");
        Text3 names, values, defaults, ticks, enabled;
        Ids3 labels;
        cfgpArraySet3Enabled(values);
        cfgpArraySet3(names, kCfgFldRightDownload, kCfgFldRightRead, kCfgFldRightExecute);
        cfgpArraySet3Labels(labels, defaults, 11855, 11857, 11859, "*Download", "*Read", "*Execute");
        cfgpArraySet3(ticks, property(folder, kCfgAnonDownload), property(folder, kCfgAnonRead), "0");
        cfgpArraySet3Flags(enabled, 1, 1, 0);
        cfgfTR10To5ColsEditThreeCheckboxes(11852, "*Rights", names, values, labels, defaults, ticks, enabled);
        cfgpArraySet3(names, kCfgFldRightUpload, kCfgFldRightWrite, "");
        cfgpArraySet3Labels(labels, defaults, 11856, 11858, 0, "*Upload", "*Write", "");
        cfgpArraySet3(ticks, property(folder, kCfgAnonUpload), "0", "0");
        cfgpArraySet3Flags(enabled, 1, 0, 0);
        cfgfTR10To5ColsEditThreeCheckboxesNoCaption(names, values, labels, defaults, ticks, enabled);
    } catch (...) {
        cmnLogCaught("cfgpaShowFormBodyAnonymousFolderEdit");
    }
}

} // namespace

void cfgpaShowFormBodyAnonymous(int16_t id) {
    try {
        cfgpFormTableBegin(int16_t(kFolder1Form + cfgpaFolderNumber(id) - 1));
        cfgpaShowFormBodyAnonymousFolderEdit(id);
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgpaShowFormBodyAnonymous");
    }
}

void cfgpaDataProcess4Anonymous(int16_t id) {
    try {
        const int folder = cfgpaFolderNumber(id);
        // The whole file, so that the other two folders are written back as
        // they are; a file that is there but cannot be read is not replaced.
        const int32_t read = cfgpaAnonyPropertyFileRead();
        const std::string previousRoot = property(folder, kCfgAnonRoot);
        const std::string alias = posted(kCfgFldRootAlias);
        propertySet(folder, kCfgAnonFolder, posted(kCfgFldPathName));
        propertySet(folder, kCfgAnonDownload, postedFlag(kCfgFldRightDownload));
        propertySet(folder, kCfgAnonUpload, postedFlag(kCfgFldRightUpload));
        propertySet(folder, kCfgAnonRead, postedFlag(kCfgFldRightRead));
        for (int field : {kCfgAnonWrite, kCfgAnonExecute, kCfgAnonMove}) propertySet(folder, field, "0");
        if (read != 0 && read != kNoSuchFile) {
            propertySet(folder, kCfgAnonRoot, alias);
            return cfgsShowConfig(id, cmnText(12217, "*Failed to read configuration file"), kCfgMsgError);
        }
        // The path stays below whatever root it is given now or later.
        if (!cfgpIsPlainSubPath(property(folder, kCfgAnonFolder))) {
            propertySet(folder, kCfgAnonRoot, alias);
            return cfgsShowConfig(id, cmnText(12224, "*The path or name is not correct"), kCfgMsgError);
        }
        if (alias.empty())
            cfgpaSaveWithoutRoot(id, folder, previousRoot);
        else
            cfgpaSaveWithRoot(id, folder, alias, previousRoot);
    } catch (...) {
        cmnLogCaught("cfgpaDataProcess4Anonymous");
    }
}
