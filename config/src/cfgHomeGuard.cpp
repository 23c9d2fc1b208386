#include "config/cfgHomeGuard.h"

#include "config/cfgProc.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgHomes.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/fs.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The account folders under the installation directory.
constexpr const char* kAccountFolders[] = {"cfg\\user\\admin", "cfg\\user\\admin\\susp", "cfg\\user\\user",
                                           "cfg\\user\\user\\susp"};

// A folder the home folder may not take along.
struct Guarded {
    std::string path;  // Windows path
    HomeGuarded kind;
    std::string name;
    // Another account's home folder (of this or an earlier User Home
    // Folder): the home folder may not lie in it either.
    bool home() const { return kind == HomeGuarded::kHome || kind == HomeGuarded::kEarlierHome; }
};

// The key under which Windows finds an entry of this name: trailing dots
// and blanks dropped, any letter case.
std::string entryKey(std::string_view ansiName) {
    return platform::nameFoldKey(platform::ansiToUtf8(platform::fs::storedName(ansiName)));
}

// The folders above a Windows path (its drive's root left out, the folder
// itself too), outermost first.
std::vector<std::pair<std::string, std::string>> foldersAbove(std::string_view path) {
    std::vector<std::pair<std::string, std::string>> out;  // path, name
    if (path.size() < 2 || path[1] != ':') return out;
    std::string at(path.substr(0, 2));
    std::string_view rest = path.substr(2);
    while (!rest.empty()) {
        const size_t cut = std::min(rest.find('\\'), rest.size());
        const std::string_view part = rest.substr(0, cut);
        rest.remove_prefix(std::min(cut + 1, rest.size()));
        if (part.empty()) continue;
        at += "\\" + std::string(part);
        out.emplace_back(at, part);
    }
    if (!out.empty()) out.pop_back();
    return out;
}

HomeFinding unchecked(HomeGuarded kind, std::string name = "") {
    return {HomeFound::kUnchecked, kind, std::move(name), "", ""};
}

