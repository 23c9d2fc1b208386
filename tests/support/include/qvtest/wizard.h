// Test fixture of the wizard and the desktop link: drives C: and D: mapped
// to temporary folders (emptied before each test), an installation package
// laid out under C:\qv (programs as small stand-ins unless the real ones
// are asked for), and the web server's folders C:\web\htdocs and
// C:\web\cgi-bin. Targets that use it link qvtestwizard.
#pragma once
#include "common/modCmnLog.h"
#include "common/modQvIOCfg.h"
#include "qvtest/install.h"
#include "wizard/wizard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wiztest {

namespace fs = std::filesystem;

// The drive table must be set before anything reads it: once per process.
struct Drives {
    qvtest::TempDir base{"qvwiz"};
    fs::path c = base.path("c"), d = base.path("d");
    Drives() {
        fs::create_directories(c);
        fs::create_directories(d);
        ::setenv("QUORVEL_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
        ::unsetenv("QUORVEL_ADMIN_PASSWORD");
    }
};
inline Drives& drives() {
    static Drives d;
    return d;
}

inline std::string slurp(const fs::path& p) { return qvtest::readFile(p); }
inline void spit(const fs::path& p, const std::string& text) { qvtest::writeFile(p, text); }
inline bool runnable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0; }

// Every file and folder under a folder, relative, sorted.
inline std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// A small file system of its own (tmpfs) mounted on a folder for one test,
// in the test's own mount namespace (qvtest::privateMounts()), unmounted
// when it goes. ok is false where mounting is not permitted.
struct Mount {
    fs::path at;
    bool ok = false;
    Mount(const fs::path& folder, const std::string& options, bool readOnly = false) : at(folder) {
        fs::create_directories(folder);
        ok = qvtest::privateMounts() &&
             ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~Mount() {
        if (ok) ::umount2(at.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
};

// Fills the file system that holds a folder until not one byte more fits.
inline void fillUp(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

// A records file's data rows as written.
struct CfgRead {
    CfgList header, properties, data;
};
inline CfgRead readCfg(const std::string& folder, const std::string& name, const std::string& ext) {
    CfgRead r;
    r.header.resize(11);
    r.properties.resize(1);
    std::string text;
    EXPECT_EQ(iocCfgReadFile(folder, name, ext, text, 0), 0) << folder << "\\" << name;
    iocCfgReadFileParseData(text, r.header, r.properties, r.data);
    if (!r.data.empty()) r.data.pop_back();  // the parser's extra row
    return r;
}

class WizardTest : public ::testing::Test {
protected:
    fs::path c, d;
    fs::path inst;      // C:\qv
    fs::path docroot;   // C:\web\htdocs
    fs::path scripts;   // C:\web\cgi-bin
    std::vector<std::string> messages;
    std::vector<std::string> steps;  // "title | step" each time they change

    static fs::path binDir() { return QV_BIN_DIR; }
    static fs::path stageDir() { return fs::path(QV_BIN_DIR).parent_path() / "package-cfg"; }

    void SetUp() override {
        c = drives().c;
        d = drives().d;
        for (const auto& root : {c, d})
            for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
        inst = c / "qv";
        docroot = c / "web" / "htdocs";
        scripts = c / "web" / "cgi-bin";
        fs::create_directories(docroot);
        fs::create_directories(scripts);
        installPackage(false);
        cmnlog::resetForTest();
        ::unsetenv("QUORVEL_ADMIN_PASSWORD");
    }

    // Lays out the package under C:\qv (over what is there, as an install
    // over an existing root does: the records file comes fresh, the
    // configuration files that are there stay, the main configuration's
    // fresh copy goes beside it as quorvel.new). Programs are stand-ins
    // unless realPrograms.
    void installPackage(bool realPrograms) {
        for (const auto& name : wizard::kProgramFiles) {
            const fs::path target = inst / "bin" / name;
            fs::create_directories(target.parent_path());
            if (realPrograms) {
                fs::copy_file(binDir() / name, target, fs::copy_options::overwrite_existing);
            } else {
                spit(target, "program " + name);
            }
            fs::permissions(target, fs::perms(0755));
        }
        for (const auto& name : wizard::kLibraryFiles) {
            fs::copy_file(binDir() / name, inst / "bin" / name, fs::copy_options::overwrite_existing);
            fs::permissions(inst / "bin" / name, fs::perms(0644));
        }
        for (const auto& name : wizard::kPageFiles) {
            spit(inst / "web-root" / "qv" / name, "qv page " + name);
            spit(inst / "web-root" / name, "root page " + name);
        }
        for (const auto& name : wizard::kImageFiles) spit(inst / "web-root" / "images" / "qvimg" / name, name);
        for (const char* dir : {"cfg/general/backup", "cfg/user/dadmin/backup", "cfg/user/anony/backup",
                                "cfg/original", "log", "hlp/eng"})
            fs::create_directories(inst / dir);
        for (const char* file : {"bin/qvi/qvi.cfg", "cfg/general/quorvel.cfg", "cfg/user/dadmin/qvadm.cfg",
                                 "cfg/user/anony/qvan.cfg"}) {
            fs::create_directories((inst / file).parent_path());
            const bool records = std::string_view(file) == "bin/qvi/qvi.cfg";
            if (records || !fs::exists(inst / file))
                fs::copy_file(stageDir() / file, inst / file, fs::copy_options::overwrite_existing);
        }
        fs::copy_file(stageDir() / "cfg/general/quorvel.cfg", inst / "cfg/general/quorvel.new",
                      fs::copy_options::overwrite_existing);
        spit(inst / "hlp" / "eng" / "qvhentryeng.html", "<P>entry help</P>");
    }

    wizard::Wizard::Hooks hooks() {
        wizard::Wizard::Hooks h;
        h.message = [this](const std::string& m) { messages.push_back(m); };
        return h;
    }

    // A wizard started in C:\qv\bin whose Finish texts are recorded.
    std::unique_ptr<wizard::Wizard> started() {
        auto w = std::make_unique<wizard::Wizard>("C:\\qv\\bin", hooks());
        wizard::Wizard* raw = w.get();
        steps.clear();
        // The Finish page's texts from the moment its action starts.
        auto running = std::make_shared<bool>(false);
        w->setHooks({[this](const std::string& m) { messages.push_back(m); },
                     [this, raw, running] {
                         if (raw->page() != wizard::kPageFinish) return;
                         if (!raw->form.finishEnabled) *running = true;
                         if (!*running) return;
                         const std::string now =
                             raw->form.lblFinishDescription + " | " + raw->form.lblFinishInstruction;
                         if (steps.empty() || steps.back() != now) steps.push_back(now);
                     }});
        w->start();
        return w;
    }

    // A started wizard taken from its first page to the folders page of
    // New, on the Apache road with the site under "/qv".
    static void toNewFolders(wizard::Wizard& w) {
        w.next();
        wizard::selectOption(w.form, wizard::ServerExistOption::Apache);
        w.next();
        wizard::selectUrlOption(w.form, false);
        w.next();
        EXPECT_EQ(w.page(), wizard::kPageApacheFolders);
    }

    // A wizard on the folders page of New (as toNewFolders).
    std::unique_ptr<wizard::Wizard> onNewFolders() {
        auto w = started();
        toNewFolders(*w);
        return w;
    }

    // A wizard that went from the action page through the button click to
    // the Finish page.
    std::unique_ptr<wizard::Wizard> runFromActionPage(void (wizard::Wizard::*click)()) {
        auto w = started();
        w->next();
        ((*w).*click)();
        EXPECT_EQ(w->page(), wizard::kPageWritingConfirm);
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageFinish);
        return w;
    }

    // A wizard on the folders page of a Modify of the recorded site (the
    // Apache road, as the record gives it).
    std::unique_ptr<wizard::Wizard> onModifyFolders() {
        auto w = started();
        w->next();
        w->clickModify();
        w->next();
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
        return w;
    }

    // Welcome to page 11 on the Apache road with the given folders.
    void runNewApache(wizard::Wizard& w, const std::string& home, const std::string& cgi, bool siteRoot = false) {
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageServerExist);
        wizard::selectOption(w.form, wizard::ServerExistOption::Apache);
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageAccessQorvel);
        wizard::selectUrlOption(w.form, siteRoot);
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageApacheFolders);
        w.form.txtFolderHomeApache = home;
        w.form.txtFolderScriptsApache = cgi;
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageIPAddressAndPort) << (messages.empty() ? "" : messages.back());
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageWritingConfirm);
        w.next();
        ASSERT_EQ(w.page(), wizard::kPageFinish);
    }

    std::string logText() {
        logFlush();
        std::string all;
        if (fs::exists(inst / "log"))
            for (const auto& e : fs::directory_iterator(inst / "log")) all += slurp(e.path());
        return all;
    }
};

} // namespace wiztest
