#include "common/modCmnCfgPlan.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvDir.h"
#include "common/modQvIO.h"
#include "platform/file.h"
#include "platform/fs.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* kExt = "cfg";
constexpr const char* kPlanMagic = "QVPLAN1\r\n";
constexpr const char* kPlanEnd = "END\r\n";

// The folders a plan may name, under the installation directory.
constexpr const char* kPlanFolders[] = {
    "cfg\\user\\admin", "cfg\\user\\admin\\susp", "cfg\\user\\user", "cfg\\user\\user\\susp",
    "cfg\\user\\anony", "cfg\\root",              "cfg\\perm",
};

std::string withSlash(std::string_view dir) {
    std::string d(dir);
    if (d.empty() || d.back() != '\\') d += '\\';
    return d;
}

bool knownFolder(std::string_view folder) {
    for (const char* f : kPlanFolders)
        if (folder == f) return true;
    return false;
}

std::string accountFolder(int16_t acctType, bool suspended) {
    const char* base = acctType == 1 ? "cfg\\user\\admin" : acctType == 2 ? "cfg\\user\\user" : nullptr;
    if (!base) return "";
    return std::string(base) + (suspended ? "\\susp" : "");
}

std::string planText(const std::vector<const CfgPlan::Step*>& steps) {
    std::string text = kPlanMagic;
    for (const CfgPlan::Step* step : steps) {
        const CfgPlan::Step& s = *step;
        text += char(s.op);
        text += s.backup ? " 1 " : " 0 ";
        text += std::to_string(s.folder.size()) + " " + std::to_string(s.name.size()) + " " +
                std::to_string(s.text.size()) + "\r\n";
        text += s.folder + s.name + s.text + "\r\n";
    }
    return text + kPlanEnd;
}

// Reads a whole number and the blank or line end after it.
bool number(std::string_view text, size_t& at, size_t& out, std::string_view after) {
    size_t n = 0, digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 10) {
        n = n * 10 + size_t(text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || text.substr(at, after.size()) != after) return false;
    at += after.size();
    out = n;
    return true;
}

// The identities of a folder removal's text: the folder's own first, then
// the guarded ones, separated by blanks. False when the text holds none.
bool identities(std::string_view text, platform::fs::FolderId* own = nullptr,
                std::vector<platform::fs::FolderId>* guarded = nullptr) {
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const auto id = platform::fs::FolderId::parse(text.substr(at, end - at));
        if (!id) return false;
        if (first && own) *own = *id;
        if (!first && guarded) guarded->push_back(*id);
        first = false;
        at = end + 1;
    }
    return !first;
}

std::vector<platform::fs::FolderId> identitiesGuarded(std::string_view text) {
    std::vector<platform::fs::FolderId> guarded;
    identities(text, nullptr, &guarded);
    return guarded;
}

std::string identitiesText(const platform::fs::FolderId& own, const std::vector<platform::fs::FolderId>& guarded) {
    std::string text = own.text();
    for (const platform::fs::FolderId& g : guarded) text += " " + g.text();
    return text;
}

