// The command handlers of the file manager: download, open, upload,
// navigation, new folder, copy, paste, rename, delete and clearing the
// clipboard.
//
// Every handler fills TransferData from the request first, resolves the
// folder it acts on through the addressing (an empty path: it touches
// nothing), checks its command's right for that folder, takes every name
// through the valid-name rule, acts, and prints the page (Download and Open
// of a file send the file instead).
#include "qvfile.h"
#include "qvfileCopy.h"

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "common/modQvIO.h"
#include "common/modQvTransferFields.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "qvtransfer/modQvTransferShare.h"
#include "wtslob.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fs = platform::fs;

namespace {

const char* const kErrorLine = "<CENTER>Error in opening file</CENTER>";

TransferData& transfer() { return requestContext().transfer; }

// The shown folder for the request's account: its path and its rights.
ResolvedFolder shownFolder() { return resolveFolder(FolderAddress::shown(transfer()), Account::ofRequest()); }

// True when the rights grant what the command of the button needs (its
// right in the program's button table).
bool allowed(const FolderAccessRights& rights, int buttonId) {
    const int right = fileManagerButtonRight(buttonId);
    return right >= 0 && rights[size_t(right)] == 1;
}

// The kind (characters 1 and 2) and the name (from character 4) of an item
// code.
std::string itemKind(std::string_view code) { return std::string(code.substr(0, 2)); }
std::string itemName(std::string_view code) { return code.size() > 3 ? std::string(code.substr(3)) : std::string(); }

std::vector<std::string> splitItems(std::string_view list) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t at = list.find('|', start);
        items.emplace_back(list.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return items;
}

// True when the path names a regular file (not a link) that can be opened
// for reading now.
bool fileReadable(const std::string& path) {
    if (!fs::fileExists(path)) return false;
    try {
        const int n = ioOpenFile4Read(path);
        ioCloseFile(n);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The selected file of the shown folder: the folder and the file's name as
// the folder lists it.
struct SelectedFile {
    std::string folder;
    std::string listed;
};

// The selected file of the shown folder (the name as selected into name),
// or none when the selection is empty or not a valid name, the folder does
// not resolve, the folder's right for the button is not granted, or the
// file cannot be read now (which then gets the error line, never a download
// with an empty body). In a scope that keeps folders open the folder is
// held as its address is checked.
std::optional<SelectedFile> selectedFile(int buttonId, std::string& name) {
    const ResolvedFolder shown = shownFolder();
    const std::string& folder = shown.path;
    name = itemName(transfer()[kTnfsSelection]);
    if (cmnTrimBlanks(name).empty() || folder.empty() || !allowed(shown.rights, buttonId) ||
        !tnfsIsValidItemName(name))
        return std::nullopt;
    const std::string path(cmnTrimBlanks(fs::joinPath(folder, name)));
    if (!fileReadable(path)) return std::nullopt;
    const std::optional<std::string> listed = fs::fileNameOnDisk(path);
    if (!listed) return std::nullopt;
    return SelectedFile{folder, *listed};
}

// Sends the selected file through the runtime library from the folder
// checked: made the process's current folder for the call, it is where the
// library opens the file by its listed name, so a folder replaced by a link
// meanwhile leads nowhere else. -1 (the file cannot be opened) when the
// folder is no longer held.
int32_t sendSelectedFile(const SelectedFile& file, std::string_view mode, std::string_view contentType) {
    const fs::InHeldFolder in(file.folder);
    if (!in) return -1;
    return wts::sendFile(file.listed, mode, contentType, "10");
}

// The Content-Disposition of a file sent as an attachment: the name as a
// quoted string ('"' and '\' escaped), so that commas, semicolons and blanks
// stay in it; a name that is not plain ASCII also goes as UTF-8 in
// filename*, which browsers prefer, and the quoted one has "_" for each
// character outside ASCII.
std::string attachmentDisposition(std::string_view name) {
    std::string quoted;
    bool ascii = true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            quoted += '_';
            ascii = false;
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    std::string value = "attachment;filename=\"" + quoted + "\"";
    if (ascii) return value;
    static const char hex[] = "0123456789ABCDEF";
    value += ";filename*=UTF-8''";
    for (const char ch : platform::ansiToUtf8(name)) {
        const auto c = static_cast<unsigned char>(ch);
        const bool attrChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              (c != 0 && std::string_view("!#$&+-.^_`|~").find(char(c)) != std::string_view::npos);
        if (attrChar) {
            value += char(c);
        } else {
            value += '%';
            value += hex[c >> 4];
            value += hex[c & 15];
        }
    }
    return value;
}

// Headers that keep a user's file from acting in the site's origin: the
// browser takes the type as sent, and an HTML file shows without its
// scripts running against the session.
void userFileHeaders() {
    wts::setExtHeader("X-Content-Type-Options", "nosniff");
    wts::setExtHeader("Content-Security-Policy", "sandbox");
}

// A failure that stops a handler: the page with its description, then the
// log line.
void handlerFailed(std::string_view procedure, const std::exception& e) {
    const auto* n = dynamic_cast<const NumberedError*>(&e);
    try {
        tnfPageTransferShow(e.what());
    } catch (const std::exception&) {
    }
    logWrite(n ? n->number : 1, e.what(), procedure, "WARN");
}

// An entry that must not be deleted, renamed or replaced by this account:
// it holds the installation's own folders.
bool holdsInstallation(const std::string& path) {
    return cmnOwnFolderAtOrAround(path) && !trsInstallationReachable();
}

// Turns an address one level up: the last part of the chain becomes the
// current folder.
bool tnfFrmBtnClk4TransferParentToCurrent(std::string& parent, std::string& current);
std::string tnfFrmBtnClk4TransferParentFromCurrent(std::string_view parent, std::string_view current);
std::string tnfFrmBtnClk4TransferParseAlias(std::string_view kind, std::string_view id);
void flsFrmBtnClk4FilesListOpenFolder(std::string_view name, std::string_view kind);
void flsFrmBtnClk4FilesListOpenFile(std::string_view name, std::string_view kind);

} // namespace

// ---- download, open and upload

void tnfFrmBtnClk4TransferDownload(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        // The folder checked is the folder the file is sent from.
        const fs::NameIndexScope held(true);
        std::string name;
        const std::optional<SelectedFile> file = selectedFile(buttonId, name);
        if (!file) {
            wts::cprint(kErrorLine);
            return;
        }
        wts::setExtHeader("Content-Disposition", attachmentDisposition(name));
        userFileHeaders();
        // The library writes the download's header (status 200 and this
        // type) together with the length of the file it opened. A file that
        // went away meanwhile: the download's header and no body.
        if (sendSelectedFile(*file, "2", "application/x-download") == -1)
            wts::setCgiHeader(std::string("200"), std::string("application/x-download"), std::nullopt);
    } catch (const std::exception& e) {
        handlerFailed("tnfFrmBtnClk4TransferDownload", e);
    }
}

namespace {

void flsFrmBtnClk4FilesListOpenFile(std::string_view, std::string_view kind) {
    try {
        // The folder checked is the folder the file is sent from.
        const fs::NameIndexScope held(true);
        std::string name;
        // Open of a file: Open's right, whichever button brought the item.
        const std::optional<SelectedFile> file =
            kind == "07" || kind == "08" ? selectedFile(92, name) : std::nullopt;
        if (!file) {
            wts::cprint(kErrorLine);
            return;
        }
        if (kind == "08") wts::setExtHeader("Content-Disposition", attachmentDisposition(name));
        userFileHeaders();
        if (sendSelectedFile(*file, "1", "text/plain") == -1) wts::cprint(kErrorLine);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "flsFrmBtnClk4FilesListOpenFile", "WARN");
    }
}

} // namespace

