/*
 * Walks the installation's configuration tree and returns one message for each broken
 * cross-reference or malformed list. It first reads every account (admin and user, active and
 * suspended), every permission and every root into Records, keyed by lower-case name, and checks
 * each file's own rows as it goes. It then checks accounts against permissions, permissions
 * against accounts and roots, and anonymous folders against roots. Last, it checks that every root
 * row is something that uses that root. A file that cannot be read is reported and left out of the
 * maps, so any reference to it is also reported as missing.
 */
#include "cfg_invariants.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modQvDir.h"
#include "common/modQvCommon.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// The char is cast to unsigned char first, because std::tolower is undefined for negative values
// other than EOF.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One configuration file reduced to what the checks compare; only permissions fill properties, and
// d1 is the header's count text as read.
struct Record {
    std::string name;  // as on disk, without ".cfg"
    std::string where; // for messages
    std::vector<std::string> rows;
    std::vector<std::string> properties;
    std::string d1;
};

// The extension is cut at the last dot, so "sales.cfg" gives "sales"; a name without a dot is kept
// whole, since rfind gives npos.
std::vector<std::string> cfgNames(const std::string& folder) {
    std::vector<std::string> names;
    // The names are taken from dirListedFiles() right after this listing call, so no other listing
    // may run in between.
    cmnFileList4Extension(cmnInstallationDirectory() + folder + "\\", "cfg");
    for (const DirFileEntry& f : dirListedFiles()) names.push_back(f.name.substr(0, f.name.rfind('.')));
    return names;
}

// With sorted set, each lower-cased row must be strictly greater than the one before. For rows
// "b", "A", the check finds "b" >= "a" and reports "A" out of order. An adjacent duplicate is
// reported both as twice and as out of order.
void checkRows(const Record& r, bool sorted, std::vector<std::string>& out) {
    const auto d1 = cmnLongFromStringChecked(r.d1);
    // The check fails when D1 does not parse as a number or differs from the row count, for
    // example D1 "3" over two rows.
    if (!d1 || size_t(*d1) != r.rows.size())
        out.push_back(r.where + ": D1 \"" + r.d1 + "\" does not match its " + std::to_string(r.rows.size()) +
                      " rows");
    std::set<std::string> seen;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const std::string key = lower(r.rows[i]);
        if (key.empty()) out.push_back(r.where + ": empty row " + std::to_string(i));
        if (!seen.insert(key).second) out.push_back(r.where + ": row \"" + r.rows[i] + "\" twice");
        if (sorted && i > 0 && lower(r.rows[i - 1]) >= key)
            out.push_back(r.where + ": row \"" + r.rows[i] + "\" out of order");
    }
}

// A linear, case-blind search of the rows.
bool lists(const Record& r, const std::string& name) {
    const std::string key = lower(name);
    return std::any_of(r.rows.begin(), r.rows.end(), [&](const std::string& row) { return lower(row) == key; });
}

} // namespace