// The parts of a folder making's text: the identity of the folder the
// levels go into, then the levels below the first one, if any (each a
// plain name). False when the text is none.
bool makingParts(std::string_view text, platform::fs::FolderId* parent = nullptr,
                 std::vector<std::string>* deeper = nullptr) {
    const size_t blank = text.find(' ');
    const auto id = platform::fs::FolderId::parse(text.substr(0, blank));
    if (!id) return false;
    if (parent) *parent = *id;
    if (blank == std::string_view::npos) return true;
    size_t at = blank + 1;
    for (;;) {
        const size_t end = std::min(text.find('\\', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        if (!cmnCfgIsPlainName(part)) return false;
        if (deeper) deeper->emplace_back(part);
        if (end == text.size()) return true;
        at = end + 1;
    }
}

// Makes the levels of a folder making, only while its folder is the one of
// the identity recorded (a level there already is left as it is, whoever
// made it): the levels this call made, with their identities, are added to
// made. False when a level could not be made (logged).
bool makeLevels(const CfgPlan::Step& s, std::string_view caller,
                std::vector<std::pair<std::string, platform::fs::FolderId>>& made) {
    platform::fs::FolderId parent;
    std::vector<std::string> levels{s.name};
    makingParts(s.text, &parent, &levels);
    const auto place = platform::fs::placeOf(s.folder);
    if (!place || !place->id || !(*place->id == parent)) {
        logWrite(1, "Not made: the folder " + platform::fs::joinPath(s.folder, s.name) + " (" + s.folder +
                        " is no longer the folder checked)", std::string(caller), "WARN");
        return false;
    }
    std::string current = s.folder;
    for (const std::string& level : levels) {
        const std::string above = current.empty() || current.back() == '\\' ? current : current + "\\";
        const std::string path = above + level;
        current = path;
        if (dirFolderValidateExist(above, level)) continue;
        std::optional<platform::fs::FolderId> id;
        const platform::WinError e = platform::fs::createFolder(path, id);
        if (!e.ok()) {
            // Made by another meanwhile: the folder asked for is there.
            if (dirFolderValidateExist(above, level)) continue;
            logWrite(e.number, "Not made: the folder " + path + ". " + e.description, std::string(caller), "WARN");
            return false;
        }
        if (id) made.emplace_back(path, *id);
    }
    return true;
}

// Removes again the levels made (outermost first in made), innermost first,
// each only while it is the folder made and empty: whatever was put into
// one meanwhile keeps it and the levels above it.
void takeBackLevels(const std::vector<std::pair<std::string, platform::fs::FolderId>>& made,
                    std::string_view caller) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const platform::WinError e = platform::fs::removeEmptyFolderIf(it->first, it->second);
        if (!e.ok()) {
            logWrite(e.number, "Not removed: " + it->first, std::string(caller), "WARN");
            break;
        }
    }
}

// The steps of a plan file's text; false when it is not a whole plan.
bool parsePlan(std::string_view text, std::vector<CfgPlan::Step>& steps) {
    if (text.substr(0, 9) != kPlanMagic) return false;
    size_t at = 9;
    for (;;) {
        if (text.substr(at) == kPlanEnd) return true;
        if (at + 5 > text.size()) return false;
        CfgPlan::Step s;
        const char op = text[at];
        if (op != CfgPlan::kWrite && op != CfgPlan::kToBackup && op != CfgPlan::kErase &&
            op != CfgPlan::kRemoveFolder && op != CfgPlan::kMakeFolder)
            return false;
        s.op = CfgPlan::Op(op);
        if (text[at + 1] != ' ' || (text[at + 2] != '0' && text[at + 2] != '1') || text[at + 3] != ' ') return false;
        s.backup = text[at + 2] == '1';
        at += 4;
        size_t folderLen = 0, nameLen = 0, textLen = 0;
        if (!number(text, at, folderLen, " ") || !number(text, at, nameLen, " ") || !number(text, at, textLen, "\r\n"))
            return false;
        if (folderLen + nameLen + textLen + 2 > text.size() - at) return false;
        s.folder = std::string(text.substr(at, folderLen));
        s.name = std::string(text.substr(at + folderLen, nameLen));
        s.text = std::string(text.substr(at + folderLen + nameLen, textLen));
        at += folderLen + nameLen + textLen;
        if (text.substr(at, 2) != "\r\n") return false;
        at += 2;
        const bool outside = s.op == CfgPlan::kRemoveFolder || s.op == CfgPlan::kMakeFolder;
        if (outside ? (s.folder.empty() || !cmnCfgIsPlainName(s.name) ||
                       !(s.op == CfgPlan::kRemoveFolder ? identities(s.text) : makingParts(s.text)))
                    : (!knownFolder(s.folder) || !cmnCfgIsPlainName(s.name)))
            return false;
        steps.push_back(std::move(s));
    }
}

