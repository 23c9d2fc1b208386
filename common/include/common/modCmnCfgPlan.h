// Changes of several configuration files that land whole: a save that
// writes an account and the permissions that list it, or a permission and
// its root, first lays down its plan (every file it will write, with the
// new text, and every file it will remove) in a file of its own, cfg\qvcfg.pln
// under the installation directory, replaced atomically; then does the
// work; then removes the plan. A save cut short (a killed process, a full
// disk) leaves its plan behind, and whoever takes the configuration lock
// next completes it before anything else (cmnCfgLock does), so the records
// never stay out of step.
//
// Used under the configuration lock only:
//   CfgPlan plan;
//   plan.writeUser(2, "bob", false, true);                    // from cfgUser, now
//   const size_t docs = plan.writePermission("docs", true, false);  // from cfgPermission, now
//   if (plan.run("caller") != 0) ... nothing was changed
//   plan.failed(docs) ... that step could not be done
//
// A save that makes a folder (a home folder, a root's, a permission's) names
// it in the plan: the plan lays down the folder's place (the folder it goes
// into, by its identity, and the levels to make), then makes it, and only
// then puts its files in place. A save cut short before its plan was laid
// down made no folder; one cut short after it is completed by the next
// holder of the lock, the folder with the files, so the records and the
// folder they name are there together or not at all. A plan that is not run
// drops what it prepared.
//
// A plan may also remove a folder outside the configuration (the home
// folder of a deleted account): the folder held open since it was checked,
// recorded by its place and identity, so that a removal cut short is
// finished by the next holder of the lock, and only while that place still
// holds the very folder that was checked. The plan takes the held folder
// over from whoever checked it, so it stays open as long as the plan needs
// it.
#pragma once

#include "common/modQvIOCfg.h"
#include "platform/treewalk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CfgPlan {
public:
    CfgPlan() = default;
    CfgPlan(const CfgPlan&) = delete;
    CfgPlan& operator=(const CfgPlan&) = delete;
    ~CfgPlan();

    // Each step takes the record as it is at the call (the text is made
    // then) and is done in the order given. A primary step that cannot be
    // done stops the whole plan before anything is changed; any other step
    // that cannot be done is left out, and failed() names it. A record that
    // cannot be turned into a file's text fails its step at once.
    //
    // Each returns the handle of its step, for failed() and removal(): a
    // step on a file the plan changes already takes the earlier step's
    // place, and its handle is that one's.
    size_t writeUser(int16_t acctType, std::string_view userId, bool backup, bool primary);  // cfgUser
    size_t writePermission(std::string_view alias, bool backup, bool primary);                // cfgPermission
    size_t writeRoot(std::string_view alias, bool backup, bool primary);                      // cfgRoot
    size_t writeAnonymous(bool backup, bool primary);                                         // cfgAnonymous
    // A root (1006) or permission (1007) file moved into its backup, as
    // cmnCfgDeleteFile does.
    size_t deleteFile(std::string_view name, int32_t kind, bool primary);
    // A suspended account's file deleted outright, as cmnCfgDeleteFile4User
    // does (refused while it is read-only).
    size_t deleteFile4User(std::string_view userId, int16_t acctType, bool primary);
    // The held folder removed with everything in it (never primary); the
    // folders of the guarded identities met inside stay. The plan keeps
    // held until it is gone. Its outcome: removal() of the handle.
    size_t removeFolder(std::unique_ptr<platform::fs::HeldFolder> held, std::string_view winParent,
                        std::string_view name, const std::vector<platform::fs::FolderId>& guarded);
    // The missing levels (names, outermost first) made in the folder
    // winParent, only while it is the folder of the identity given; made
    // once the plan is laid down and before any of its files changes. It is
    // primary: a folder that cannot be made leaves everything as it was
    // (run() gives 2). May be added after prepare().
    size_t makeFolders(std::string_view winParent, const platform::fs::FolderId& parent,
                       const std::vector<std::string>& names);

    // Everything that can fail before a file changes, done now: the new
    // texts are written beside their targets, the files to remove are
    // looked at. 0: every primary step can be done; 1: one cannot, and
    // nothing is kept of what was prepared. Nothing changes either way.
    int32_t prepare(std::string_view caller);
    // Drops what prepare made; nothing changes.
    void abandon() noexcept;

    // Does the plan (preparing it first unless that was done). 0: every
    // step that could be started was done (see failed()); 1: nothing was
    // changed (a primary step could not be done, or the plan could not be
    // laid down); 2: nothing was changed, the folders of makeFolders could
    // not be made or made refused them. made, when given, is called once
    // the folders are made (true) or could not be (false), before any file
    // changes: false keeps nothing of the plan, the levels it made
    // included. Failures are logged under caller.
    int32_t run(std::string_view caller, const std::function<bool(bool made)>& made = {});

    size_t size() const { return steps_.size(); }
    // True when the step of handle i was not done.
    bool failed(size_t i) const { return i < steps_.size() && !steps_[i].done; }
    // How the folder removal of handle i ended (kReplaced when it was not
    // started: the folder's name no longer led to the folder checked).
    platform::fs::HeldRemoval removal(size_t i) const {
        return i < steps_.size() ? steps_[i].removal : platform::fs::HeldRemoval::kReplaced;
    }

    // The kinds of step, as the plan file names them.
    enum Op : char { kWrite = 'W', kToBackup = 'B', kErase = 'D', kRemoveFolder = 'R', kMakeFolder = 'M' };
    struct Step {
        Op op = kWrite;
        bool backup = false;
        bool primary = false;
        std::string folder;  // under the installation directory ("cfg\perm"); kRemoveFolder, kMakeFolder: a Windows path
        std::string name;    // without ".cfg"; kRemoveFolder: the folder's name in it; kMakeFolder: the outermost level
        // kWrite: the file's whole new text; kRemoveFolder: the identities;
        // kMakeFolder: the identity of folder, then a blank and the deeper
        // levels ("a\b") when there are any.
        std::string text;
        std::unique_ptr<platform::fs::HeldFolder> held;  // kRemoveFolder, while the request runs
        platform::fs::HeldRemoval removal = platform::fs::HeldRemoval::kReplaced;
        bool valid = true;   // the step's record and name could be used
        bool done = false;
    };

private:
    // The handle of the step added (or of the one it took the place of).
    size_t add(Step step);
    std::vector<Step> steps_;
    // Per step, once prepared: the begun file of a write (0 none), and
    // whether the step can be done.
    std::vector<int> files_;
    std::vector<bool> started_;
    bool prepared_ = false;
    // The levels run() made, outermost first, with their identities: what
    // goes again when the plan is given up after them.
    std::vector<std::pair<std::string, platform::fs::FolderId>> made_;
    // Takes back a plan laid down whose files are not changed yet: the
    // levels it made (each only while it is the one made and empty), the
    // plan file, what was prepared.
    void takeBack(std::string_view caller) noexcept;
};

// The plan file of an installation directory (with or without its trailing
// "\").
std::string cmnCfgPlanPath(std::string_view installDir);

// Completes the plan a save left behind, if there is one: each step that is
// not done yet is done (a file that already holds its new text is left as
// it is). 0: there was none, or it is complete and removed; 1: a step could
// not be done (logged under caller): the plan stays for the next try. A plan
// file that cannot be read as a plan is logged and removed. Called with the
// configuration lock held.
int32_t cmnCfgPlanComplete(std::string_view installDir, std::string_view caller);
