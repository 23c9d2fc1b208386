// The check before a home folder's delete: what the folder is, holds or
// lies in that is not the account's own. It answers with findings (data);
// the users page turns them into its sentences.
//
// A home folder stays when, by where it lies as the file system finds it
// (links followed, the same folder under a bind mount or in another letter
// case), it is or holds another account's home folder under the User Home
// Folder or under an earlier one, or lies in one; when it is or holds a
// published folder (a root's, a permission's, an anonymous folder), the
// User Home Folder itself, the upload temporary folder or one of the
// installation's own folders; when it holds a link to any of these or a
// folder mounted there; and when any of that cannot be told. Where the
// site does not know all its earlier User Home Folders (modCmnCfgHomes.h),
// it also stays when it holds or lies in a folder named by another
// account's id: that may be the account's home folder of one of them.
//
// The check reads the configuration files into records of its own: the
// records the page holds stay as they are, whatever happens.
#pragma once

#include "platform/treewalk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A folder the delete must leave alone, by kind.
enum class HomeGuarded : uint8_t {
    kHome,            // another account's home folder (name: its id)
    kEarlierHome,     // another account's home folder under an earlier User Home Folder (name, folder)
    kRoot,            // name: the alias
    kPermission,      // name: the alias
    kAnonymous,       // name: "1" to "3"
    kUserHomeFolder,
    kUploadFolder,
    kInstallation,    // one of the installation's own folders
};

// What the check found.
enum class HomeFound : uint8_t {
    kIs,             // the home folder is the guarded folder
    kHolds,          // it holds it
    kLiesIn,         // it lies in it (another account's home folders only)
    kLinkTo,         // it holds the link `entry` to the guarded folder
    kLinkToHolder,   // it holds the link `entry` to a folder that holds the guarded folder
    kMounted,        // it is (entry empty) or holds (entry) a folder mounted from elsewhere
    kNamedInside,    // it holds the folder `entry` named by the account `name`
    kNamedAbove,     // it lies in the folder `entry` named by the account `name`
    kUnchecked,      // the guarded folders of the kind (name empty: all of them) could not be checked
    kContentUnchecked,  // what it holds could not be read whole
    kUnresolved,     // its own location could not be told
};

struct HomeFinding {
    HomeFound found = HomeFound::kIs;
    HomeGuarded kind = HomeGuarded::kHome;
    std::string name;    // the guarded folder's id, alias or number (ANSI, as stored)
    std::string folder;  // kEarlierHome: the folder (Windows path)
    std::string entry;   // the entry below the home folder, or the folder above it (Windows path)
    bool operator==(const HomeFinding&) const = default;
};

// The answer of a check: why the folder stays (none when it is the
// account's own alone), the folder itself held open (so that what goes is
// what was checked; null when no folder could be held there: a link, a
// file, nothing), the failure of that opening, and the identities of every
// folder the removal must leave alone.
struct HomeCheck {
    std::vector<HomeFinding> findings;
    std::unique_ptr<platform::fs::HeldFolder> held;
    platform::WinError heldError;
    std::vector<platform::fs::FolderId> guarded;
};

// Checks the home folder `folder` (<base>\<name>) of the suspended account
// whose file is ownName of the type ownType (every other account file is
// another account, also one Windows would take for the same name). base is
// the User Home Folder. Failures are logged under caller.
HomeCheck cfgHomeCheck(const std::string& base, const std::string& folder, int16_t ownType,
                       const std::string& ownName, const char* caller);
