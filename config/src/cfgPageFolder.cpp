// The folders pages: the upload temporary folder (form 57, main property 11)
// and the user home folder (form 58, main property 12).
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgProc.h"
#include "config/cfgPublish.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgHomes.h"
#include "common/modCmnHtml.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "platform/fs.h"

namespace {

int propertyOf(int16_t id) { return id == 57 ? kCfgMainUploadTempFolder : kCfgMainUserHomeFolder; }

void pathRow(int16_t id) {
    cfgfTR5ColsEditTextRequired(11847, "*Full Path Name", kCfgFldPathName, htmEscape(cfgMain.property(propertyOf(id))),
                                "400", "50");
}

std::string withoutClosingSeparator(std::string s) {
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
}

} // namespace

void cfgpfShowFormBodyFolder(int16_t id, int16_t kind) {
    try {
        if (kind == kCfgMsgInstruction || kind == kCfgMsgError)
            cfgpfShowFormBodyFolderEditable(id);
        else if (kind == kCfgMsgResult)
            cfgpfShowFormBodyFolderReadOnly(id);
    } catch (...) {
        cmnLogCaught("cfgpfShowFormBodyFolder");
    }
}

void cfgpfShowFormBodyFolderEditable(int16_t id) {
    try {
        cfgpFormTableBegin(id);
        pathRow(id);
        cfgfTR5ColsReadNoCaption(id == 57 ? cmnText(11862, "*(Example: C:\\temp)")
                                          : cmnText(11863, "*(Example: C:\\qvuserhome)"));
        cfgpShowFormBody4FolderCheckboxCreateNew();
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgpfShowFormBodyFolderEditable");
    }
}

void cfgpfShowFormBodyFolderReadOnly(int16_t id) {
    try {
        lytPrintLine(12, "<CENTER>");
        lytPrintLine(12, "<TABLE WIDTH=\"100%\">");
        pathRow(id);
        lytPrintLine(12, "</TABLE>");
        lytPrintLine(12, "</CENTER>");
    } catch (...) {
        cmnLogCaught("cfgpfShowFormBodyFolderReadOnly");
    }
}

bool cfgpfHomeFolderAllowed(std::string_view path) {
    try {
        // A drive alone would make every folder of the drive a user's.
        if (path.size() < 4) return false;
        const std::string home = withoutClosingSeparator(std::string(path));
        // A path on no drive of the table is no folder at all.
        if (!platform::fs::realLocation(home)) return false;
        return !cmnOwnFolderTouchedByPublishing(home);
    } catch (...) {
        cmnLogCaught("cfgpfHomeFolderAllowed");
        return false;
    }
}

void cfgpfDataProcess4Folder(int16_t id) {
    try {
        const std::string path = cmnFormDataRetrieve(kCfgFldPathName, "");
        const std::string replaced = cfgMain.property(propertyOf(id));
        cfgMain.setProperty(propertyOf(id), path);
        // A path names a folder only from the root of its drive ("C:\..."),
        // and the home folder is checked before anything is created.
        int32_t code = 0;
        if (path.size() >= 3 && path[2] != '\\')
            code = kDirPathBadForm;
        else if (id == 58 && !path.empty() && !cfgpfHomeFolderAllowed(path))
            code = kDirPathBadForm;
        else
            code = cfgpProcessFolderExistence("", path);
        if (code != 0) {
            cfgsShowConfig(id, cfgpProcessErrMsg4FolderExistence(code), kCfgMsgError);
            return;
        }
        // The home folders below the User Home Folder replaced stay where
        // they are: it is kept in the list of earlier ones first.
        if (id == 58 && cmnCfgHomeFolderEarlierAdd(replaced) != 0) {
            cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
            return;
        }
        cfgpCfgFileMainSave(id, "*The following data has been saved");
    } catch (...) {
        cmnLogCaught("cfgpfDataProcess4Folder");
    }
}
