#include "folderview/modQvMainDir.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "common/modQvPageValidate.h"
#include "common/modQvTransferFields.h"
#include "folderview/modQvDirHtml.h"
#include "folderview/modQvDirProc.h"
#include "folderview/modQvTransferShareAccess.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "qvtransfer/modQvTransferShare.h"
#include "wtslob.hpp"
#include "wtstext.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fs = platform::fs;

namespace {

// The entries of the shown folder, read once per request: sub-folders and
// files in the file system's order (the printers pick their kind in turn).
// They are kept packed, one after the other in blocks that are filled in
// turn and never moved: per entry its attributes, size, date and name, some
// 20 bytes and the name's length (a list of EntryInfo takes 56 bytes and a
// place of its own for every name longer than 15 bytes). A large folder's
// list is the memory its request touches most.
class FolderEntries {
public:
    void clear() {
        blocks_.clear();
        used_.clear();
    }

    void add(const fs::EntryView& e) {
        const size_t n = std::min(e.name.size(), kBlockSize - kHead);
        const size_t need = kHead + n;
        if (blocks_.empty() || used_.back() + need > kBlockSize) {
            // Not cleared: a page of it is touched only when it is written.
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            used_.push_back(0);
        }
        char* at = blocks_.back().get() + used_.back();
        const uint16_t len = uint16_t(n);
        std::memcpy(at, &e.attributes, 2);
        std::memcpy(at + 2, &len, 2);
        std::memcpy(at + 4, &e.size, 8);
        std::memcpy(at + 12, &e.mtime, 8);
        std::memcpy(at + kHead, e.name.data(), n);
        used_.back() += need;
    }

    // Calls each(entry) for every entry in the order they were added.
    template <class Each>
    void forEach(Each each) const {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const char* at = blocks_[b].get();
            const char* const end = at + used_[b];
            while (at < end) {
                fs::EntryView e;
                uint16_t len = 0;
                std::memcpy(&e.attributes, at, 2);
                std::memcpy(&len, at + 2, 2);
                std::memcpy(&e.size, at + 4, 8);
                std::memcpy(&e.mtime, at + 12, 8);
                e.name = std::string_view(at + kHead, len);
                each(e);
                at += kHead + len;
            }
        }
    }

private:
    static constexpr size_t kHead = 20;
    // Room for many entries, and for a name of any length (a file system's
    // names are 255 bytes at most).
    static constexpr size_t kBlockSize = 65536;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> used_;
};

FolderEntries& folderEntries() {
    static FolderEntries e;
    return e;
}

// A folder path that is a bare drive ("D:") of the machine.
bool isBareDrive(const std::string& path) { return path.size() == 2; }
bool bareDriveExists(const std::string& path) {
    return dirFolderValidateFormatForDrive(wts::upper(path)) == 0;
}

// The date text of a folder, or false when its date cannot be read.
bool folderDateText(const std::string& path, std::string& dateText) {
    std::tm date{};
    if (dirFileDateTime(path, date) != 0) return false;
    dateText = dirmDateTimeText(date);
    return true;
}

// One top-level item with a folder behind it: a bare drive ("D:") is listed
// with its own code and shown name and no date; any other folder by its last
// part, its date and the code that codeOf makes of that name. Folders that
// the account may not reach, and folders whose date cannot be read, are
// left out.
template <class CodeOf>
void printTopLevelItem(const std::string& path, const std::string& driveCode,
                       const std::string& driveShown, CodeOf codeOf) {
    if (trsFolderRefused4Account(path)) return;
    if (isBareDrive(path)) {
        if (bareDriveExists(path)) drhTR5Cols4FolderItem(driveCode, driveShown, "", dirmRowStyleNext());
        return;
    }
    const std::string name = dirNameFromFullName(path);
    std::string dateText;
    if (!folderDateText(path, dateText)) return;
    drhTR5Cols4FolderItem(codeOf(name), name, dateText, dirmRowStyleNext());
}

constexpr std::array<std::string_view, 12> kStyleLines = {
    "  TD.light1 {WIDTH: 20PX; HEIGHT: 20PX; TEXT-ALIGN: LEFT; BACKGROUND-COLOR: #FDFDFD;}",
    "  TD.light2 {WIDTH: 20PX; HEIGHT: 20PX; TEXT-ALIGN: CENTER; BACKGROUND-COLOR: #FDFDFD;}",
    "  TD.light3 {HEIGHT: 20PX; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.light4 {WIDTH: 55PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.light5 {WIDTH: 60PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.light6 {WIDTH: 10PX; HEIGHT: 20PX; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.dark1 {WIDTH: 15PX; HEIGHT: 20PX; TEXT-ALIGN: LEFT; BACKGROUND-COLOR: #F1F3F9;}",
    "  TD.dark2 {WIDTH: 15PX; HEIGHT: 20PX; TEXT-ALIGN: CENTER; BACKGROUND-COLOR: #F1F3F9;}",
    "  TD.dark3 {HEIGHT: 20PX; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.dark4 {WIDTH: 55PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.dark5 {WIDTH: 60PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
    "  TD.dark6 {WIDTH: 10PX; HEIGHT: 20PX; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
};