// True when the file holds exactly the text.
bool holds(const std::string& folder, const std::string& name, const std::string& text) {
    std::string now;
    return iocCfgReadFile(folder, name, kExt, now, 0) == 0 && now == text;
}

bool exists(const std::string& folder, const std::string& name) {
    return platform::fs::fileNameOnDisk(folder + "\\" + name + "." + kExt).has_value();
}

// Does one step of a plan found on disk; a step already done is done again
// as nothing.
bool complete(const std::string& installDir, const CfgPlan::Step& s) {
    const std::string folder = installDir + s.folder;
    switch (s.op) {
    case CfgPlan::kWrite:
        return holds(folder, s.name, s.text) || iocCfgWriteFileText(folder, s.name, kExt, s.text, s.backup) == 0;
    case CfgPlan::kToBackup: return !exists(folder, s.name) || iocCfgBackupFile(folder, s.name, kExt) == 0;
    case CfgPlan::kErase: return !exists(folder, s.name) || iocCfgDeleteFile(folder, s.name, kExt) == 0;
    case CfgPlan::kRemoveFolder: {
        // Only the folder that was checked, still there under its name: a
        // folder that took its place stays. What cannot be removed stays
        // too, and is logged: a folder left so must not hold every later
        // change back.
        platform::fs::FolderId own;
        std::vector<platform::fs::FolderId> guarded;
        identities(s.text, &own, &guarded);
        std::vector<platform::fs::TreeFailure> failures;
        const platform::fs::HeldRemoval r = platform::fs::removeFolderIf(s.folder, s.name, own, guarded, &failures);
        const std::string path = platform::fs::joinPath(s.folder, s.name);
        if (r == platform::fs::HeldRemoval::kRemoved)
            logWrite(1, "The removal of the folder " + path + " cut short was finished", "cmnCfgPlanComplete", "WARN");
        else if (r == platform::fs::HeldRemoval::kReplaced)
            logWrite(1, "The folder " + path + " cut short in its removal is no longer there; what is there stays",
                     "cmnCfgPlanComplete", "WARN");
        else
            for (const platform::fs::TreeFailure& f : failures)
                logWrite(f.error.number, "Not removed: " + f.path, "cmnCfgPlanComplete", "SERV");
        return true;
    }
    case CfgPlan::kMakeFolder: return true;  // made before the other steps (cmnCfgPlanComplete)
    }
    return false;
}

} // namespace

std::string cmnCfgPlanPath(std::string_view installDir) { return withSlash(installDir) + "cfg\\qvcfg.pln"; }

size_t CfgPlan::add(Step step) {
    // One file is changed once by a plan: a later step on it takes the
    // earlier one's place.
    const auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // A step added after the plan was prepared: it is prepared again; a
    // folder making needs nothing prepared.
    const bool making = step.op == kMakeFolder;
    if (prepared_ && !making) abandon();
    size_t at = steps_.size();
    for (size_t i = 0; i < steps_.size(); ++i)
        if (same(steps_[i].folder, step.folder) && same(steps_[i].name, step.name)) {
            at = i;
            break;
        }
    if (at < steps_.size()) {
        step.primary = step.primary || steps_[at].primary;
        steps_[at] = std::move(step);
    } else {
        steps_.push_back(std::move(step));
    }
    if (prepared_) {
        files_.resize(steps_.size(), 0);
        started_.resize(steps_.size(), false);
        started_[at] = steps_[at].valid;
        if (!steps_[at].valid) abandon();
    }
    return at;
}

