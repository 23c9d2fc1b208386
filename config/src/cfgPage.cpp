// The configuration page: the common frame around the navigation pane and
// the form pane, the captions of every page, the form head and the hidden
// forms of the frame.
#include "config/cfgPage.h"

#include "common/RequestContext.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCmn4LayoutNavStyle.h"
#include "common/modQvCommon.h"

#include <string>

namespace {

struct Caption {
    int captionId;
    const char* captionDefault;
    int subId;  // 0: none; -1: the account (my preference)
    const char* subDefault;
    int instructionId;
    const char* instructionDefault;
};

// The caption, sub-caption and instruction of an id; null for ids without.
const Caption* captionOf(int id) {
    static const Caption kSummary{11680, "*Configuaration Summary", 0, "", 11760, ""};
    static const Caption kLogon{11681, "", 0, "", 11761,
                                "*Select the checkbox to grant the logon rights to the accounts, then click OK"};
    static const Caption kUpload{11682, "*Folder", 11710, "*Upload Temp", 11762,
                                 "*Holding the temparory file during the file uploading"};
    static const Caption kHome{
        11682, "*Folder", 11711, "*User Home", 11763,
        "*Enter a folder's full path/name to set up the Quorvel's user home folder, then click OK"};
    static const Caption kRootNew{11683, "*Root", 11719, "*New", 11764,
                                  "*Fill out the following fields, then click OK to create a root"};
    static const Caption kRootChooseM{11683, "*Root", 11721, "*Modify", 11767, "*Select a root, then click OK"};
    static const Caption kRootModify{11683, "*Root", 11721, "*Modify", 11765,
                                     "*Modify the data, then click OK to save the changes"};
    static const Caption kRootChooseD{11683, "*Root", 11722, "*Delete", 11767, "*Select a root, then click OK"};
    static const Caption kRootDelete{11683, "*Root", 11722, "*Delete", 11766, "*Click OK to delete this root"};
    static const Caption kPermNew{11684, "*Permission", 11719, "*New", 11768,
                                  "*Fill out the following fields, then click OK to create a permission"};
    static const Caption kPermChooseM{11684, "*Permission", 11721, "*Modify", 11771,
                                      "*Select a permission, then click OK"};
    static const Caption kPermModify{11684, "*Permission", 11721, "*Modify", 11769,
                                     "*Modify the data, then click OK to save the changes"};
    static const Caption kPermChooseD{11684, "*Permission", 11722, "*Delete", 11771,
                                      "*Select a permission, then click OK"};
    static const Caption kPermDelete{11684, "*Permission", 11722, "*Delete", 11770,
                                     "*Click OK to delete this permission"};
    static const Caption kUserNew{11686, "*User", 11719, "*New", 11772,
                                  "*Fill out the following fields, then click OK to create a user"};
    static const Caption kUserChooseM{11686, "*User", 11721, "*Modify", 11777, "*Select a user, then click OK"};
    static const Caption kUserModify{11686, "*User", 11721, "*Modify", 11773,
                                     "*Modify the data, then click OK to save the changes"};
    static const Caption kUserChooseD{11686, "*User", 11722, "*Delete", 11777, "*Select a user, then click OK"};
    static const Caption kUserDelete{11686, "*User", 11722, "*Delete", 11774, "*Click OK to delete this user"};
    static const Caption kUserChooseS{11686, "*User", 11723, "*Suspend", 11777, "*Select a user, then click OK"};
    static const Caption kUserSuspend{11686, "*User", 11723, "*Suspend", 11775, "*Click OK to suspend this user"};
    static const Caption kUserChooseR{11686, "*User", 11724, "*Reactivate", 11777,
                                      "*Select a user, then click OK"};
    static const Caption kUserReactivate{11686, "*User", 11724, "*Reactivate", 11776,
                                         "*Click OK to reactivate this user"};
    static const char* const kAnonInstruction = "*Modify the data, then click OK to save the changes for this folder";
    static const Caption kAnon1{11687, "*Anonymous", 11725, "*Folder 1", 11778, kAnonInstruction};
    static const Caption kAnon2{11687, "*Anonymous", 11726, "*Folder 2", 11778, kAnonInstruction};
    static const Caption kAnon3{11687, "*Anonymous", 11727, "*Folder 3", 11778, kAnonInstruction};
    static const Caption kLangDefault{11688, "*Language", 11728, "*Default", 11779, "*Set default language"};
    static const Caption kLangOptional{11688, "*Language", 11729, "*Optional", 11780, "*Set optional languages"};
    static const Caption kProfile{11690, "*My Profile Summary", -1, "", 11760,
                                  "*Select item on left pane to change the setting"};
    static const Caption kPassword{11691, "*My Password", -1, "", 11782, "*Change password"};
    static const Caption kLanguage{11692, "*My Language", -1, "", 11783, "Set my prefered language"};
    switch (id) {
    case 20: return &kSummary;
    case 23: case 56: return &kLogon;
    case 25: case 57: return &kUpload;
    case 26: case 58: return &kHome;
    case 28: case 59: return &kRootNew;
    case 29: return &kRootChooseM;
    case 60: case 61: return &kRootModify;
    case 30: return &kRootChooseD;
    case 62: case 63: return &kRootDelete;
    case 32: case 64: return &kPermNew;
    case 33: return &kPermChooseM;
    case 65: case 66: return &kPermModify;
    case 34: return &kPermChooseD;
    case 67: case 68: return &kPermDelete;
    case 40: case 69: return &kUserNew;
    case 41: return &kUserChooseM;
    case 70: case 71: return &kUserModify;
    case 42: return &kUserChooseD;
    case 72: case 73: return &kUserDelete;
    case 43: return &kUserChooseS;
    case 74: case 75: return &kUserSuspend;
    case 44: return &kUserChooseR;
    case 76: case 77: return &kUserReactivate;
    case 46: case 78: return &kAnon1;
    case 47: case 79: return &kAnon2;
    case 48: case 80: return &kAnon3;
    case 50: case 82: return &kLangDefault;
    case 51: case 83: return &kLangOptional;
    case 52: return &kProfile;
    case 53: case 84: return &kPassword;
    case 54: case 85: return &kLanguage;
    default: return nullptr;
    }
}

// The ids whose OK row carries the required-field note.
bool withRequiredNote(int id) {
    for (int n : {25, 26, 28, 32, 40, 53, 57, 58, 59, 60, 61, 64, 69, 84})
        if (n == id) return true;
    return false;
}

} // namespace

