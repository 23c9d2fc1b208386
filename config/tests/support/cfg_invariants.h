// Test support: checks the back-references of the configuration tree of
// the installation (cmnInstallationDirectory()):
//   - each account (active or suspended) lists permissions that exist and
//     list the account;
//   - each permission lists accounts that exist and list it, and its root
//     exists and lists it;
//   - each anonymous folder with a root is listed by that root as
//     Anonymous_Folder<n>;
//   - every row of a root is one of those;
//   - every file's D1 equals its rows, which are sorted by their lower-case
//     form without duplicates (accounts' rows: without duplicates).
// Names are compared without regard to letter case, as the file system
// finds files.
#pragma once

#include <string>
#include <vector>

// One line per violation; empty when the tree is whole.
std::vector<std::string> cfgInvariantViolations();