namespace {

CfgPlan::Step writeStep(const CfgFileContent& record, std::string folder, std::string_view name, bool backup,
                        bool primary, bool withRows) {
    CfgPlan::Step s;
    s.op = CfgPlan::kWrite;
    s.backup = backup;
    s.primary = primary;
    s.folder = std::move(folder);
    s.name = std::string(name);
    static const CfgList kNoRows;
    s.valid = !s.folder.empty() && cmnCfgIsPlainName(name) &&
              iocCfgFileText(record.header, record.properties, withRows ? record.data : kNoRows, s.text) == 0;
    return s;
}

} // namespace

size_t CfgPlan::writeUser(int16_t acctType, std::string_view userId, bool backup, bool primary) {
    return add(writeStep(cfgUser, accountFolder(acctType, false), userId, backup, primary, true));
}

size_t CfgPlan::writePermission(std::string_view alias, bool backup, bool primary) {
    return add(writeStep(cfgPermission, "cfg\\perm", alias, backup, primary, true));
}

size_t CfgPlan::writeRoot(std::string_view alias, bool backup, bool primary) {
    return add(writeStep(cfgRoot, "cfg\\root", alias, backup, primary, true));
}

size_t CfgPlan::writeAnonymous(bool backup, bool primary) {
    cmnCfgAnonymousDefaultsSet();
    return add(writeStep(cfgAnonymous, "cfg\\user\\anony", "qvan", backup, primary, false));
}

size_t CfgPlan::deleteFile(std::string_view name, int32_t kind, bool primary) {
    Step s;
    s.op = kToBackup;
    s.primary = primary;
    s.folder = kind == kCfgKindRoot ? "cfg\\root" : kind == kCfgKindPermission ? "cfg\\perm" : "";
    s.name = std::string(name);
    s.valid = !s.folder.empty() && cmnCfgIsPlainName(name);
    return add(std::move(s));
}

size_t CfgPlan::deleteFile4User(std::string_view userId, int16_t acctType, bool primary) {
    Step s;
    s.op = kErase;
    s.primary = primary;
    s.folder = accountFolder(acctType, true);
    s.name = std::string(userId);
    s.valid = !s.folder.empty() && cmnCfgIsPlainName(userId);
    return add(std::move(s));
}

size_t CfgPlan::removeFolder(std::unique_ptr<platform::fs::HeldFolder> held, std::string_view winParent,
                             std::string_view name, const std::vector<platform::fs::FolderId>& guarded) {
    Step s;
    s.op = kRemoveFolder;
    s.primary = false;
    s.folder = std::string(winParent);
    s.name = std::string(name);
    s.valid = held && held->held() && !s.folder.empty() && cmnCfgIsPlainName(name);
    s.text = identitiesText(held ? held->id() : platform::fs::FolderId(), guarded);
    s.held = std::move(held);
    return add(std::move(s));
}

size_t CfgPlan::makeFolders(std::string_view winParent, const platform::fs::FolderId& parent,
                            const std::vector<std::string>& names) {
    Step s;
    s.op = kMakeFolder;
    s.primary = true;
    s.folder = std::string(winParent);
    s.name = names.empty() ? std::string() : names.front();
    s.text = parent.text();
    bool plain = !names.empty();
    for (size_t i = 0; i < names.size(); ++i) {
        plain = plain && cmnCfgIsPlainName(names[i]);
        if (i > 0) s.text += (i == 1 ? " " : "\\") + names[i];
    }
    s.valid = plain && !s.folder.empty();
    return add(std::move(s));
}

CfgPlan::~CfgPlan() { abandon(); }

void CfgPlan::abandon() noexcept {
    for (int& n : files_)
        if (n) {
            ioAbandonFile(n);
            n = 0;
        }
    files_.clear();
    started_.clear();
    prepared_ = false;
    for (Step& s : steps_) s.done = false;
}