// Reads the shown folder's entries into folderEntries(): without links and
// other system entries, and without names that Windows cannot hold or the
// ANSI code page cannot represent. False (logged) when the folder cannot be
// listed; what was read stays.
bool drmFolderEntriesRead(std::string_view path) {
    FolderEntries& entries = folderEntries();
    entries.clear();
    // The list shows no read-only state: the listing need not find it.
    const platform::WinError err = fs::forEachEntry(
        fs::joinPath(path, ""), "*.*", [&](const fs::EntryView& e) { entries.add(e); }, false);
    if (!err.ok()) {
        logWrite(err.number, err.description, "dirFileList", "WARN");
        return false;
    }
    return true;
}

void dirmFileListNormalFolder(std::string_view path, std::string_view digit) {
    try {
        const CmnOwnFolderListing own(path, trsInstallationReachable());
        std::string full = fs::joinPath(path, "");
        const size_t fullHead = full.size();
        std::string code = "05";
        code += digit;
        const size_t head = code.size();
        folderEntries().forEach([&](const fs::EntryView& entry) {
            if (!entry.isDirectory()) return;
            if (own.mayHide()) {
                full.resize(fullHead);
                full += entry.name;
                if (own.hides(full)) return;
            }
            code.resize(head);
            code += entry.name;
            drhTR5Cols4FolderItem(code, entry.name, dirmDateTimeText(platform::localTime(entry.mtime)),
                                  dirmRowStyleNext());
        });
    } catch (...) {
        cmnLogCaught("dirmFileListNormalFolder");
    }
}

void dirmFileListNormalFile(std::string_view digit) {
    try {
        std::string code;
        // Files made together share their second: its date text is made once.
        int64_t dateOf = 0;
        std::string dateText;
        folderEntries().forEach([&](const fs::EntryView& entry) {
            if (!entry.isFile()) return;
            code = dirpFileViewable4WebBrowser(entry.name) == 7 ? "07" : "08";
            code += digit;
            code += entry.name;
            if (dateText.empty() || entry.mtime != dateOf) {
                dateText = dirmDateTimeText(platform::localTime(entry.mtime));
                dateOf = entry.mtime;
            }
            drhTR6Cols4FileItem(code, entry.name, dateText, entry.size, dirmRowStyleNext());
        });
    } catch (...) {
        cmnLogCaught("dirmFileListNormalFile");
    }
}

} // namespace

// ---- top-level list

void dirmFileListOrigin() {
    dirmFileListOriginHome();
    const std::string& ut = requestContext().ut;
    if (ut == "0") dirmFileListOriginDefaultAdmin();
    else if (ut == "1") dirmFileListOriginAdmin();
    else if (ut == "2") dirmFileListOriginUser();
    else if (ut == "3") dirmFileListOriginAnonymous();
}

void dirmFileListOriginHome() {
    try {
        const RequestContext& rc = requestContext();
        if (rc.ut != "1" && rc.ut != "2") return;
        if (cmnCfgReadFileUser(int16_t(rc.ut[0] - '0'), rc.ui, 1, -1) != 0) return;
        if (cfgUser.property(kCfgUserHomeFolder) != "1") return;
        // The main configuration was read by the request's validation.
        std::string home = cfgMain.property(kCfgMainUserHomeFolder);
        if (home.empty() || !tnfsIsValidItemName(rc.ui)) return;
        while (home.size() > 2 && home.back() == '\\') home.pop_back();
        const std::string path = fs::joinPath(home, rc.ui);
        if (!tnfsIsAbsoluteDrivePath(path) || trsFolderRefused4Account(path)) return;
        // A home folder that is a link is not reached, so it is not offered.
        if (fs::linkBelow(home, path)) return;
        std::string dateText;
        if (!folderDateText(path, dateText)) return;
        drhTR5Cols4FolderItem("007qvuhm|Home", "Home", dateText, dirmRowStyleNext());
    } catch (...) {
        cmnLogCaught("dirmFileListOriginHome");
    }
}