std::vector<std::string> cfgInvariantViolations() {
    std::vector<std::string> out;
    // Lower-case keys let a row written in any case find its file.
    std::map<std::string, Record> accounts, permissions, roots;  // by lower-case name

    for (int16_t type : {int16_t(1), int16_t(2)}) {
        for (int16_t state : {int16_t(1), int16_t(0)}) {
            // State 0 passes true; the code labels that listing "susp".
            cmnCfgFileList4User(type, state == 0);
            std::vector<std::string> names;
            for (const DirFileEntry& f : dirListedFiles()) names.push_back(f.name.substr(0, f.name.rfind('.')));
            for (const std::string& id : names) {
                Record r{id, std::string(type == 1 ? "admin" : "user") + (state == 0 ? "\\susp\\" : "\\") + id,
                         {}, {}, {}};
                // A nonzero result means the read failed; the code takes the rows from cfgUser
                // only after a read returns zero.
                if (cmnCfgReadFileUser(type, id, state, 0) != 0) {
                    out.push_back(r.where + ": cannot be read");
                    continue;
                }
                r.rows = cfgUser.rows();
                r.d1 = cfgUser.header[kCfgHeaderD1];
                checkRows(r, false, out);
                // When the same id appears in two listings, the one read first (admin before user,
                // active before suspended) is kept and the later one is reported.
                if (!accounts.emplace(lower(id), r).second) out.push_back(r.where + ": user id held twice");
            }
        }
    }
    for (const std::string& alias : cfgNames("cfg\\perm")) {
        Record r{alias, "perm\\" + alias, {}, {}, {}};
        if (cmnCfgReadFilePermission(alias) != 0) {
            out.push_back(r.where + ": cannot be read");
            continue;
        }
        r.rows = cfgPermission.rows();
        r.properties = cfgPermission.properties;
        r.d1 = cfgPermission.header[kCfgHeaderD1];
        checkRows(r, true, out);
        permissions.emplace(lower(alias), r);
    }
    for (const std::string& alias : cfgNames("cfg\\root")) {
        Record r{alias, "root\\" + alias, {}, {}, {}};
        if (cmnCfgReadFileRoot(alias) != 0) {
            out.push_back(r.where + ": cannot be read");
            continue;
        }
        r.rows = cfgRoot.rows();
        r.d1 = cfgRoot.header[kCfgHeaderD1];
        checkRows(r, true, out);
        roots.emplace(lower(alias), r);
    }

    // Each permission an account holds must exist and must list that account back.
    for (const auto& [key, account] : accounts)
        for (const std::string& p : account.rows) {
            const auto it = permissions.find(lower(p));
            if (it == permissions.end())
                out.push_back(account.where + ": permission \"" + p + "\" does not exist");
            else if (!lists(it->second, account.name))
                out.push_back(account.where + ": permission \"" + p + "\" does not list the account");
        }

    // What each root must list, by lower-case root alias.
    std::map<std::string, std::set<std::string>> expected;
    for (const auto& [key, perm] : permissions) {
        for (const std::string& id : perm.rows) {
            const auto it = accounts.find(lower(id));
            if (it == accounts.end())
                out.push_back(perm.where + ": account \"" + id + "\" does not exist");
            else if (!lists(it->second, perm.name))
                out.push_back(perm.where + ": account \"" + id + "\" does not hold it");
        }
        // A permission with too few properties gets an empty alias, which goes through the same
        // lookup.
        const std::string root = perm.properties.size() > kCfgPermRootAlias ? perm.properties[kCfgPermRootAlias] : "";
        const auto it = roots.find(lower(root));
        if (it == roots.end())
            out.push_back(perm.where + ": root \"" + root + "\" does not exist");
        else if (!lists(it->second, perm.name))
            out.push_back(perm.where + ": root \"" + root + "\" does not list it");
        // The alias is recorded even when the root is missing or does not list the permission; the
        // final pass checks only the root's side.
        expected[lower(root)].insert(lower(perm.name));
    }
    // An anonymous file that cannot be read is skipped without a message.
    if (cmnCfgReadFileAnonymous() == 0) {
        for (int n = 1; n <= 3; ++n) {
            const std::string root = cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonRoot));
            if (root.empty()) continue;
            // Folder 2, for example, must appear in its root as "Anonymous_Folder2".
            const std::string ref = "Anonymous_Folder" + std::to_string(n);
            const auto it = roots.find(lower(root));
            if (it == roots.end())
                out.push_back("anonymous folder " + std::to_string(n) + ": root \"" + root + "\" does not exist");
            else if (!lists(it->second, ref))
                out.push_back("anonymous folder " + std::to_string(n) + ": root \"" + root +
                              "\" does not list " + ref);
            expected[lower(root)].insert(lower(ref));
        }
    }
    // expected[key] inserts an empty set for a root that nothing uses, so every row of such a root
    // is reported.
    for (const auto& [key, root] : roots)
        for (const std::string& row : root.rows)
            if (!expected[key].count(lower(row)))
                out.push_back(root.where + ": row \"" + row + "\" names nothing that uses the root");
    return out;
}
