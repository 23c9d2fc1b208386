// The hidden names of work files: each kind's maker gives a name that its
// own test takes and no other kind's does, and names that only look alike
// (other digits, letter case, lengths) belong to no kind.
#include "platform/worknames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wn = platform::worknames;

namespace {

constexpr const char* kHex = "0123456789abcdef";

// Builds one sample name of each kind and tries every kind's test on every sample, so each sample
// must be taken by its own kind's test and by none of the other three.
TEST(WorkNames, EachKindTakesItsOwnNamesOnly) {
    struct Kind {
        const char* what;
        std::string made;
        // The kind's own test, held as a plain function pointer so that the four tests can sit in
        // one table beside their samples.
        bool (*is)(std::string_view);
    };
    const std::vector<Kind> kinds = {
        {"hidden copy", wn::hiddenCopy(kHex), wn::isHiddenCopy},
        {"spool", wn::spool(kHex), wn::isSpool},
        {"probe", wn::probe(kHex), wn::isProbe},
        {"naming record", wn::kNamingRecord, wn::isNamingRecord},
    };
    // The made names spelled out with kHex as their unique part: the hidden copy keeps a trailing
    // dot after ".tmp", while the spool and the probe do not.
    EXPECT_EQ(kinds[0].made, "qvcopy0123456789abcdef.tmp.");
    EXPECT_EQ(kinds[1].made, "qvup0123456789abcdef.tmp");
    EXPECT_EQ(kinds[2].made, "qvwcfg0123456789abcdef.tmp");
    // Both loops walk the same vector, so &a == &b holds only when a sample meets its own kind,
    // and the expectation is true exactly on that diagonal.
    for (const Kind& a : kinds)
        for (const Kind& b : kinds) EXPECT_EQ(b.is(a.made), &a == &b) << a.what << " taken for a " << b.what;
    // No sample of these four kinds may be read as a claim or as a replacement copy: both target
    // extractors must return an empty string.
    for (const Kind& k : kinds) {
        EXPECT_TRUE(wn::claimTarget(k.made).empty()) << k.what;
        EXPECT_TRUE(wn::replacementCopyTarget(k.made).empty()) << k.what;
    }
    // Waiting for a name: the copies and spools alone.
    EXPECT_TRUE(wn::isWaitingContent(kinds[0].made));
    EXPECT_TRUE(wn::isWaitingContent(kinds[1].made));
    EXPECT_FALSE(wn::isWaitingContent(kinds[2].made));
    EXPECT_FALSE(wn::isWaitingContent(kinds[3].made));

    // Each look-alike differs from a real name in one respect: uppercase hex or an uppercase
    // prefix or extension, one hex digit fewer or more, a non-hex digit, a trailing dot dropped or
    // added, a body that is not hex, or an extra leading letter.
    const char* const lookAlikes[] = {
        "qvcopy0123456789ABCDEF.tmp.", "qvcopy0123456789abcde.tmp.", "qvcopy0123456789abcdef0.tmp.",
        "qvcopy0123456789abcdeg.tmp.", "qvcopy0123456789abcdef.tmp", "QVUP0123456789abcdef.tmp",
        "qvup0123456789abcdef.tmp.", "qvupnothexnothexno.tmp",     "qvwcfg0123456789abcdef.TMP",
        "qvnaming.tmp",                "xqvup0123456789abcdef.tmp",
    };
    for (const char* name : lookAlikes)
        for (const Kind& k : kinds) EXPECT_FALSE(k.is(name)) << name << " taken for a " << k.what;
}

// A claim appends ".qvtmp" to its target, and a replacement copy appends "." plus the sixteen
// digits plus ".qvtmp": 1 + 16 + 6 = 23 characters, which kReplacementCopyExtra must equal for a
// path as well.
TEST(WorkNames, ClaimsAndNewContentsNameTheirTarget) {
    EXPECT_EQ(wn::claim("quorvel.cfg"), "quorvel.cfg.qvtmp");
    EXPECT_EQ(wn::replacementCopy("quorvel.cfg", kHex), "quorvel.cfg.0123456789abcdef.qvtmp");
    EXPECT_EQ(wn::replacementCopy("/a/b/x.cfg", kHex).size(), std::string("/a/b/x.cfg").size() + wn::kReplacementCopyExtra);
    struct Case {
        const char* name;
        const char* claimOf;  // "" when not a claim
        const char* copyOf;   // "" when not a new content
    };
    // Only "." followed by exactly sixteen lowercase hex digits before ".qvtmp", with a non-empty
    // target before them, marks a replacement copy. Anything else ending in a lowercase ".qvtmp"
    // with text before it is a claim of that text, even "0123456789abcdef.qvtmp" or uppercase
    // digits. ".qvtmp" alone is neither.
    const Case cases[] = {
        {"quorvel.cfg.qvtmp", "quorvel.cfg", ""},
        {"quorvel.cfg.0123456789abcdef.qvtmp", "", "quorvel.cfg"},
        {"index.html.0123.qvtmp", "index.html.0123", ""},
        {"quorvel.cfg.bak.qvtmp", "quorvel.cfg.bak", ""},
        {"notes.qvtmp", "notes", ""},
        {"x.0123456789ABCDEF.qvtmp", "x.0123456789ABCDEF", ""},
        {".0123456789abcdef.qvtmp", ".0123456789abcdef", ""},
        {"0123456789abcdef.qvtmp", "0123456789abcdef", ""},
        {"qvwcfg0123456789abcdef.tmp.qvtmp", "qvwcfg0123456789abcdef.tmp", ""},
        {"notes.qvtmpx", "", ""},
        {"notes.QVTMP", "", ""},
        {".qvtmp", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wn::claimTarget(c.name), c.claimOf) << c.name;
        EXPECT_EQ(wn::replacementCopyTarget(c.name), c.copyOf) << c.name;
    }
}

// Taken without the naming lock: hidden copies, names ending in a dot or a blank, replacement
// copies and the empty name. Claims in either letter case, plain names, spools and a copy with
// fifteen digits are not.
TEST(WorkNames, OnlyNamesNoWindowsNameReachesAreGivenWithoutTheNamingLock) {
    for (const char* name : {"qvcopy0123456789abcdef.tmp.", "qvnaming.tmp.", "x.cfg.0123456789abcdef.qvtmp", "n ", ""})
        EXPECT_TRUE(wn::givenWithoutNamingLock(name)) << name;
    for (const char* name : {"notes.qvtmp", "Notes.QVTMP", "a.txt", "qvup0123456789abcdef.tmp",
                             "x.cfg.0123456789abcde.qvtmp"})
        EXPECT_FALSE(wn::givenWithoutNamingLock(name)) << name;
}

} // namespace
