/*
 * Holds a fixed table of numbered interface texts and looks them up by number. Each entry carries
 * a number, a default text and an optional English text: most defaults start with '*' and have no
 * English text, while entries with an empty default carry their English text directly.
 * qvTextDefault binary-searches the table for a number's default, qvTextEnglish picks or derives
 * the English text of an entry, and qvTextTable hands out the whole table in ascending order. A
 * compile-time check keeps the numbers strictly ascending, which the binary search depends on.
 */
#include "common/qvTexts.h"

#include <algorithm>

namespace {

// Defaults are kept exactly as pages have always shown them, spelling
// included; the English library only drops their "*".
constexpr QvText kTexts[] = {
    // Language names (display names of the language codes)
    {10201, "", "English"},
    {10202, "", "French"},
    {10203, "", "German"},
    {10204, "", "Italian"},
    {10205, "", "Spanish"},
    {10206, "", "Simplified Chinese"},
    {10207, "", "Traditional Chinese"},
    // Page titles
    {10501, "*Welcome", nullptr},
    {10801, "*Transfer", nullptr},
    // File manager page
    {10805, "*Name", nullptr},
    {10806, "*Date", nullptr},
    {10807, "*Size", nullptr},
    {10808, "*Command", nullptr},
    {10811, "*New", nullptr},
    {10812, "*Open", nullptr},
    {10815, "*Copy", nullptr},
    {10816, "*Rename", nullptr},
    {10817, "*Delete", nullptr},
    {10818, "", "Files to upload"},
    // File-list button scripts
    {10850, "*Please select an item", nullptr},
    {10851, "*Please select a file", nullptr},
    {10852, "*It's not supported", nullptr},
    {10853, "*All selected file(s), folder(s) and sub-folder(s) will be deleted!", nullptr},
    {10854, "*Please enter the new name", nullptr},
    {10855, "*The current name is:", nullptr},
    {10856, "*The new name is required", nullptr},
    {10860, "*General", nullptr},
    {10861, "*Clipboard", nullptr},
    {10880, "*Paste", nullptr},
    {10881, "*View", nullptr},
    {10882, "*Clear", nullptr},
    // Clipboard viewer
    {10900, "*Clipboard", nullptr},
    {10901, "*The clipbloard contains following copied items", nullptr},
    {10902, "*Total of folders", nullptr},
    {10903, "*Total of files", nullptr},
    {10904, "*From the virtual directory", nullptr},
    // Configuration program: title and navigation rows
    {11601, "*Config", nullptr},
    {11610, "", "Summary"},
    {11612, "", "Logon Types"},
    {11613, "", "Folders"},
    {11615, "", "User Home Folder"},
    {11616, "", "Roots"},
    {11617, "", "Permissions"},
    {11619, "", "Users"},
    {11620, "", "Anonymous"},
    {11621, "", "Folder 1"},
    {11622, "", "Folder 2"},
    {11623, "", "Folder 3"},
    {11628, "", "My Preference"},
    {11629, "", "My Password"},
    {11631, "", "New"},
    {11634, "", "Modify"},
    {11635, "", "Delete"},
    {11636, "", "Suspend"},
    {11637, "", "Reactivate"},
    {11661, "", "Required field"},
    // Configuration pages: captions, sub-captions, instructions
    {11680, "*Configuaration Summary", nullptr},
    {11681, "", "Logon Types"},
    {11682, "*Folder", nullptr},
    {11683, "*Root", nullptr},
    {11684, "*Permission", nullptr},
    {11686, "*User", nullptr},
    {11687, "*Anonymous", nullptr},
    {11688, "*Language", nullptr},
    {11690, "*My Profile Summary", nullptr},
    {11691, "*My Password", nullptr},
    {11692, "*My Language", nullptr},
    {11710, "*Upload Temp", nullptr},
    {11711, "*User Home", nullptr},
    {11715, "*Default Administrator", nullptr},
    {11719, "*New", nullptr},
    {11721, "*Modify", nullptr},
    {11722, "*Delete", nullptr},
    {11723, "*Suspend", nullptr},
    {11724, "*Reactivate", nullptr},
    {11725, "*Folder 1", nullptr},
    {11726, "*Folder 2", nullptr},
    {11727, "*Folder 3", nullptr},
    {11728, "*Default", nullptr},
    {11729, "*Optional", nullptr},
    // The summary page looks 11760 up with an empty default.
    {11760, "*Select item on left pane to change the setting", nullptr},
    {11761, "*Select the checkbox to grant the logon rights to the accounts, then click OK", nullptr},
    {11762, "*Holding the temparory file during the file uploading", nullptr},
    {11763, "*Enter a folder's full path/name to set up the Quorvel's user home folder, then click OK",
     nullptr},
    {11764, "*Fill out the following fields, then click OK to create a root", nullptr},
    {11765, "*Modify the data, then click OK to save the changes", nullptr},
    {11766, "*Click OK to delete this root", nullptr},
    {11767, "*Select a root, then click OK", nullptr},
    {11768, "*Fill out the following fields, then click OK to create a permission", nullptr},
    {11769, "*Modify the data, then click OK to save the changes", nullptr},
    {11770, "*Click OK to delete this permission", nullptr},
    {11771, "*Select a permission, then click OK", nullptr},
    {11772, "*Fill out the following fields, then click OK to create a user", nullptr},
    {11773, "*Modify the data, then click OK to save the changes", nullptr},
    {11774, "*Click OK to delete this user", nullptr},
    {11775, "*Click OK to suspend this user", nullptr},
    {11776, "*Click OK to reactivate this user", nullptr},
    {11777, "*Select a user, then click OK", nullptr},
    {11778, "*Modify the data, then click OK to save the changes for this folder", nullptr},
    {11779, "*Set default language", nullptr},
    {11780, "*Set optional languages", nullptr},
    {11782, "*Change password", nullptr},
    {11783, "Set my prefered language", nullptr},
    // Configuration pages: form rows and labels. The logon types page shows
    // 11842 with "*Pre-defined Administrator - local logon only"; the folder
    // forms write 11847 as "*Full path name" except on the new root form;
    // 11853 and 11868 have page-specific spellings too.
    {11840, "*Grant", nullptr},
    {11841, "*Account Type", nullptr},
    {11842, "*Built-in Administrator - local logon only", nullptr},
    {11843, "*Administrator", nullptr},
    {11844, "*User", nullptr},
    {11845, "*Anonymous", nullptr},
    {11846, "*Temporaty", nullptr},
    {11847, "*Full Path Name", nullptr},
    {11848, "*Path name", nullptr},
    {11849, "*Alias", nullptr},
    {11850, "*Root folder", nullptr},
    {11851, "*Permission", nullptr},
    {11852, "*Rights", nullptr},
    {11853, "*Create a new folder if it's not exist", nullptr},
    {11854, "*Delete the folder and its sub-folder(s)", nullptr},
    {11855, "*Download", nullptr},
    {11856, "*Upload", nullptr},
    {11857, "*Read", nullptr},
    {11858, "*Write", nullptr},
    {11859, "*Execute", nullptr},
    {11860, "", "Move"},
    {11861, "*Enable", nullptr},
    {11862, "*(Example: C:\\temp)", nullptr},
    {11863, "*(Example: C:\\qvuserhome)", nullptr},
    {11864, "*(Example: C:\\pubroot)", nullptr},
    {11865, "*( Example: pub_user )", nullptr},
    {11866, "*( Example: pub_anonymous )", nullptr},
    {11867, "*Permissions", nullptr},
    {11868, "*User ID", nullptr},
    {11869, "*First Name", nullptr},
    {11870, "*Last Name", nullptr},
    {11871, "*Password", nullptr},
    {11872, "*Confirm Password", nullptr},
    {11873, "*Home Folder", nullptr},
    {11874, "*Account Type", nullptr},
    {11875, "*Default Language", nullptr},
    {11876, "Optional Language 1", nullptr},
    {11877, "Optional Language 2", nullptr},
    {11878, "Optional Language 3", nullptr},
    {11879, "Optional Language 4", nullptr},
    // Summary and profile rows
    {11882, "*Administrator", nullptr},
    {11883, "*User", nullptr},
    {11884, "*Anonymous", nullptr},
    {11886, "User Home Folder", nullptr},
    {11887, "*Root", nullptr},
    {11888, "*Permission", nullptr},
    {11889, "*Anonymous Access Folder", nullptr},
    {11890, "*Installed Language", nullptr},
    {11891, "*Default Language", nullptr},
    {11892, "*Optional Language", nullptr},
    {11893, "*Current Passowrd", nullptr},
    {11894, "*New Passowrd", nullptr},
    {11895, "*Confirm Passowrd", nullptr},
    {11896, "*Prefered Language", nullptr},
    // Results of the configuration pages
    {11950, "*The following data has been saved.", nullptr},
    {11951, "*The following data has been deleted.", nullptr},
    {11952, "*Failed to delete following data", nullptr},
    // Script alerts
    {12101, "*Please enter folder's full name.", nullptr},
    {12102, "*Please enter folder's alias.", nullptr},
    {12120, "*You do not have the permission to open", nullptr},
    // Messages
    {12201, "*Error", nullptr},
    {12217, "*Failed to read configuration file", nullptr},
    {12218, "No data available", nullptr},
    {12224, "*The path or name is not correct", nullptr},
    {12225, "*The folder is not exist, you can select the checkbox and click OK to create new one",
     nullptr},
    {12226, "*Faild to create the folder", nullptr},
    {12227, "*Alias is already exist", nullptr},
    {12228, "*Alias has been deleted", nullptr},
    {12229, "*Alias is empty", nullptr},
    {12230, "*Root alias is empty", nullptr},
    {12231, "*There are permissions associated to this root", nullptr},
    {12232, "*The selected permission is used by users", nullptr},
    {12233, "*Failed to retrieve user data", nullptr},
    {12234, "*Failed to suspend the user", nullptr},
    {12235, "*Failed to reactivate the user", nullptr},
    {12236, "*Failed to delete an user", nullptr},
    {12237, "*UserID is already exist", nullptr},
    {12238, "*UserID is empty", nullptr},
    {12239, "*Password is empty", nullptr},
    {12240, "*Please enter new password", nullptr},
    {12241, "*Current password is empty", nullptr},
    {12242, "*The length of password is not correct", nullptr},
    {12243, "*Current password is not correct", nullptr},
    {12244, "*Please enter password and confirm again", nullptr},
    {12245, "*Please enter new password and confirm again", nullptr},
    {12246, "*Failed to create user's home folder", nullptr},
    {12247, "*Failed to save this record", nullptr},
    {12248, "*Failed to save the changes", nullptr},
    {12250, "*Failed to save the new password", nullptr},
};

// Checks at compile time that each number is strictly greater than the one before, which rules out
// both an entry out of place and a repeated number. For 10805, 10806, 10807 every step compares
// greater and the result is true; a second 10806 makes the >= test return false at that pair.
constexpr bool ascendingOnce() {
    for (size_t i = 1; i < std::size(kTexts); ++i) {
        if (kTexts[i - 1].number >= kTexts[i].number) return false;
    }
    return true;
}
// Because the check is a static_assert, an out-of-order or repeated entry stops the build instead
// of turning into a text that qvTextDefault cannot find at run time.
static_assert(ascendingOnce(), "text numbers must ascend, each once");

} // namespace

