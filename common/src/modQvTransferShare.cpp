/*
 * Reads folder and clipboard request fields into the slots of requestContext().transfer, all
 * through cmnFormDataRetrieve. Its link helpers replace clicked button ids 7, 8 and 11 with "16"
 * and pass the logon flag on only for user types "0", "1" and "2". Both helpers return "" until
 * rc.ui and rc.ut are set.
 */
#include "common/modQvTransferShare.h"

#include "common/RequestContext.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"

#include <exception>

namespace {

// The request fields read into TransferData, with their slots.
struct SlotField {
    int slot;
    const char* name;
};
constexpr SlotField kRetrieved[] = {
    {kTnfsFolderTopType, "dfdrttp"}, {kTnfsFolderTopAlias, "dfdrtpa"}, {kTnfsFolderParent, "dfdrpr"},
    {kTnfsFolderCurrent, "dfdrcn"},  {kTnfsSelection, "ddrlst"},       {kTnfsClipTopType, "fcfdtpt"},
    {kTnfsClipTopAlias, "fcfdals"},  {kTnfsClipParent, "fcfdprn"},     {kTnfsClipCurrent, "fcfdcrt"},
    {kTnfsClipItems, "fcitm"},
};

// A whole number in decimal (blanks around, optional sign); false for
// anything else.
bool wholeNumber(std::string_view s, long long& v) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool neg = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    // At most 15 digits are allowed, which keeps v * 10 within long long. A lone sign leaves
    // nothing and fails. Only spaces are trimmed, not tabs.
    if (s.empty() || s.size() > 15) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Example: "-12" collects 12 and then becomes -12.
    if (neg) v = -v;
    return true;
}

} // namespace

void tnfsFrmBtnClk4TransferDataRetrieve() {
    try {
        TransferData& t = requestContext().transfer;
        // A throw stops the loop, so later slots keep their earlier values.
        for (const SlotField& f : kRetrieved) t[size_t(f.slot)] = cmnFormDataRetrieve(f.name, "");
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfsFrmBtnClk4TransferDataRetrieve", "WARN");
    }
}

std::string tnfsLinkClickedButton(std::string_view fcb) {
    const RequestContext& rc = requestContext();
    if (rc.ui.empty() || rc.ut.empty()) return "";
    long long n = 0;
    // Example: " 8 " parses to 8 and gives "16". "7.0" fails wholeNumber and is returned
    // unchanged.
    if (wholeNumber(fcb, n) && (n == 7 || n == 8 || n == 11)) return "16";
    return std::string(fcb);
}

std::string tnfsLinkLogonFlag(std::string_view lf) {
    const RequestContext& rc = requestContext();
    if (rc.ui.empty() || rc.ut.empty()) return "";
    // The flag is carried only for types "0", "1" and "2"; anonymous type "3" gets "".
    if (rc.ut == "0" || rc.ut == "1" || rc.ut == "2") return std::string(lf);
    return "";
}
