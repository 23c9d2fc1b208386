// The folder view program qvdir.exe: its request road, its page (the form
// fmFolderR that the file manager page reads from its frame
// frameFolderView) and the two lists it shows: the top-level folders an
// account may reach, or the folders and files of one folder.
//
// The page is never submitted. Each listed item carries its folder item
// code in a checkbox `ddrlst`:
//
//   kind (2 digits)  access digit  id          shown-name part
//   00 home          7             qvuhm       |Home
//   01 root alias    7             the alias
//   02 permission    R4+W2+X1      the alias   |<folder name> (not for a bare drive)
//   03 anonymous     4 or 0        Folder1..3  |<folder name, or the root alias>
//   04 drive         7             the letter
//   05 folder        shown folder  the name
//   06 parent        4             qvprnt      (hidden field ddrprnt)
//   07 viewable file shown folder  the name
//   08 other file    shown folder  the name
//
// and the hidden field `ddrlstt` holds the number of checkboxes.
//
// Folders of the installation itself are listed to no account but the
// built-in administrator on a request from the server itself (which
// sub-folders those are: CmnOwnFolderListing, modCmnInstall.h). When those
// folders cannot be worked out (no document root), no sub-folder is listed
// at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The request road from the declared method to the flushed log.
int qvdirMain();

// Reads the session fields and the folder address of the request, prints
// the header and the page. 0, or 1 after a caught failure (logged).
int32_t drmClickedButtonProcess();

// Reads ui, ut, lf, lng, uuc, dfdrttp, dfdrtpa, dfdrpr, dfdrcn, dfdrsk and
// pts (trimmed) into the request context; pts only when it is a signed
// 32-bit number (else logged, and the response's tick count stays).
void drmFormDataRetrieve();

// The eleven hidden inputs that echo the request's fields.
void drmShowFormInputHidden();

// The whole page.
void drmFolderListShow();

// The top-level list: the home folder, then by account type the drives
// ("0"), the root aliases ("1"), the permissions ("2") or the anonymous
// folders ("3").
void dirmFileListOrigin();
void dirmFileListOriginHome();
void dirmFileListOriginDefaultAdmin();
void dirmFileListOriginAdmin();
void dirmFileListOriginUser();
void dirmFileListOriginAnonymous();

// The folders, then the files of the folder at path (no closing "\"), each
// with the access digit of the shown folder.
void dirmFileListNormal(std::string_view path, std::string_view digit);
