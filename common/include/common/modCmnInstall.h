// The installation directory: where the installation's configuration, texts,
// pages, images and logs lie, read from the pointer file qvi\qvi.cfg beside
// the running program (written by the configuration wizard).
//
// Every program calls cmnInstalledDirectory() once at the start of Main,
// before logFolderSet(cmnInstallationDirectory() + "log"). All other paths
// are joined to the installation directory directly: it ends with "\"
// ("C:\Quorvel\" + "cfg\general").
#pragma once

#include <cstdint>
#include <string>

// Reads <program folder>\qvi\qvi.cfg into cfgInstall and sets the two values
// below. 0 when both were set; the read's failure number (53 when the pointer
// file is missing); the parser's code (110301 to 110304); 1 on an unexpected
// failure (such as a program folder without a drive letter). On failure both
// values keep what they had ("" at the start of the process).
int32_t cmnInstalledDirectory();

// The installation directory, ending with "\"; "" until cmnInstalledDirectory
// succeeds.
const std::string& cmnInstallationDirectory();

// The web server's document root, ending with "\"; "" until
// cmnInstalledDirectory succeeds (or when the pointer file has no row).
const std::string& cmnDocumentRoot();

namespace cmninstall {
// For tests: sets both values as a successful read would.
void setForTest(const std::string& installationDirectory, const std::string& documentRoot);
}