void dirmFileListOriginDefaultAdmin() {
    try {
        std::vector<std::string> drives;
        if (!dirGetSystemDrives(drives)) return;
        for (const std::string& root : drives) {
            if (root.size() < 2 || platform::driveType(root) != platform::kDriveFixed) continue;
            drhTR5Cols4FolderItem(std::string("047") + root[0], root.substr(0, 2), "",
                                  dirmRowStyleNext());
        }
    } catch (...) {
        cmnLogCaught("dirmFileListOriginDefaultAdmin");
    }
}

void dirmFileListOriginAdmin() {
    try {
        if (!cmnFileList4Extension(cmnInstallationDirectory() + "cfg\\root\\", "cfg")) return;
        std::vector<std::string> aliases;
        for (const DirFileEntry& file : dirListedFiles()) {
            const size_t dot = file.name.rfind('.');
            aliases.push_back(dot == std::string::npos ? file.name : file.name.substr(0, dot));
        }
        for (const std::string& alias : aliases) {
            const std::string path = trsFolderFullPathName4Root(alias);
            if (path.empty()) continue;
            const std::string code = "017" + alias;
            printTopLevelItem(path, code, alias, [&](const std::string&) { return code; });
        }
    } catch (...) {
        cmnLogCaught("dirmFileListOriginAdmin");
    }
}

void dirmFileListOriginUser() {
    try {
        const RequestContext& rc = requestContext();
        if (cmnCfgReadFileUser(2, rc.ui, 1, -1) != 0) return;
        const std::vector<std::string> aliases = cfgUser.rows();
        for (const std::string& alias : aliases) {
            // A permission's folder that is a link, or lies below one, is
            // not reached, so it is not offered (as a missing one is not).
            const SharedFolder shared = trsSharedFolder4Permission(alias);
            if (!trsSharedFolderReached(shared)) continue;
            const std::string& path = shared.path;
            // The permission record that the path just read.
            const std::string head = "02" + trsFileAccessSettings4Permission() + alias;
            printTopLevelItem(path, head, alias,
                              [&](const std::string& name) { return head + "|" + name; });
        }
    } catch (...) {
        cmnLogCaught("dirmFileListOriginUser");
    }
}

void dirmFileListOriginAnonymous() {
    try {
        if (cmnCfgReadFileAnonymous() != 0) return;
        struct Folder {
            std::string root, sub, read;
        };
        std::array<Folder, 3> folders;
        for (int n = 1; n <= 3; ++n) {
            folders[size_t(n - 1)] = {cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonRoot)),
                                      cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonFolder)),
                                      cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonRead))};
        }
        for (int n = 1; n <= 3; ++n) {
            const Folder& f = folders[size_t(n - 1)];
            const SharedFolder shared = trsSharedFolder4Anonymous(f.root, f.sub);
            if (!trsSharedFolderReached(shared)) continue;
            const std::string& path = shared.path;
            const std::string head =
                std::string("03") + (f.read == "1" ? "4" : "0") + "Folder" + std::to_string(n) + "|";
            printTopLevelItem(path, head + f.root, f.root,
                              [&](const std::string& name) { return head + name; });
        }
    } catch (...) {
        cmnLogCaught("dirmFileListOriginAnonymous");
    }
}

// ---- folder contents

void dirmFileListNormal(std::string_view path, std::string_view digit) {
    try {
        drmFolderEntriesRead(path);
    } catch (...) {
        cmnLogCaught("dirFileList");
    }
    dirmFileListNormalFolder(path, digit);
    dirmFileListNormalFile(digit);
}

// ---- the page

void drmFormDataRetrieve() {
    try {
        RequestContext& rc = requestContext();
        rc.ui = cmnFormDataRetrieve("ui", "");
        rc.ut = cmnFormDataRetrieve("ut", "");
        rc.lf = cmnFormDataRetrieve("lf", "");
        rc.lng = cmnFormDataRetrieve("lng", "");
        rc.uuc = cmnFormDataRetrieve("uuc", "");
        rc.transfer[kTnfsFolderTopType] = cmnFormDataRetrieve("dfdrttp", "");
        rc.transfer[kTnfsFolderTopAlias] = cmnFormDataRetrieve("dfdrtpa", "");
        rc.transfer[kTnfsFolderParent] = tnfsFolderNamesRetrieve("dfdrpr");
        rc.transfer[kTnfsFolderCurrent] = tnfsFolderNamesRetrieve("dfdrcn");
        rc.transfer[kTnfsSeek] = cmnFormDataRetrieve("dfdrsk", "");
        const std::string pts = cmnFormDataRetrieve("pts", "");
        int32_t tick = 0;
        if (!ssnPageTimeStampParse(pts, tick)) {
            logWrite(13, "Type mismatch: pts \"" + pts + "\"", "drmFormDataRetrieve", "WARN");
            return;
        }
        rc.pts = tick;
    } catch (...) {
        cmnLogCaught("drmFormDataRetrieve");
    }
}

