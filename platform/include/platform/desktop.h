// What the desktop programs (the configuration wizard and the desktop link)
// ask of the system beyond files: opening an address or a page in the
// user's browser, where a folder picker starts, the run bit of a deployed
// file, and who owns an installation's files.
#pragma once
#include "platform/winerr.h"

#include <cstdint>
#include <optional>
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

// Who owns an entry and its permission bits, taken from one entry to be
// given to another: the set-up tools write an installation's files with
// the owner and mode of the files they replace.
struct Ownership {
    uint32_t owner = 0;
    uint32_t group = 0;
    unsigned mode = 0;    // permission bits (07777)
    bool folder = false;  // taken from a folder
};

// The ownership of the entry at the end of the path (a regular file or a
// folder, never through a link); nullopt when there is none.
std::optional<Ownership> ownershipOf(std::string_view winPath);

// Gives the regular file at the end of the path (not through a link) an
// ownership: its owner and group, then its permission bits (those of a
// folder without the search bits: a folder 0700 gives 0600). Only a
// privileged process may give a file to another owner: 70 (permission
// denied) when the owner or group cannot be given; 53 when there is no
// such file.
WinError giveOwnership(std::string_view winPath, const Ownership& ownership);

// Opens what the set-up tools put onto a web server to every user, as the
// web server's user needs it whatever the installer's mask: a folder (not
// through a link) gains read and search for everyone, a regular file read,
// and run where its owner may run it. Bits it already has stay. 53 when
// there is no such folder or file.
WinError openToEveryone(std::string_view winPath);

} // namespace platform::fs
