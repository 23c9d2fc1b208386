// Throw-away installations for the tests (and the folders of qvtest/tempdir.h).
//
// An installation lays out what the serve command lays out, below a root
// folder the drive table reaches:
//
//   qvinst/       installation directory (cfg\..., log, qvtmp, rsc; the empty
//                 list of earlier User Home Folders of a new site)
//   cgi-bin/qv/   the programs asked for, wtslob.dll, and the pointer file qvi\qvi.cfg
//   htdocs/       web document root (qv, images\qv\qvimg)
//   shares/       room for folders to publish
//
// Its configuration is written through the configuration store, and this
// process's installation directory, session key, log and request context
// point at it while it lives.
#pragma once

#include "qvtest/cgi.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;


// The folder that drive C: maps to in this test process, made on the first
// call and removed at exit. Tests that name paths on C: call it before
// anything reads the drive table (a namespace-scope constant of the test
// file does); called later it is still a folder the table reaches (through
// the default C: = "/"), and programs run by runCgi get the table this
// process uses.
const fs::path& ownDriveC();

// A test with a fresh folder of its own (named after the test), known both
// by its native path and by its Windows path through the drive table, and
// the log started afresh.
class TempDirTest : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> dir;
    fs::path native;  // the folder on disk
    std::string win;  // the same folder as a Windows path, no trailing "\"

    void SetUp() override;
    void TearDown() override { dir.reset(); }

    static std::string slurp(const fs::path& p) { return readFile(p); }
    static void spit(const fs::path& p, const std::string& text) { writeFile(p, text); }
};

// The built-in administrator (ut 0), administrators (1), users (2),
// anonymous (3).
enum class Kind { builtInAdministrator = 0, administrator = 1, user = 2, anonymous = 3 };

// The session fields of a page of a logged-on account, as a logon hands them
// over: pts, ui, ut, fcb, lf (not for anonymous), lng, uuc. tickAgoMs makes
// the stamps older.
Fields session(Kind kind, const std::string& userId, const std::string& fcb, long long tickAgoMs = 0);
// The same by the request's own values of ut and ui.
Fields session(const std::string& ut, const std::string& ui, const std::string& fcb, long long tickAgoMs = 0);

// The rights of a permission, each "1" or "" (or "0").
struct Rights {
    std::string download = "1", upload = "1", read = "1", write = "", execute = "", move = "";
};

class Installation {
public:
    struct Options {
        std::vector<std::string> programs{};  // from the build's bin folder into cgi-bin/qv
        bool language = true;               // qveng.dll into qvinst/rsc
        bool sitePages = false;             // the site's help and message pages into qvinst
        bool documentRootInPointer = true;  // the pointer file names the document root
        fs::path bin{};                     // where the programs come from ("" = the build's bin)
        fs::path parent{};                  // where the root goes ("" = below)
    };
    // A fresh installation in a folder of its own: below ownDriveC() when this
    // process has its own drive C:, else in the temporary folder.
    explicit Installation(Options options);
    // An installation in the given folder, emptied first and left in place.
    Installation(const fs::path& at, Options options);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const fs::path& root() const { return root_; }
    // The native path of a path below the root.
    fs::path path(std::string_view rel = "") const { return rel.empty() ? root_ : root_ / rel; }
    // Its Windows path, no trailing "\".
    std::string win(std::string_view rel = "") const;
    fs::path inst() const { return path("qvinst"); }
    fs::path scripts() const { return path(scriptsRel_); }
    std::string winInst() const { return win("qvinst") + "\\"; }   // ends with "\"
    std::string winDocs() const { return win("htdocs") + "\\"; }   // ends with "\"

    // Runs a program of the scripts folder.
    Response run(const std::string& program, const Request& request) const;

    // Points this process's installation directory, session key, log, request
    // context and configuration objects at the installation (the
    // constructor does it; again after another installation took over).
    void activate() const;

    // The pointer file beside the programs.
    void writePointer(bool withDocumentRoot = true) const;
    // Moves the programs' folder (programs, library, pointer file) to
    // another folder below the root.
    void moveScripts(const std::string& rel);

    // Configuration through the store's writers (each file with its backup
    // rules as the configuration program uses them).
    // Main: every logon right "1", English, no Unicode, then the changes; the
    // header's version when given.
    void writeMain(const std::map<int, std::string>& changes = {}, const std::string& version = "") const;
    // An administrator (type 1) or user (type 2) with the permissions' aliases.
    void writeAccount(int type, const std::string& id, bool home, const std::vector<std::string>& permissions = {},
                      const std::map<int, std::string>& changes = {}) const;
    void writeDefaultAdmin(const std::string& passwordEntry = "00unused") const;
    void writeRoot(const std::string& alias, const std::string& winPath) const;
    void writePermission(const std::string& alias, const std::string& rootAlias, const std::string& sub,
                         const Rights& rights, const std::vector<std::string>& accounts = {}) const;
    // Anonymous access: up to three folders of root alias, sub-folder and Read.
    void writeAnonymous(const std::vector<std::array<std::string, 3>>& folders) const;
    // Any configuration file: <installation>\<folder>\<name>.cfg.
    void writeCfg(const std::string& folder, const std::string& name, int kind, const std::vector<std::string>& props,
                  const std::vector<std::string>& rows = {}) const;

    // Everything the programs logged so far.
    std::string logText() const;

private:
    void layOut(const Options& options);
    fs::path root_;
    bool ownsRoot_ = true;
    std::string scriptsRel_ = "cgi-bin/qv";
};

} // namespace qvtest