void tnfFrmBtnClk4TransferUpload(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        std::vector<std::string> notStored;
        {
            // The free-name tests of the request read the folder's names
            // once; each file the runtime library saves is added to them
            // (the library's own test of the name reads the folder again).
            // The folder checked is the folder the files are saved in.
            const fs::NameIndexScope held(true);
            const ResolvedFolder shown = shownFolder();
            const std::string& folder = shown.path;
            if (!folder.empty() && allowed(shown.rights, buttonId)) {
                const int32_t count = wts::countUploadFiles();
                for (int32_t i = 0; i < count; ++i) {
                    const std::string client = wts::getUploadFileName(i).value_or("");
                    // An empty row of the form: no name, nothing to store. A
                    // named file without content is stored as an empty file.
                    if (cmnTrimBlanks(client).empty()) continue;
                    const std::string name = tnfFrmBtnClk4TransferUploadFileName(folder, client);
                    // A file the library could not spool (a full disk) keeps
                    // its name but cannot be saved: it is named with the
                    // others, and the files after it are still taken. The
                    // library gives the name in the folder checked, made the
                    // process's current folder for the call.
                    bool saved = false;
                    if (!name.empty()) {
                        const fs::InHeldFolder in(folder);
                        saved = in && wts::saveUploadFileAs(i, name) == 0;
                    }
                    if (saved)
                        fs::NameIndexScope::learn(fs::joinPath(folder, name));
                    else
                        notStored.push_back(client);
                }
            }
        }
        std::string message;
        if (!notStored.empty()) {
            message = "Not stored:";
            // A refused name may be no text of the page's set at all.
            for (size_t i = 0; i < notStored.size(); ++i) message += (i ? ", " : " ") + chrsPageText(notStored[i]);
        }
        tnfPageTransferShow(message);
    } catch (const std::exception& e) {
        handlerFailed("tnfFrmBtnClk4TransferUpload", e);
    }
}