void cfgsShowConfig(int16_t id, std::string_view message, int16_t kind) {
    try {
        RequestContext& rc = requestContext();
        rc.helpTopic = hlpsTopicAbbrFromClickedButton(std::to_string(id));
        chrsSetCharset(rc.uuc, rc.lng);
        lytHtmlHeader(3);
        lytPageHeader(3);
        lytPageBodyBegin();
        lnvsFrameBegin();
        lnvsRowBegin();
        lnvsNavPaneBegin();
        cfgsShowNavigation(cfgsFrmNavButtonMapping(id));
        lnvsNavPaneEnd();
        lnvsPaneSpacer();
        lnvsRightPaneFrameBegin();
        cfgsShowForm(id, message, kind);
        lnvsRightPaneFrameEnd();
        lnvsRowEnd();
        lnvsFrameEnd();
        lytPageBodyEnd();
        lytPageFooter();
    } catch (...) {
        cmnLogCaught("cfgsShowConfig");
    }
}

int16_t cfgsFrmNavButtonMapping(int16_t id) {
    try {
        switch (id) {
        case 56: return 23;
        case 57: return 25;
        case 58: return 26;
        case 59: return 28;
        case 60: case 61: return 29;
        case 62: case 63: return 30;
        case 64: return 32;
        case 65: case 66: return 33;
        case 67: case 68: return 34;
        case 69: return 40;
        case 70: case 71: return 41;
        case 72: case 73: return 42;
        case 74: case 75: return 43;
        case 76: case 77: return 44;
        case 78: return 46;
        case 79: return 47;
        case 80: return 48;
        case 82: return 50;
        case 83: return 51;
        case 84: return 53;
        case 85: return 54;
        default: return id;
        }
    } catch (...) {
        cmnLogCaught("cfgsFrmNavButtonMapping");
        return 0;
    }
}