int32_t CfgPlan::prepare(std::string_view caller) {
    abandon();
    const std::string installDir = withSlash(cmnInstallationDirectory());
    files_.assign(steps_.size(), 0);
    started_.assign(steps_.size(), false);
    try {
        // Everything that can fail before a file changes fails here: the new
        // texts are written beside their targets (a read-only target, a full
        // disk, a missing folder or a name too long shows now), the files to
        // remove are there and may be removed.
        for (size_t i = 0; i < steps_.size(); ++i) {
            Step& s = steps_[i];
            const std::string folder = installDir + s.folder;
            bool ok = s.valid;
            if (s.op == kRemoveFolder) {
                // Only while its name still leads to the folder checked.
                s.removal = platform::fs::HeldRemoval::kReplaced;
                ok = ok && s.held && s.held->stillNamed();
            } else if (s.op == kMakeFolder) {
                // Made once the plan is laid down.
            } else if (ok && s.op == kWrite) {
                files_[i] = iocCfgWriteFileBegin(folder, s.name, kExt, s.text);
                ok = files_[i] != 0;
            } else if (ok) {
                platform::fs::EntryInfo info;
                const platform::WinError e = platform::fs::stat(folder + "\\" + s.name + "." + kExt, info);
                ok = e.ok() && info.isFile() && !(s.op == kErase && (info.attributes & platform::fs::kReadOnly));
                if (!ok) logWrite(e.ok() ? 75 : e.number, e.ok() ? "Path/File access error" : e.description,
                                  std::string(caller), "WARN");
            }
            if (!ok && s.primary) {
                abandon();
                return 1;
            }
            started_[i] = ok;
        }
        prepared_ = true;
        return 0;
    } catch (const std::exception& e) {
        logWrite(51, e.what(), std::string(caller), "WARN");
        abandon();
        return 1;
    }
}

void CfgPlan::takeBack(std::string_view caller) noexcept {
    try {
        takeBackLevels(made_, caller);
        made_.clear();
        platform::fs::removeEntry(cmnCfgPlanPath(withSlash(cmnInstallationDirectory())));
    } catch (const std::exception& e) {
        logWrite(51, e.what(), std::string(caller), "WARN");
    }
    abandon();
}

int32_t CfgPlan::run(std::string_view caller, const std::function<bool(bool made)>& made) {
    if (!prepared_ && prepare(caller) != 0) return 1;
    const std::string installDir = withSlash(cmnInstallationDirectory());
    try {
        // The folders first: they are made before any file names them.
        std::vector<size_t> order;
        for (int making = 1; making >= 0; --making)
            for (size_t i = 0; i < steps_.size(); ++i)
                if (started_[i] && (steps_[i].op == kMakeFolder) == bool(making)) order.push_back(i);
        std::vector<const Step*> planned;
        for (size_t i : order) planned.push_back(&steps_[i]);
        const std::string planFile = cmnCfgPlanPath(installDir);
        if (!planned.empty()) {
            const size_t cut = planFile.rfind('\\');
            if (iocCfgWriteFileText(planFile.substr(0, cut), "qvcfg", "pln", planText(planned), 0) != 0) {
                logWrite(1, "Not saved: the plan of the change could not be laid down", std::string(caller), "WARN");
                abandon();
                return 1;
            }
        }
        made_.clear();
        bool folders = true;
        for (size_t i : order)
            if (steps_[i].op == kMakeFolder) {
                steps_[i].done = folders = folders && makeLevels(steps_[i], caller, made_);
            }
        if ((made && !made(folders)) || !folders) {
            takeBack(caller);
            return 2;
        }
        made_.clear();
        bool all = true;
        for (size_t i : order) {
            Step& s = steps_[i];
            if (s.op == kMakeFolder) continue;
            const std::string folder = installDir + s.folder;
            if (s.op == kWrite) {
                const int n = files_[i];
                files_[i] = 0;
                s.done = iocCfgWriteFileFinish(folder, s.name, kExt, n, s.backup) == 0;
            } else if (s.op == kToBackup) {
                s.done = iocCfgBackupFile(folder, s.name, kExt) == 0;
            } else if (s.op == kRemoveFolder) {
                std::vector<platform::fs::TreeFailure> failures;
                s.removal = s.held->remove(identitiesGuarded(s.text), &failures);
                for (const platform::fs::TreeFailure& f : failures)
                    logWrite(f.error.number, "Not removed: " + f.path, std::string(caller), "SERV");
                // Done either way: what stays is told by removal().
                s.done = true;
            } else {
                s.done = iocCfgDeleteFile(folder, s.name, kExt) == 0;
            }
            all = all && s.done;
        }
        prepared_ = false;
        // A step that failed now stays planned: the next holder of the lock
        // completes it.
        if (all && !planned.empty()) platform::fs::removeEntry(planFile);
        return 0;
    } catch (const std::exception& e) {
        logWrite(51, e.what(), std::string(caller), "WARN");
        // What was done stays done (the plan completes it); the files not
        // yet put in place are dropped.
        for (int& n : files_)
            if (n) {
                ioAbandonFile(n);
                n = 0;
            }
        prepared_ = false;
        return 1;
    }
}