// The names (without ".cfg") of the configuration files of a folder under
// the installation directory, sorted; none when the folder is missing;
// nullopt when it cannot be listed.
std::optional<std::vector<std::string>> cfgNamesIn(std::string_view folder, const char* caller) {
    std::vector<platform::fs::EntryInfo> entries;
    const platform::WinError e =
        platform::fs::listFolder(cmnInstallationDirectory() + std::string(folder), "*.cfg", entries, false);
    if (e.number == platform::kPathNotFound) return std::vector<std::string>();
    if (!e.ok()) {
        logWrite(e.number, e.description, caller, "WARN");
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const platform::fs::EntryInfo& entry : entries) {
        const std::string stem = entry.name.substr(0, entry.name.rfind('.'));
        if (entry.isFile() && cfgpIsPlainAlias(stem)) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The published folders: every root's folder, every permission's and every
// anonymous folder's below its root. A file that cannot be read adds what
// it leaves unchecked.
void publishedFolders(std::vector<Guarded>& out, std::vector<HomeFinding>& unknown, const char* caller) {
    std::vector<std::pair<std::string, std::string>> roots;  // alias, folder
    // A root is found by its file, as the file manager finds it: in any
    // letter case, also beyond ASCII.
    const auto rootFolder = [&](std::string_view alias) -> std::optional<std::string> {
        const std::string key = platform::nameFoldKey(platform::ansiToUtf8(alias));
        for (const auto& [a, folder] : roots)
            if (platform::nameFoldKey(platform::ansiToUtf8(a)) == key) return folder;
        return std::nullopt;
    };
    if (const auto names = cfgNamesIn("cfg\\root", caller)) {
        for (const std::string& alias : *names) {
            CfgFileContent root(kCfgKindRoot);
            if (cmnCfgReadFileRoot(alias, root) != 0) {
                unknown.push_back(unchecked(HomeGuarded::kRoot, alias));
                continue;
            }
            const std::string folder(cmnTrimBlanks(root.property(kCfgRootPathName)));
            if (folder.empty()) continue;
            roots.emplace_back(alias, folder);
            out.push_back({folder, HomeGuarded::kRoot, alias});
        }
    } else {
        unknown.push_back(unchecked(HomeGuarded::kRoot));
    }
    if (const auto names = cfgNamesIn("cfg\\perm", caller)) {
        for (const std::string& alias : *names) {
            CfgFileContent permission(kCfgKindPermission);
            if (cmnCfgReadFilePermission(alias, permission) != 0) {
                unknown.push_back(unchecked(HomeGuarded::kPermission, alias));
                continue;
            }
            // A permission of a root that is gone reaches nothing.
            const auto root = rootFolder(permission.property(kCfgPermRootAlias));
            if (!root) continue;
            out.push_back({cfgpPathJoin(*root, permission.property(kCfgPermPathName)), HomeGuarded::kPermission,
                           alias});
        }
    } else {
        unknown.push_back(unchecked(HomeGuarded::kPermission));
    }
    // No file: no anonymous folders.
    if (platform::fs::entryExists(cmnInstallationDirectory() + "cfg\\user\\anony\\qvan.cfg")) {
        CfgFileContent anonymous(kCfgKindAnonymous);
        if (cmnCfgReadFileAnonymous(anonymous) != 0) {
            unknown.push_back(unchecked(HomeGuarded::kAnonymous));
        } else {
            for (int n = 1; n <= 3; ++n) {
                const auto root = rootFolder(anonymous.property(cfgAnonymousIndex(n, kCfgAnonRoot)));
                if (!root) continue;
                out.push_back({cfgpPathJoin(*root, anonymous.property(cfgAnonymousIndex(n, kCfgAnonFolder))),
                               HomeGuarded::kAnonymous, std::to_string(n)});
            }
        }
    }
}

// The order the findings below the folder are named in: by where they
// lie, folders before links, the folder itself mounted last.
bool walkedBefore(const HomeFinding& a, const HomeFinding& b) {
    const auto rank = [](const HomeFinding& f) {
        if (f.found == HomeFound::kMounted && f.entry.empty()) return 2;
        return f.found == HomeFound::kLinkTo || f.found == HomeFound::kLinkToHolder ? 1 : 0;
    };
    return std::tuple(rank(a), a.entry, a.name) < std::tuple(rank(b), b.entry, b.name);
}

} // namespace

HomeCheck cfgHomeCheck(const std::string& base, const std::string& folder, int16_t ownType,
                       const std::string& ownName, const char* caller) {
    HomeCheck check;
    std::vector<HomeFinding> unknown;
    // Many names are looked up in the same folders (every account's below
    // the User Home Folder): each is read once.
    const platform::fs::NameIndexScope names;
    const auto home = platform::fs::placeOf(folder);
    // A link that leads to itself, or a part that cannot be read.
    if (!home) {
        check.findings = {{HomeFound::kUnresolved, HomeGuarded::kHome, "", "", ""}};
        return check;
    }
    // A link or no folder is never removed.
    auto held = std::make_unique<platform::fs::HeldFolder>();
    check.heldError = platform::fs::HeldFolder::open(folder, *held);
    if (held->held()) check.held = std::move(held);

    std::vector<std::string> bases{base};
    const CfgHomeFoldersKnown earlier = cmnCfgHomeFoldersKnown();
    const auto basePlace = platform::fs::placeOf(base);
    for (const std::string& e : earlier.folders) {
        const auto place = platform::fs::placeOf(e);
        if (place && basePlace && platform::fs::samePlace(*place, *basePlace)) continue;
        bases.push_back(e);
    }
    std::vector<Guarded> guarded;
    bool accountsKnown = true;
    std::vector<std::string> ids;
    for (const char* accounts : kAccountFolders) {
        const auto list = cfgNamesIn(accounts, caller);
        if (!list) {
            accountsKnown = false;
            continue;
        }
        const bool own = std::string_view(accounts) == (ownType == 1 ? kAccountFolders[1] : kAccountFolders[3]);
        for (const std::string& id : *list)
            if (!(own && id == ownName)) ids.push_back(id);
    }
    // Where the earlier User Home Folders are not all known, a folder named
    // by another account's id may be its home folder of one of them.
    std::map<std::string, std::string> namedBy;  // entry key, id
    if (!earlier.complete)
        for (const std::string& id : ids) namedBy.emplace(entryKey(id), id);
    for (size_t b = 0; b < bases.size(); ++b)
        for (const std::string& id : ids)
            guarded.push_back({cfgpPathJoin(bases[b], id), b == 0 ? HomeGuarded::kHome : HomeGuarded::kEarlierHome, id});
    if (!accountsKnown) unknown.push_back(unchecked(HomeGuarded::kHome));
    publishedFolders(guarded, unknown, caller);
    guarded.push_back({base, HomeGuarded::kUserHomeFolder, ""});
    const std::string upload(cmnTrimBlanks(cfgMain.property(kCfgMainUploadTempFolder)));
    if (!upload.empty()) guarded.push_back({upload, HomeGuarded::kUploadFolder, ""});
    for (const std::string& own : cmnOwnFolders()) guarded.push_back({own, HomeGuarded::kInstallation, ""});

    // How each guarded folder meets the home folder.
    std::vector<std::optional<HomeFound>> met(guarded.size());
    const std::vector<platform::fs::FolderId> above =
        check.held ? check.held->above() : std::vector<platform::fs::FolderId>();
    const auto isAbove = [&](const platform::fs::FolderId& id) {
        return std::find(above.begin(), above.end(), id) != above.end();
    };
    std::vector<std::optional<platform::fs::RealLocation>> places;
    // The guarded folders of each identity (device and inode).
    std::map<std::pair<uint64_t, uint64_t>, std::vector<size_t>> byId;
    for (size_t i = 0; i < guarded.size(); ++i) {
        auto place = platform::fs::placeOf(guarded[i].path);
        // Another account's home folder counts only where it is: every id
        // below an earlier User Home Folder inside this one is no folder.
        if (place && guarded[i].home() && !place->id) place.reset();
        places.push_back(place ? std::optional(place->listed) : std::nullopt);
        if (!place) continue;
        if (place->id) {
            check.guarded.push_back(*place->id);
            byId[{place->id->dev, place->id->ino}].push_back(i);
        }
        if (platform::fs::samePlace(*place, *home))
            met[i] = HomeFound::kIs;
        else if (platform::fs::atOrBelow(place->listed, home->listed))
            met[i] = HomeFound::kHolds;
        else if (guarded[i].home() &&
                 (platform::fs::atOrBelow(home->listed, place->listed) || (place->id && isAbove(*place->id))))
            met[i] = HomeFound::kLiesIn;
    }
    static const std::vector<size_t> kNone;
    const auto guardedOf = [&](const std::optional<platform::fs::FolderId>& id) -> const std::vector<size_t>& {
        if (!id) return kNone;
        const auto hit = byId.find({id->dev, id->ino});
        return hit == byId.end() ? kNone : hit->second;
    };
    // True when one of the guarded folders is another account's home folder
    // found already.
    const auto knownHome = [&](const std::vector<size_t>& of) {
        return std::any_of(of.begin(), of.end(), [&](size_t g) { return guarded[g].home() && met[g]; });
    };
    // Looked up once per link.
    const platform::fs::RealLocationSet placeSet(places);

    // Above the folder, where it lies: a folder named by another account.
    std::vector<HomeFinding> namedAbove;
    if (!namedBy.empty()) {
        const auto listed = platform::toWindowsPath(home->listed.path);
        for (const auto& [path, name] : foldersAbove(listed ? *listed : folder)) {
            const auto account = namedBy.find(entryKey(name));
            if (account == namedBy.end()) continue;
            const auto place = platform::fs::placeOf(path);
            if (place && knownHome(guardedOf(place->id))) continue;
            namedAbove.push_back({HomeFound::kNamedAbove, HomeGuarded::kHome, account->second, "", path});
        }
    }

    // Below the folder checked: every entry, as the delete meets it.
    std::vector<HomeFinding> walked;
    if (check.held) {
        std::vector<bool> linked(guarded.size(), false);
        std::set<std::string> named;  // the accounts named once
        const platform::WinError e = check.held->walk([&](const platform::fs::TreeEntry& entry) {
            if (entry.folder || entry.mounted) {
                // The same folder as a guarded one, under whatever name.
                for (const size_t g : guardedOf(entry.id))
                    if (!met[g]) met[g] = entry.path == folder ? HomeFound::kIs : HomeFound::kHolds;
            }
            if (entry.mounted) {
                // Its content is another file system's, reached by a second
                // name: never the account's own.
                walked.push_back({HomeFound::kMounted, HomeGuarded::kHome, "", "",
                                  entry.path == folder ? std::string() : entry.path});
            } else if (entry.link && (entry.target || entry.id)) {
                // One finding a link: what it points at, else the first
                // thing the folder it points at holds.
                const std::vector<size_t>& same = guardedOf(entry.id);
                std::optional<size_t> hit = same.empty() ? std::nullopt : std::optional(same.front());
                bool exact = bool(hit);
                if (!hit && entry.target) {
                    hit = placeSet.firstAtOrBelow(*entry.target);
                    exact = hit && *places[*hit] == *entry.target;
                }
                if (!hit || linked[*hit]) return;
                linked[*hit] = true;
                const Guarded& g = guarded[*hit];
                walked.push_back({exact ? HomeFound::kLinkTo : HomeFound::kLinkToHolder, g.kind, g.name,
                                  g.kind == HomeGuarded::kEarlierHome ? g.path : "", entry.path});
            } else if (entry.folder && !namedBy.empty()) {
                // Once an account, unless it is that account's home folder found.
                const auto account = namedBy.find(entryKey(entry.name));
                if (account == namedBy.end() || knownHome(guardedOf(entry.id)) || !named.insert(account->first).second)
                    return;
                walked.push_back({HomeFound::kNamedInside, HomeGuarded::kHome, account->second, "", entry.path});
            }
        });
        if (!e.ok()) {
            logWrite(e.number, e.description, caller, "WARN");
            unknown.push_back({HomeFound::kContentUnchecked, HomeGuarded::kHome, "", "", ""});
        }
        std::sort(walked.begin(), walked.end(), walkedBefore);
    }
    for (size_t i = 0; i < guarded.size(); ++i)
        if (met[i])
            check.findings.push_back({*met[i], guarded[i].kind, guarded[i].name,
                                      guarded[i].kind == HomeGuarded::kEarlierHome ? guarded[i].path : "", ""});
    check.findings.insert(check.findings.end(), namedAbove.begin(), namedAbove.end());
    check.findings.insert(check.findings.end(), walked.begin(), walked.end());
    check.findings.insert(check.findings.end(), unknown.begin(), unknown.end());
    return check;
}
