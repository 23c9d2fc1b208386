// The file manager program qvfile.exe: its request road, its page and its
// command handlers, within the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- road (qvfile.cpp)
void qvmnContentTypeDispatch(std::string_view method);
void qvmnUploadRequestSetup(std::string_view method);
void qvmnReuestProcessFormData(std::string_view method);
int32_t qvmnValidateClickedButton();
void qvmnShowError();
int32_t qvmnClickedButtonProcess();
int32_t qvmnMenuTransferClick();
void tnfFrmBtnClk4Transfer(int16_t buttonId);

// The clicked-button ids the file manager accepts, each with what answers
// it and the right (FolderRight) of the folder that its command needs; the
// page offers a command by that right and the handler acts only with it.
struct FileManagerButton {
    enum Kind { kEmpty, kMenu, kCommand };
    int16_t id;
    Kind kind;                           // kEmpty: accepted, the answer stays empty
    void (*handler)(int16_t buttonId);   // kCommand only
    int right;                           // -1: none of its own (Up, Top, Clear, ...)
};

// The entry of an accepted id, or null.
const FileManagerButton* fileManagerButton(int id);
// The right of an accepted command's id (-1 for none or an unknown id).
int fileManagerButtonRight(int id);

// The layout hooks of the file manager, bound once in Main.
void qvfileLayoutHooksSet();

// ---- page (qvfilePage.cpp)

// Prints the whole file manager page with the message line's text (shown as
// text, escaped here).
void tnfPageTransferShow(std::string_view message);
void tnfFormUploadShow();
void lfsPaneCaptionRow(std::string_view left, std::string_view right);
void lfsPaneRowBegin();
void lfsPaneBegin();
void lfsPaneEnd();
void lfsTransferArrows();
void lfsArrowColumnBegin();
void lfsArrowColumnEnd();
void lfsTransferArrow(int flagIndex, std::string_view liveImage, std::string_view greyImage,
                      std::string_view call, std::string_view title);
void lfsFolderAddressBar();
std::string tnfFolderAddress();
void tnfFolderAddressAddItem(std::string& address, std::string_view part);
void lfsFolderViewFrame();
void lfsCommandPanel(std::string_view message);
void lfsCommandRow(int buttonId, uint16_t textId);
void lfsCommandRow4Paste(int buttonId, uint16_t textId);
void lfsCommandRow4Clipboard(int buttonId, uint16_t textId);
void lfsRequestForm(std::string_view suffix, std::string_view attributes);
void lfsStyleSheet();
void lfsFooterForms();

// The number of upload rows of the upload form.
inline constexpr int kUploadRows = 15;

// ---- handlers (qvfileCommands.cpp)
void tnfFrmBtnClk4TransferDownload(int16_t buttonId);
void tnfFrmBtnClk4TransferUpload(int16_t buttonId);
void flsFrmBtnClk4FilesListOpen(int16_t buttonId);
void flsFrmBtnClk4FilesListNew(int16_t buttonId);
void flsFrmBtnClk4FilesListCopy(int16_t buttonId);
void flsFrmBtnClk4FilesListPaste(int16_t buttonId);
void flsFrmBtnClk4FilesListRename(int16_t buttonId);
void tnfFrmBtnClk4FilesListDelete(int16_t buttonId);
void flsFrmBtnClk4ClipboardClear(int16_t buttonId);

// The name to store an upload under in the folder: the client's name, then
// "Copy of <name>", "Copy (2) of <name>" ... "Copy (20) of <name>", the
// first that no file or folder takes; "" when none is free, the name is not
// a valid item name, or a name cannot be tested.
std::string tnfFrmBtnClk4TransferUploadFileName(std::string_view folder, std::string_view clientName);

// Deletes one file (through ioDeleteFile, failures logged). 0, or 1.
int32_t dirFileDelete(std::string_view path);