std::string tnfFrmBtnClk4TransferUploadFileName(std::string_view folder, std::string_view clientName) {
    try {
        if (cmnTrimBlanks(clientName).empty() || !tnfsIsValidItemName(clientName)) return "";
        const std::string n(clientName);
        for (int k = 0; k <= 20; ++k) {
            const std::string candidate =
                k == 0 ? n : k == 1 ? "Copy of " + n : "Copy (" + std::to_string(k) + ") of " + n;
            // Files and folders both take a name.
            bool failed = false;
            if (cflCopyDestNameValidate(folder, candidate, failed)) return candidate;
            if (failed) return "";
        }
        return "";
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFrmBtnClk4TransferUploadFileName", "WARN");
        return "";
    }
}

// ---- navigation

void flsFrmBtnClk4FilesListOpen(int16_t) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        const std::string item = cmnFormDataRetrieve("ddrlst", "");
        const std::string kind = itemKind(item);
        if (kind.size() != 2 || kind[0] < '0' || kind[0] > '9' || kind[1] < '0' || kind[1] > '9')
            throw std::invalid_argument("The item has no kind");
        const int k = std::stoi(kind);
        const std::string name = itemName(item);
        if (k >= 0 && k <= 6)
            flsFrmBtnClk4FilesListOpenFolder(name, kind);
        else if (k == 7 || k == 8)
            flsFrmBtnClk4FilesListOpenFile(name, kind);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "flsFrmBtnClk4FilesListOpen", "WARN");
    }
}

