/*
 * Checks erspRefnMessageText against the reason-code table. Codes from every group must give that
 * group's sentence, and empty, padded, shortened or lengthened codes must give "".
 */
#include "entry.h"

#include <gtest/gtest.h>

namespace {

// The codes are taken from several slots of each eight-code group, not only the first, so a code
// lost from any slot shows up as a failure.
TEST(EntryMessages, ReasonCodesByGroup) {
    struct Case { const char* refn; const char* message; };
    const Case cases[] = {
        {"10002", "The quorvel's version is incorrect."},
        {"10007", "The request method is incorrect."},
        {"10008", "The session is expired, please login again."},
        {"10020", "No remote access allowed for Built-in Administrator."},
        {"10013", "Please enter User ID and Password to login again."},
        {"10016", "Please enter User ID and Password to login again."},
        {"10023", "Please enter User ID and Password to login again."},
        // One sentence names 10004 for every code of its group.
        {"10004", "ERR10004, please report to the Administrator."},
        {"10009", "ERR10004, please report to the Administrator."},
        {"10021", "ERR10004, please report to the Administrator."},
        {"10024", "ERR10004, please report to the Administrator."},
    };
    for (const Case& c : cases) EXPECT_EQ(erspRefnMessageText(c.refn), c.message) << c.refn;
}

// "010008" and "100080" show the match is exact rather than by prefix or number. "10008 " shows
// the lookup itself trims nothing.
TEST(EntryMessages, UnknownCodesGiveNoSentence) {
    for (const char* refn : {"", "010008", "10025", "10003", "abc", "10008 ", "1000", "100080"})
        EXPECT_EQ(erspRefnMessageText(refn), "") << '"' << refn << '"';
}

} // namespace
