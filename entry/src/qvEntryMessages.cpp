// The entry page's messages: the sentence for a reason code refn, and the
// red error box that shows it or a start-up problem.
#include "entry.h"

#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"

#include <array>

namespace {

// Up to eight codes that share one sentence. The slots left unused stay as empty views, and the
// lookup skips them.
struct RefnGroup {
    std::array<std::string_view, 8> codes;
    std::string_view message;
};

// Compared in this order; the first group that holds the code decides.
const RefnGroup kRefnGroups[] = {
    {{"10002"}, "The quorvel's version is incorrect."},
    {{"10007"}, "The request method is incorrect."},
    {{"10008"}, "The session is expired, please login again."},
    {{"10020"}, "No remote access allowed for Built-in Administrator."},
    {{"10022", "10023", "10017", "10018", "10013", "10014", "10015", "10016"},
     "Please enter User ID and Password to login again."},
    {{"10004", "10021", "10019", "10024", "10009", "10010", "10011", "10012"},
     "ERR10004, please report to the Administrator."},
};

} // namespace

// Scans the groups in table order and compares the bytes exactly, so the first group holding refn
// decides. Example: "10009" matches none of the first five groups and is found in the last, which
// gives the ERR10004 sentence. A code the table does not hold gives "".
std::string erspRefnMessageText(std::string_view refn) {
    // An empty refn returns at once. The empty unused slots are also skipped below, so "" can
    // never match.
    if (refn.empty()) return {};
    for (const RefnGroup& group : kRefnGroups)
        for (std::string_view code : group.codes)
            if (!code.empty() && code == refn) return std::string(group.message);
    return {};
}

// Prints the box even when the code is unknown, which leaves the label with an empty message
// beside it.
void erspRefnMessage() {
    qvPageEntryMsgError(erspRefnMessageText(entpRefn()));
}

// Prints one row of erspPageContent's message table: the label cmnText(12201) in red, then the
// message. The message is escaped because it may be start-up text rather than a table sentence.
void qvPageEntryMsgError(std::string_view message) {
    try {
        lytPrintLine(9, "<TR>");
        lytPrintLine(10, R"(<TD WIDTH="680px">)");
        lytPrintLine(11, "<CENTER>");
        lytPrintLine(11, "<TABLE>");
        lytPrintLine(12, "<TR>");
        lytPrintLine(13, R"(<TD WIDTH="680px" HEIGHT="300px">)");
        lytPrintLine(14, "<CENTER>");
        lytPrintLine(14, R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; COLOR: #FF0000;">)" +
                             cmnText(12201) + ":&nbsp;&nbsp;&nbsp;</FONT>");
        lytPrintLine(14, R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #000066;">)" +
                             htmEscape(message) + "</FONT>");
        lytPrintLine(14, "</CENTER>");
        lytPrintLine(13, "</TD>");
        lytPrintLine(12, "</TR>");
        lytPrintLine(11, "</TABLE>");
        lytPrintLine(11, "</CENTER>");
        lytPrintLine(10, "</TD>");
        lytPrintLine(9, "</TR>");
    } catch (...) {
        cmnLogCaught("qvPageEntryMsgError");
    }
}