namespace {

void flsFrmBtnClk4FilesListOpenFolder(std::string_view name, std::string_view kind) {
    try {
        TransferData& t = transfer();
        if (kind == "06") {
            tnfFrmBtnClk4TransferParentToCurrent(t[kTnfsFolderParent], t[kTnfsFolderCurrent]);
        } else {
            TransferData moved = t;
            const std::string n(name);
            if (kind == "00") {
                moved[kTnfsFolderTopType] = std::string(kind);
                moved[kTnfsFolderTopAlias] = n;
                moved[kTnfsFolderCurrent] = "Home";
            } else if (kind == "01" || kind == "02" || kind == "03") {
                moved[kTnfsFolderTopType] = std::string(kind);
                moved[kTnfsFolderTopAlias] = n;
                moved[kTnfsFolderCurrent] = tnfFrmBtnClk4TransferParseAlias(kind, n);
            } else if (kind == "04") {
                moved[kTnfsFolderTopType] = std::string(kind);
                moved[kTnfsFolderTopAlias] = n;
                moved[kTnfsFolderCurrent] = n;
            } else {  // 05
                moved[kTnfsFolderParent] =
                    tnfFrmBtnClk4TransferParentFromCurrent(t[kTnfsFolderParent], t[kTnfsFolderCurrent]);
                moved[kTnfsFolderCurrent] = n;
            }
            // The move is made only to a folder the account may reach and open.
            const TransferData before = t;
            t = moved;
            const bool valid = kind != "05" || tnfsIsValidItemName(n);
            const ResolvedFolder shown = valid && !moved[kTnfsFolderCurrent].empty() ? shownFolder() : ResolvedFolder{};
            // A sub-folder is entered only while it is there.
            const bool ok = !shown.path.empty() && (kind != "05" || fs::folderExists(shown.path)) &&
                            shown.rights[kRightOpen] == 1;
            if (!ok) t = before;
        }
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "flsFrmBtnClk4FilesListOpenFolder", "WARN");
    }
}

std::string tnfFrmBtnClk4TransferParseAlias(std::string_view kind, std::string_view id) {
    try {
        std::string shown;
        if (kind == "01") {
            shown = trsFolderFullPathNameOrAlias4Root(id);
        } else if (kind == "02") {
            shown = trsFolderFullPathNameOrAlias4Permission(id);
        } else if (kind == "03") {
            if (id.empty() || id.back() < '0' || id.back() > '9')
                throw std::invalid_argument("The anonymous folder has no number");
            shown = trsFolderFullPathNameOrAlias4AnonymousByFolderID(id.back() - '0' - 1);
        } else {
            return "";
        }
        return shown.empty() ? "" : dirNameFromFullName(shown);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFrmBtnClk4TransferParseAlias", "WARN");
        return "";
    }
}

std::string tnfFrmBtnClk4TransferParentFromCurrent(std::string_view parent, std::string_view current) {
    try {
        if (parent.empty()) return std::string(current);
        return std::string(parent) + "/" + std::string(current);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFrmBtnClk4TransferParentFromCurrent", "WARN");
        return "";
    }
}

bool tnfFrmBtnClk4TransferParentToCurrent(std::string& parent, std::string& current) {
    try {
        if (parent.empty()) {
            trnsfsFolderCurrentOrigin(transfer());
            return true;
        }
        const size_t p = parent.rfind('/');
        if (p == std::string::npos) {
            current = parent;
            parent.clear();
        } else {
            current = parent.substr(p + 1);
            parent.resize(p);
        }
        return true;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFrmBtnClk4TransferParentToCurrent", "WARN");
        return false;
    }
}

} // namespace

// ---- file and clipboard commands

void flsFrmBtnClk4FilesListNew(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        {
            const fs::NameIndexScope held(true);  // the folder checked is the folder written
            const ResolvedFolder shown = shownFolder();
            const std::string& folder = shown.path;
            if (!folder.empty() && allowed(shown.rights, buttonId))
                dirFolderCreate(fs::joinPath(folder, ""), "New Folder");
        }
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        handlerFailed("flsFrmBtnClk4FilesListNew", e);
    }
}

void flsFrmBtnClk4FilesListCopy(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        TransferData& t = transfer();
        if (allowed(shownFolder().rights, buttonId)) {
            t[kTnfsClipTopType] = t[kTnfsFolderTopType];
            t[kTnfsClipTopAlias] = t[kTnfsFolderTopAlias];
            t[kTnfsClipParent] = t[kTnfsFolderParent];
            t[kTnfsClipCurrent] = t[kTnfsFolderCurrent];
            t[kTnfsClipItems] = t[kTnfsSelection];
        }
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        handlerFailed("flsFrmBtnClk4FilesListCopy", e);
    }
}

