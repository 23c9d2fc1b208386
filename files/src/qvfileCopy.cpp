#include "qvfileCopy.h"

#include "platform/fs.h"
#include "qvtransfer/modQvTransferShare.h"

#include <exception>
#include <optional>

namespace fs = platform::fs;

namespace {

std::string join(std::string_view folder, std::string_view name) { return fs::joinPath(folder, name); }

} // namespace

int32_t cflFolderContentList(std::string_view folder, std::string_view pattern, CflFolderListing& out) {
    try {
        out.folders.clear();
        out.files.clear();
        std::vector<fs::EntryInfo> entries;
        std::string dir(folder);
        if (!dir.empty() && dir.back() == '\\') dir.pop_back();
        // System entries (symbolic links among them) are never listed.
        const platform::WinError e = fs::listFolder(dir, pattern, entries, false);
        for (auto& entry : entries) {
            if (entry.isDirectory()) {
                out.folders.push_back(std::move(entry));
            } else if (entry.isFile()) {
                out.files.push_back(std::move(entry.name));
            }
        }
        return e.ok() ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

bool cflCopyDestNameValidate(std::string_view folder, std::string_view candidate, bool& failed) {
    failed = false;
    try {
        fs::EntryInfo info;
        const platform::WinError e = fs::stat(join(folder, candidate), info);
        if (e.ok()) return false;  // a file, a folder or anything else: taken
        if (e.number == platform::kFileNotFound) return true;
        failed = true;
        return false;
    } catch (const std::exception&) {
        failed = true;
        return false;
    }
}

std::string cflCopyDestName(std::string_view targetFolder, std::string_view name) {
    try {
        const std::string n(name);
        for (long k = 0;; ++k) {
            const std::string candidate =
                k == 0 ? n : k == 1 ? "Copy of " + n : "Copy (" + std::to_string(k) + ") of " + n;
            bool failed = false;
            if (cflCopyDestNameValidate(targetFolder, candidate, failed)) return candidate;
            // A name that cannot be tested ends the search: nothing is copied
            // rather than risking a name that may be taken.
            if (failed) return "";
        }
    } catch (const std::exception&) {
        return "";
    }
}

int32_t cflCopyFile(std::string_view sourceFolder, std::string_view name, std::string_view targetFolder,
                    std::string_view targetName) {
    try {
        // Never replaces: a target that appeared meanwhile fails the copy.
        return fs::copyFile(join(sourceFolder, name), join(targetFolder, targetName)).ok() ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

int32_t cflCopyFileWithNameValidate(std::string_view sourceFolder, std::string_view name,
                                    std::string_view targetFolder, std::string_view) {
    try {
        const std::string target = cflCopyDestName(targetFolder, name);
        if (target.empty()) return 1;
        return cflCopyFile(sourceFolder, name, targetFolder, target);
    } catch (const std::exception&) {
        return 1;
    }
}

int32_t cflCopyFolder(std::string_view sourceFolder, std::string_view name, std::string_view targetFolder,
                      std::string_view targetName) {
    try {
        // The tree is copied folder by folder from a list of its own, depth
        // first, never by calls within calls: however deep the tree, the
        // stack stays as it is. A folder's listing is taken before its copy
        // is made; its sub-folders are copied in the listing's order, each
        // one tried in turn (one that fails does not keep its siblings from
        // being copied), then its files.
        //
        // Each source folder is held as it is first reached: the top from
        // the folder that holds it, each sub-folder from its held folder by
        // its name alone, never through a link, and only while it is the
        // entry its folder's listing saw. One whose name leads elsewhere
        // now (a link put in its place, another folder) is skipped, as
        // links in a listing are; what the tree's copy reads afterwards is
        // read in the folders held.
        const fs::NameIndexScope held(true);
        struct Step {
            std::string source, target;
            std::optional<fs::EntryInfo> listed;  // a sub-folder as its folder listed it
            std::vector<std::string> files;       // copied once every sub-folder is done
            bool done = false;                    // listed and made: its files are next
        };
        std::vector<Step> steps;
        steps.push_back({join(sourceFolder, name), join(targetFolder, targetName), std::nullopt, {}, false});
        int32_t result = 0;
        while (!steps.empty()) {
            Step& step = steps.back();
            if (step.done) {
                for (const auto& file : step.files) cflCopyFile(step.source, file, step.target, file);
                steps.pop_back();
                continue;
            }
            step.done = true;
            const bool top = steps.size() == 1;
            if (!fs::holdFolder(step.source, step.listed ? &*step.listed : nullptr)) {
                if (top) result = 1;
                steps.pop_back();
                continue;
            }
            // The installation's own folders stay where their protection
            // holds: a tree that holds them is copied without them.
            const bool refused = trsFolderRefused4Account(step.source);
            CflFolderListing listing;
            if (!refused) cflFolderContentList(join(step.source, ""), "*.*", listing);
            if (refused || !fs::createFolderCopy(step.target, step.source).ok()) {
                if (top) result = 1;
                steps.pop_back();
                continue;
            }
            step.files = std::move(listing.files);
            const std::string source = step.source, target = step.target;
            for (auto f = listing.folders.rbegin(); f != listing.folders.rend(); ++f)
                steps.push_back({join(source, f->name), join(target, f->name), std::move(*f), {}, false});
        }
        return result;
    } catch (const std::exception&) {
        return 1;
    }
}

int32_t cflCopyFolderWithNameValidate(std::string_view sourceFolder, std::string_view name,
                                      std::string_view targetFolder, std::string_view) {
    try {
        const std::string source = join(sourceFolder, name);
        // Into itself the folder gains a copy of what it held before (its
        // listing is taken before the copy is made); below itself the copy
        // would be listed and copied again, level by level: refused.
        if (trsPathAtOrBelow(targetFolder, source) && !trsPathAtOrBelow(source, targetFolder)) return 1;
        if (!fs::folderExists(source)) return 1;
        const std::string target = cflCopyDestName(targetFolder, name);
        if (target.empty()) return 1;
        return cflCopyFolder(sourceFolder, name, targetFolder, target);
    } catch (const std::exception&) {
        return 1;
    }
}
