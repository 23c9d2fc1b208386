// What the desktop programs (the configuration wizard and the desktop link)
// ask of the system beyond files: opening an address or a page in the
// user's browser, where a folder picker starts, and the run bit of a
// deployed file.
#pragma once
#include "platform/winerr.h"

#include <string>
#include <string_view>

namespace platform {

// Opens an address ("http://...") or a local file (a native path) with the
// desktop's default handler: runs `xdg-open` (found on PATH) with the
// address as its one argument, never through a shell, and waits for it to
// hand the address over. The exit status of xdg-open, or -1 when it could
// not be started.
int openWithDesktop(std::string_view address);

// The native folder where the desktop's folder picker starts when it is
// given no root: the top of the file system, from which every folder of
// every drive can be reached.
std::string folderPickerStart();

} // namespace platform

namespace platform::fs {

// True when the regular file at the end of the path (not through a link)
// may be run as a program by its owner.
bool hasRunBit(std::string_view winPath);

// Gives the regular file at the end of the path (not through a link) the
// run bit wherever it may be read (on), or takes every run bit away (off).
WinError setRunBit(std::string_view winPath, bool on);

} // namespace platform::fs