void flsFrmBtnClk4FilesListPaste(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        {
            // Each free-name test, and each new entry of a copied tree, is
            // one lookup: every folder's names are read once for the whole
            // paste. The folders are kept open as first reached, so that the
            // copy of a deep tree does not walk down its whole path at every
            // call, and goes on in the folders it checked: both folders are
            // held as their addresses are checked.
            const fs::NameIndexScope names(true);
            const ResolvedFolder from =
                resolveFolder(FolderAddress::clipboardSource(transfer()), Account::ofRequest());
            const ResolvedFolder to = shownFolder();
            const std::string& source = from.path;
            const std::string& target = to.path;
            // The clipboard's source folder must grant Copy's right.
            if (!source.empty() && !target.empty() && allowed(from.rights, 93) && allowed(to.rights, buttonId)) {
                for (const std::string& item : splitItems(transfer()[kTnfsClipItems])) {
                    const std::string kind = itemKind(item);
                    const std::string name = itemName(item);
                    if (!tnfsIsValidItemName(name)) continue;
                    if (kind == "05")
                        cflCopyFolderWithNameValidate(source, name, target, name);
                    else if (kind == "07" || kind == "08")
                        cflCopyFileWithNameValidate(source, name, target, name);
                }
            }
        }
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        handlerFailed("flsFrmBtnClk4FilesListPaste", e);
    }
}

void flsFrmBtnClk4FilesListRename(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        std::string message;
        {
            // The folder checked is the folder whose entry is renamed.
            const fs::NameIndexScope held(true);
            const ResolvedFolder shown = shownFolder();
            const std::string& folder = shown.path;
            const std::string oldName = itemName(transfer()[kTnfsSelection]);
            const std::string newName = cmnFormDataRetrieve("dnwnm", "");
            if (!folder.empty() && allowed(shown.rights, buttonId) && tnfsIsValidItemName(oldName) &&
                tnfsIsValidItemName(newName)) {
                const std::string from = fs::joinPath(folder, oldName);
                if (holdsInstallation(from)) {
                    message = platform::winErrorDescription(platform::kPermissionDenied);
                } else {
                    // Never replaces an existing file or folder.
                    const platform::WinError e = fs::renameEntry(folder, oldName, newName);
                    if (!e.ok()) {
                        message = e.description;
                        logWrite(e.number, e.description, "flsFrmBtnClk4FilesListRename", "WARN");
                    }
                }
            }
        }
        tnfPageTransferShow(message);
    } catch (const std::exception& e) {
        handlerFailed("flsFrmBtnClk4FilesListRename", e);
    }
}

void tnfFrmBtnClk4FilesListDelete(int16_t buttonId) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        {
            // The folder checked is the folder whose entries are deleted.
            const fs::NameIndexScope held(true);
            const ResolvedFolder shown = shownFolder();
            const std::string& folder = shown.path;
            if (!folder.empty() && allowed(shown.rights, buttonId)) {
                for (const std::string& item : splitItems(transfer()[kTnfsSelection])) {
                    const std::string kind = itemKind(item);
                    const std::string name = itemName(item);
                    if (!tnfsIsValidItemName(name)) continue;
                    const std::string path = fs::joinPath(folder, name);
                    if (kind == "05") {
                        // Links inside the tree are removed, never what they point to.
                        if (!holdsInstallation(path) && fs::folderExists(path)) dirFolderDelete(path);
                    } else if (kind == "07" || kind == "08") {
                        dirFileDelete(path);
                    }
                }
            }
        }
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        handlerFailed("tnfFrmBtnClk4FilesListDelete", e);
    }
}

int32_t dirFileDelete(std::string_view path) { return ioDeleteFile(path, 1); }

void flsFrmBtnClk4ClipboardClear(int16_t) {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        TransferData& t = transfer();
        for (int i = kTnfsClipTopType; i <= kTnfsClipItems; ++i) t[size_t(i)].clear();
        tnfPageTransferShow("");
    } catch (const std::exception& e) {
        handlerFailed("flsFrmBtnClk4ClipboardClear", e);
    }
}