void drmShowFormInputHidden() {
    try {
        const RequestContext& rc = requestContext();
        const std::array<std::pair<std::string_view, std::string>, 11> fields = {{
            {"ui", rc.ui},
            {"ut", rc.ut},
            {"lf", rc.lf},
            {"lng", rc.lng},
            {"uuc", rc.uuc},
            {"dfdrttp", rc.transfer[kTnfsFolderTopType]},
            {"dfdrtpa", rc.transfer[kTnfsFolderTopAlias]},
            {"dfdrpr", rc.transfer[kTnfsFolderParent]},
            {"dfdrcn", rc.transfer[kTnfsFolderCurrent]},
            {"dfdrsk", rc.transfer[kTnfsSeek]},
            {"pts", ssnPageTimeStampText(rc.pts)},
        }};
        for (const auto& [name, value] : fields) {
            std::string line = "  <INPUT TYPE=HIDDEN NAME=\"";
            line += name;
            line += "\" VALUE=\"";
            line += htmEscape(value);
            line += "\">";
            wts::cprint(line);
        }
    } catch (...) {
        cmnLogCaught("drmShowFormInputHidden");
    }
}

void drmFolderListShow() {
    dirmRowStyleSet("light");
    wts::cprint("<HTML>\n<HEAD>\n<STYLE TYPE=\"text/css\" MEDIA=screen>\n<!--");
    for (std::string_view line : kStyleLines) wts::cprint(line);
    wts::cprint("-->\n</STYLE>\n</HEAD>\n<BODY>");
    wts::cprint(" <FORM METHOD=\"POST\" ACTION=\"qvdir.exe\" NAME=\"fmFolderR\">");
    wts::cprint("  <INPUT TYPE=HIDDEN NAME=\"sitm\" VALUE=\"\">");
    wts::cprint("  <TABLE WIDTH=\"375PX\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    const TransferData& t = requestContext().transfer;
    if (!t[kTnfsFolderParent].empty() || !t[kTnfsFolderCurrent].empty()) {
        // The folder listed is the folder whose address was checked.
        const fs::NameIndexScope held(true);
        // The path first: for a permission folder it loads the permission
        // record that the access digit reads.
        const std::string path =
            tnfsFolderFullPathName(kTnfsFolderTopType, kTnfsFolderTopAlias, kTnfsFolderParent,
                                   kTnfsFolderCurrent);
        const std::string digit = trsFileAccessSettings(kTnfsFolderTopType, kTnfsFolderTopAlias);
        if (!path.empty()) dirmFileListNormal(path, digit);
        drhTR6Cols4FolderParent("064qvprnt");
    } else {
        dirmFileListOrigin();
    }
    wts::cprint("  </TABLE>");
    drhFormInputRowCount();
    drmShowFormInputHidden();
    wts::cprint(" </FORM>\n</BODY>\n</HTML>");
}

int32_t drmClickedButtonProcess() {
    try {
        drmFormDataRetrieve();
        const RequestContext& rc = requestContext();
        chrsSetCharset(rc.uuc, rc.lng);
        drmFolderListShow();
        return 0;
    } catch (...) {
        cmnLogCaught("drmClickedButtonProcess");
        return 1;
    }
}

// ---- the road

int qvdirMain() {
    try {
        wts::setRequestMethod(std::string("2"), std::nullopt);
        RequestContext& rc = requestContext();
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);

        // Only GET: anything else gets no answer at all.
        if (wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or("")) != "GET") return 0;

        ErrorInfo error;
        const int32_t status = cmnRetrieveBasicInfo(error);
        if (status == kBasicInfoRefused) {
            logFlush();
            return 0;
        }
        logContextSet(rc.ui, rc.clientAddress);
        // The page echoes the request's own stamps and prints no language
        // text: no hidden time stamp is made (the tick count stands in
        // only when the request's pts cannot be read) and no language
        // library is loaded.
        rc.pts = ssnTickCount();
        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        if (status == kBasicInfoAccepted) drmClickedButtonProcess();
        logFlush();
    } catch (...) {
        cmnLogCaught("Main");
        logFlush();
    }
    return 0;
}
