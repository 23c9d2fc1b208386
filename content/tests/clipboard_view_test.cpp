// The clipboard viewer's reading of the copied items.
#include "modQvClipboardView.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// Each item is read as a two-character kind code and an access digit, then the name; so
// "088b|057a|077c|050z" puts a and z (codes 05) into folders and b and c (07, 08) into files, each
// list keeping the input order.
TEST(ClipboardItems, KeepsFoldersAndFilesInOrderAndDropsOtherKinds) {
    struct Case {
        const char* items;
        Names folders;
        Names files;
    } cases[] = {
        {"", {}, {}},
        {"057Reports", {"Reports"}, {}},
        {"077notes.txt|088data.bin", {}, {"notes.txt", "data.bin"}},
        {"088b|057a|077c|050z", {"a", "z"}, {"b", "c"}},
        // Top-level folders (01 to 04) and the parent entry (06) are not listed.
        {"014C:|016Root|026Perm|036Anon|006Home|066..", {}, {}},
        // The name is everything after the access digit, bars split items.
        {"057a b|c", {"a b"}, {}},
        {"05|057|0571", {"", "", "1"}, {}},
        {"|057x|", {"x"}, {}},
        {"5|x|08", {}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        // An item of exactly two characters still takes its kind from them, with an empty name
        // ("05" gives folder "", "08" gives file ""); empty items and single characters give
        // nothing.
        const ClipboardItems items = clpvItems(c.items);
        EXPECT_EQ(items.folders, c.folders);
        EXPECT_EQ(items.files, c.files);
    }
}

// A blank or all-space parent gives "/" plus the name; otherwise "/" + parent + "/" + name, so an
// empty name leaves the trailing slash ("/a/").
TEST(ClipboardPage, SourceRowJoinsParentAndName) {
    struct Case {
        const char* parent;
        const char* name;
        const char* shown;
    } cases[] = {
        {"", "c", "/c"},
        {"   ", "c", "/c"},
        {"a/b", "c", "/a/b/c"},
        {"a", "", "/a/"},
    };
    for (const auto& c : cases) {
        const auto page = clpvPageLines({"", c.parent, c.name}, {"T", "H", "F", "G", "S"});
        const std::string want = std::string(">") + c.shown + "</TD>";
        bool found = false;
        // A line counts only when it ends with the shown path closing a cell and also carries
        // "12PX"; matching the whole ending stops "/c" from matching inside "/a/b/c".
        for (const auto& line : page) found |= line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0 && line.find("12PX") != std::string::npos;
        EXPECT_TRUE(found) << c.shown;
    }
}

} // namespace