void cfgsShowForm(int16_t id, std::string_view message, int16_t kind) {
    try {
        std::string caption, subCaption, instruction;
        cfgFormCaptionGet(id, caption, subCaption, instruction);
        if (cmnTrimBlanks(message).empty())
            lnvsRightPaneBegin(caption, subCaption, instruction, kCfgMsgInstruction);
        else
            lnvsRightPaneBegin(caption, subCaption, message, kind);
        cfgShowFormBody(id, kind);
        if (id == 20 || id == 52 || kind == kCfgMsgResult || kind == kCfgMsgErrorFinal)
            lnvsRightPaneEnd("", false);
        else
            lnvsRightPaneEnd("fmConfig", withRequiredNote(id));
    } catch (...) {
        cmnLogCaught("cfgsShowForm");
    }
}

void cfgFormCaptionGet(int16_t id, std::string& caption, std::string& subCaption, std::string& instruction) {
    try {
        const Caption* c = captionOf(id);
        if (!c) {
            subCaption.clear();
            instruction.clear();
            return;
        }
        caption = cmnText(uint16_t(c->captionId), c->captionDefault);
        if (c->subId > 0) {
            subCaption = cmnText(uint16_t(c->subId), c->subDefault);
        } else if (c->subId < 0) {
            const std::string& ui = requestContext().ui;
            subCaption = ui == "1" ? cmnText(11715, "*Default Administrator") : htmEscape(ui);
        } else {
            subCaption.clear();
        }
        instruction = cmnText(uint16_t(c->instructionId), c->instructionDefault);
    } catch (...) {
        cmnLogCaught("cfgFormCaptionGet");
    }
}

void cfgShowFormBody(int16_t id, int16_t kind) {
    try {
        if (id == 20) {
            cfgsShowConfigSummary();
            return;
        }
        if (id == 52) {
            cfgsShowMyProfile();
            return;
        }
        const auto it = cfgPageBodies().find(id);
        if (it != cfgPageBodies().end()) it->second(id, kind);
    } catch (...) {
        cmnLogCaught("cfgShowFormBody");
    }
}

void cfgHtmlFormBegin(int16_t id) {
    try {
        const RequestContext& rc = requestContext();
        lytPrintLine(11, "<FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"fmConfig\">");
        lytFormInputEntriesCommon(std::string(12, ' '), std::to_string(id), rc.ui, rc.ut, true);
    } catch (...) {
        cmnLogCaught("cfgHtmlFormBegin");
    }
}

void cfgFooterForms() {
    const RequestContext& rc = requestContext();
    lytPrintLine(1, "<FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"nfConfig\">");
    lytFormInputEntriesCommon("  ", "", rc.ui, rc.ut, true);
    lytPrintLine(1, "</FORM>");
    lytPrintLine(1, "<FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"mfFile\">");
    lytFormInputEntriesCommon("  ", "13", rc.ui, rc.ut, true);
    lytPrintLine(1, "</FORM>");
}

void cfgLayoutHooksSet() {
    LayoutHooks hooks;
    hooks.pageStyleSheet = lnvsStyleSheet;
    hooks.pageScript = lytScriptInclude;
    hooks.bannerSearchBox = nullptr;
    hooks.footerForms = cfgFooterForms;
    lytLayoutHooksSet(std::move(hooks));
}