// The span covers the whole static array in ascending number order and stays valid for the life of
// the program. It includes both the entries with an English text and those with only a starred
// default.
std::span<const QvText> qvTextTable() { return kTexts; }

// Returns the default text for a number, or an empty view when the number is absent. Entries whose
// default is an empty string, such as the language names 10201 to 10207, also return an empty
// view, so this result alone does not tell them apart from a missing number.
std::string_view qvTextDefault(uint16_t number) {
    // lower_bound finds the first entry whose number is not below the one asked for. For example,
    // 10803 lands on 10805, and 10805 lands on itself.
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                                     [](const QvText& t, uint16_t n) { return t.number < n; });
    // The end check comes first, so a number above 12250 never dereferences the end. The equality
    // test then separates a hit from the next larger number: 10805 gives "*Name", and 10803 gives
    // an empty view. The view points at a string literal, so it stays valid after the call.
    return it != std::end(kTexts) && it->number == number ? it->defaultText : "";
}

// Uses the explicit English text when the entry has one and otherwise derives it from the default.
// For example, 10201 gives "English", and 10805, which has none, gives "Name" from "*Name".
std::string_view qvTextEnglish(const QvText& text) {
    if (text.english) return text.english;
    std::string_view d = text.defaultText;
    // Only one leading '*' is removed, and only when one is there. 11783, whose default has no
    // star, comes back unchanged, and the empty check keeps front() from being called on an empty
    // default.
    if (!d.empty() && d.front() == '*') d.remove_prefix(1);
    return d;
}
