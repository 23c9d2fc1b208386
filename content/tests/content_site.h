// The content programs run as CGI processes against a throw-away
// installation of the test support, with the site's help and message pages
// (and no language library: the built-in texts).
#pragma once

#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cgitest {

namespace fs = std::filesystem;
using qvtest::Response;
using qvtest::readFile;
using qvtest::writeFile;

inline const fs::path kBin = QV_BIN_DIR;
inline const fs::path kSite = fs::path(QV_SOURCE_DIR) / "site";

// Body lines as the pages print them (CR LF in text mode).
inline std::vector<std::string> lines(const std::string& body) {
    Response r;
    r.raw = "\n\n" + body;
    qvtest::parseOutput(r);
    return r.lines;
}

class ContentCgi : public ::testing::Test {
protected:
    std::unique_ptr<qvtest::Installation> site;
    fs::path inst;        // the installation directory
    fs::path scripts;     // the programs' folder
    std::string winInst;  // its Windows path, ending in "\"

    void SetUp() override {
        site = std::make_unique<qvtest::Installation>(qvtest::Installation::Options{
            .programs = {"qvclpbd.exe", "qvimg.exe", "qvhlp.exe", "qvwlcm.exe"}, .language = false, .sitePages = true});
        inst = site->inst();
        scripts = site->scripts();
        winInst = site->winInst();
    }
    void TearDown() override { site.reset(); }

    // As the set-up lets the web server's user in: others may read what the
    // owner may read in the site, and pass through its folders, whatever the
    // mask the test runs under (a file the test closed stays closed).
    void openToOthers() const {
        const auto add = [](const fs::path& p) {
            std::error_code ec;
            const fs::perms mode = fs::symlink_status(p, ec).permissions();
            if (ec || fs::is_symlink(fs::symlink_status(p, ec))) return;
            fs::perms more = fs::perms::none;
            if ((mode & fs::perms::owner_read) != fs::perms::none) more |= fs::perms::others_read;
            if ((mode & fs::perms::owner_exec) != fs::perms::none) more |= fs::perms::others_exec;
            fs::permissions(p, more, fs::perm_options::add, ec);
        };
        for (const auto& e : fs::recursive_directory_iterator(site->root())) add(e.path());
        add(site->root());
        // The tests' own drive the site may lie on.
        if (site->root().parent_path().filename().string().rfind("qvdrive", 0) == 0) add(site->root().parent_path());
    }

    // Runs a program of the scripts folder as the web server would. With
    // asOtherUser (when the tests run as root) the program runs as "nobody",
    // so that file modes bind it.
    Response run(const std::string& program, const std::string& method, const std::string& query,
                 bool asOtherUser = false) {
        qvtest::Request request = qvtest::Request::method(method, query);
        request.set("SCRIPT_NAME", "/cgi-bin/qv/" + program).set("CONTENT_LENGTH", "0");
        request.asOtherUser = asOtherUser;
        if (asOtherUser) openToOthers();
        const Response r = site->run(program, request);
        EXPECT_GE(r.exitStatus, 0) << program << " did not exit normally";
        return r;
    }
};

} // namespace cgitest