int32_t cmnCfgPlanComplete(std::string_view installDir, std::string_view caller) {
    try {
        const std::string dir = withSlash(installDir);
        const std::string planFile = cmnCfgPlanPath(dir);
        const size_t cut = planFile.rfind('\\');
        // A writer killed while it laid down its plan left a copy and a
        // claim beside it, and no plan: they go here, whatever comes next.
        iocCfgSweepFolder(planFile.substr(0, cut));
        std::string text;
        const int32_t r = iocCfgReadFile(planFile.substr(0, cut), "qvcfg", "pln", text, 0);
        if (r == 53 || r == 76) return 0;
        if (r != 0) {
            logWrite(r, "The plan of an earlier change could not be read", std::string(caller), "SERV");
            return 1;
        }
        std::vector<CfgPlan::Step> steps;
        if (!parsePlan(text, steps)) {
            logWrite(1, "A damaged plan of an earlier change was removed", std::string(caller), "WARN");
            platform::fs::removeEntry(planFile);
            return 0;
        }
        // Its folders first, only where the folder checked still is: a change
        // whose folder cannot be made there lands nothing, as it would have
        // landed nothing had it not been cut short, and the levels made for
        // it go again.
        std::vector<std::pair<std::string, platform::fs::FolderId>> made;
        for (const CfgPlan::Step& s : steps) {
            if (s.op != CfgPlan::kMakeFolder || makeLevels(s, "cmnCfgPlanComplete", made)) continue;
            takeBackLevels(made, caller);
            platform::fs::removeEntry(planFile);
            logWrite(1, "An earlier change cut short was dropped: its folder could not be made", std::string(caller),
                     "WARN");
            return 0;
        }
        if (!made.empty())
            logWrite(1, "The folder " + made.back().first + " of a change cut short was made", "cmnCfgPlanComplete",
                     "WARN");
        bool all = true;
        for (const CfgPlan::Step& s : steps) {
            // What the writer that was cut short left in the folder (and in
            // its backup folder, for a step that keeps a backup) goes too.
            if (s.op != CfgPlan::kRemoveFolder && s.op != CfgPlan::kMakeFolder) {
                iocCfgSweepFolder(dir + s.folder);
                if (s.backup || s.op == CfgPlan::kToBackup) iocCfgSweepFolder(dir + s.folder + "\\backup");
            }
            if (complete(dir, s)) continue;
            all = false;
            logWrite(1, "A step of an earlier change could not be completed: " + s.folder + "\\" + s.name,
                     std::string(caller), "SERV");
        }
        if (!all) return 1;
        platform::fs::removeEntry(planFile);
        logWrite(1, "An earlier change cut short was completed", std::string(caller), "WARN");
        return 0;
    } catch (const std::exception& e) {
        logWrite(51, e.what(), std::string(caller), "WARN");
        return 1;
    }
}
