// The hidden names of work files: what the writers put beside a name before
// it holds what it should, and who takes each away when its writer ended
// on the way. Names only: the writers, the sweeps and the naming steps that
// act on them are elsewhere (file.cpp, naming.cpp, the configuration store,
// the wizard). <hex> is 16 lower-case hexadecimal digits, fresh for each
// file; <name> is the name of the file a writer means to put in place.
//
// | name | written by | what a kill leaves | finished or swept by | on which event | after |
// |---|---|---|---|---|---|
// | `qvcopy<hex>.tmp.` | hidden copy: a paste's copy, an upload saved onto another file system, a new file (`createNewFile`, `writeFile`), each where the folder holds no unnamed files (FUSE, NFS) (`putWhole`, `putNewFile`, file.cpp) | the copy, whole or cut short; never listed (its name ends in a dot) | `sweepIdleWorkFiles` (file.cpp); a killed naming step's record first gives a whole one the name it had reserved (`finishInterruptedNaming`) | the next hidden copy written in the folder (the first of each process there) | its lock free and unchanged for `kIdleSeconds` |
// | `qvup<hex>.tmp` | named upload spool where the spool folder holds no unnamed files (`SpoolFile::create`, file.cpp) | the spool | `sweepIdleWorkFiles` (file.cpp) | the next named spool made in the folder | its lock free and unchanged for `kIdleSeconds` |
// | `<name>.qvtmp` | a replacement's claim (`Replacement::begin`, file.cpp) | the empty claim, its lock gone | `sweepStaleReplacements` (file.cpp), called by the owner of `<name>` only: the configuration store (`iocCfgSweepFolder`: of `.cfg`, `.pln` and `.lst` files) and the wizard (`wcpLeftoversSweep`: of the files it writes there) | the store's first save of the process in the folder or in its `backup` folder, and the completion of a save cut short; every wizard action, before it writes in the folder | at once, once its lock is free |
// | `<name>.<hex>.qvtmp` | a replacement's new content on its way into place (`Replacement::begin` where no unnamed file can be made, `Replacement::commit`) | the new content, whole or cut short | as `<name>.qvtmp` | as `<name>.qvtmp` | at once, once the claim of `<name>` is free or gone |
// | `qvnaming.tmp.` | the record of a naming step that takes two calls: a hard link and the old name's removal, or an empty reservation and the rename over it (naming.cpp) | the record, with the entry under both names or the empty reservation | `finishInterruptedNaming` (naming.cpp): the old name of a linked file goes; a whole hidden copy or spool takes the name it reserved; anything else keeps its old name and the reservation goes | a listing of the folder, the opening of an empty file or of a file with a second name there, a rename into the folder, the next naming step there, the next hidden copy's sweep there | at once, once its lock is free |
// | `qvwcfg<hex>.tmp` | the wizard's writability probe, a replacement never committed: it leaves `<name>.qvtmp` and `<name>.<hex>.qvtmp` of this name | as `<name>.qvtmp` | `wcpLeftoversSweep` (wizard) | every wizard action, before it writes in the folders of a deployment | at once, once its lock is free |
//
// A sweep takes only the names of its own kind (and the store and the
// wizard only the claims and new contents of the files they write there),
// only regular files and only what no live writer holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::worknames {

// How long a hidden copy or named spool whose lock is free stays untouched
// before it counts as left behind (its writer may not hold it yet).
inline constexpr long kIdleSeconds = 60;

// True for exactly 16 lower-case hexadecimal digits.
bool isHex16(std::string_view s);

// Hidden copies: "qvcopy<hex>.tmp.".
std::string hiddenCopy(std::string_view hex);
bool isHiddenCopy(std::string_view name);

// Named upload spools: "qvup<hex>.tmp".
std::string spool(std::string_view hex);
bool isSpool(std::string_view name);

// A replacement's claim beside its target: "<target>.qvtmp" (the target a
// name or a whole path).
std::string claim(std::string_view target);
// The target a claim stands for; empty for any other name (the new content
// of a replacement included).
std::string_view claimTarget(std::string_view name);

// A replacement's new content on its way into place: "<target>.<hex>.qvtmp".
std::string replacementCopy(std::string_view target, std::string_view hex);
// The target whose new content the name holds; empty for any other name.
std::string_view replacementCopyTarget(std::string_view name);
// How much longer than its target's name the new content's name is.
inline constexpr std::size_t kReplacementCopyExtra = 1 + 16 + 6;

// The record of a naming step under way.
inline constexpr char kNamingRecord[] = "qvnaming.tmp.";
bool isNamingRecord(std::string_view name);

// The wizard's writability probes: "qvwcfg<hex>.tmp".
std::string probe(std::string_view hex);
bool isProbe(std::string_view name);

// Whole content that only waits for its name: what a killed naming step's
// record gives the name it reserved (hidden copies and named spools).
bool isWaitingContent(std::string_view name);

// Names given without the folder's naming lock and its letter-case test:
// those no Windows name reaches (ending in a dot or a blank) and the new
// content of replacements on its way into place.
bool givenWithoutNamingLock(std::string_view name);

} // namespace platform::worknames
