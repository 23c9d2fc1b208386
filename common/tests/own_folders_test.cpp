// The installation's own folders: where a path stands to them for access
// (at or in, at or around), for publishing (also the document root, both
// ways) and for a listing (text first, real location when the shown folder
// holds one of them).
#include "qvtest/install.h"

#include "common/modCmnInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

class OwnFolders : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* f : {"qvinst/cfg/root", "qvinstx", "www/qv/hlp", "www/qvx", "www/images/qv/qvimg",
                              "www/other", "data/plain"})
            fs::create_directories(native / f);
        // Links from outside into an own folder and onto the document root.
        fs::create_directory_symlink(native / "qvinst/cfg", native / "data/lnk");
        fs::create_directory_symlink(native / "www", native / "data/docs");
        cmninstall::setForTest(win + "\\qvinst\\", win + "\\www\\");
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }
};

TEST_F(OwnFolders, AtInAroundForAccessAndPublishing) {
    const struct {
        const char* rel;  // below the test's folder; "" for the folder itself
        bool atOrIn, atOrAround, publishing;
    } cases[] = {
        {"qvinst", true, true, true},                   // exactly the installation directory
        {"qvinst\\cfg\\root", true, false, true},       // inside it
        {"qvinst\\not\\yet", true, false, true},        // inside it, not made yet
        {"", false, true, true},                        // a parent of it
        {"qvinstx", false, false, false},               // a sibling with a common prefix
        {"qvinst2\\cfg", false, false, false},          // below such a sibling
        {"QVINST", true, true, true},                   // letter case does not count
        {"QvInst\\CFG", true, false, true},
        {"qvinst.", true, true, true},                  // trailing dots and blanks do not count
        {"qvinst ", true, true, true},
        {"qvinst. .\\cfg", true, false, true},
        {"data\\lnk", true, false, true},               // a link into the installation
        {"data\\lnk\\root", true, false, true},
        {"data\\lnk\\..\\..\\data", false, false, false},  // ".." taken as written, before links
        {"www\\qv", true, true, true},                  // the pages folder
        {"www\\qv\\hlp", true, false, true},
        {"www\\qvx", false, false, true},               // in the document root only
        {"www\\images", false, true, true},             // holds the images folder
        {"www\\images\\qv\\qvimg", true, false, true},
        {"www", false, true, true},                     // the document root itself
        {"www\\other", false, false, true},
        {"data\\docs\\other", false, false, true},      // the document root through a link
        {"data\\docs", false, true, true},
        {"data", false, false, false},
        {"data\\plain", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string path = *c.rel ? win + "\\" + c.rel : win;
        EXPECT_EQ(cmnOwnFolderAtOrIn(path), c.atOrIn) << c.rel;
        EXPECT_EQ(cmnOwnFolderAtOrAround(path), c.atOrAround) << c.rel;
        EXPECT_EQ(cmnOwnFolderTouchedByPublishing(path), c.publishing) << c.rel;
    }
    // A path on no drive of the table names none of them.
    for (const char* other : {"\\\\server\\share", "qvinst", "Q:\\qvinst", ""}) {
        EXPECT_FALSE(cmnOwnFolderAtOrIn(other)) << other;
        EXPECT_FALSE(cmnOwnFolderAtOrAround(other)) << other;
        EXPECT_FALSE(cmnOwnFolderTouchedByPublishing(other)) << other;
    }
}

TEST_F(OwnFolders, FollowTheInstallationInForce) {
    const std::string moved = win + "\\data\\plain";
    EXPECT_FALSE(cmnOwnFolderAtOrIn(moved));
    cmninstall::setForTest(moved + "\\", win + "\\www\\");
    EXPECT_TRUE(cmnOwnFolderAtOrIn(moved));
    EXPECT_FALSE(cmnOwnFolderAtOrIn(win + "\\qvinst"));
    // Without a document root only the installation directory and the
    // programs' folder are left.
    cmninstall::setForTest(win + "\\qvinst\\", "");
    EXPECT_FALSE(cmnOwnFolderAtOrIn(win + "\\www\\qv"));
    EXPECT_FALSE(cmnOwnFolderTouchedByPublishing(win + "\\www"));
    EXPECT_TRUE(cmnOwnFolderTouchedByPublishing(win + "\\qvinst\\cfg"));
}

TEST_F(OwnFolders, ListingComparesTextFirstAndRealLocationWhereTheShownFolderHoldsOne) {
    const struct {
        const char *shown, *sub;
        bool hidden;
    } cases[] = {
        {"", "qvinst", true},
        {"", "qvinst2", true},     // the text holds the installation directory's
        {"", "qvinstx", true},
        {"", "QVINST", true},      // not by text, by real location: the shown folder holds it
        {"", "data", false},
        {"", "www", true},         // the programs' folder is not named "qv": the whole document root
        {"www", "images", true},
        {"www", "other", true},
        {"data", "lnk", false},    // the shown folder holds none: no real location is asked
        {"data", "plain", false},
        {"data", "QVINST", false},
    };
    for (const auto& c : cases) {
        const std::string shown = *c.shown ? win + "\\" + c.shown : win;
        const CmnOwnFolderListing own(shown, false);
        EXPECT_TRUE(own.mayHide());
        EXPECT_EQ(own.hides(shown + "\\" + c.sub), c.hidden) << c.shown << " " << c.sub;
        // An account that reaches the installation has nothing left out.
        const CmnOwnFolderListing reaching(shown, true);
        EXPECT_FALSE(reaching.mayHide());
        EXPECT_FALSE(reaching.hides(shown + "\\" + c.sub)) << c.shown << " " << c.sub;
    }
}

TEST_F(OwnFolders, ListingFailsWithoutADocumentRoot) {
    for (const char* docs : {"", "www"}) {
        cmninstall::setForTest(win + "\\qvinst\\", docs);
        EXPECT_THROW(CmnOwnFolderListing(win, false), std::runtime_error) << docs;
        EXPECT_THROW(CmnOwnFolderListing(win, true), std::runtime_error) << docs;
    }
}

} // namespace
