// The running program as Windows sees it: its own folder and its name.
#pragma once

#include <string>

namespace platform {

// The folder that holds the running program's executable, as a Windows path
// through the drive table, without a trailing "\" ("C:\srv\cgi-bin").
// Symbolic links on the way to the executable are resolved first. Empty
// when no drive of the table holds the folder (a program outside every
// drive has no Windows path, as a network path has no drive letter).
std::string programFolder();

// The native (UTF-8) folder of the executable, links resolved; empty when
// it cannot be read.
std::string programNativeFolder();

// The base name of the executable without its extension ("qvcfg" for
// ".../qvcfg.exe").
std::string programName();

} // namespace platform
