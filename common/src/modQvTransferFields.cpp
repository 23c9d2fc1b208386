/*
 * Reads the folder and clipboard fields of the request into the slots of
 * requestContext().transfer, and rewrites fcb and lf for links. Values for folder-name slots keep
 * their blanks, while the other slots go through cmnFormDataRetrieve. The link helpers return ""
 * while rc.ui or rc.ut is empty, so they only give results after those fields have been filled.
 */
#include "common/modQvTransferFields.h"

#include "common/RequestContext.h"
#include "common/modCmnLog.h"
#include "cmnInternal.h"
#include "common/modQvCommon.h"
#include "wtslob.hpp"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The request fields read into TransferData, with their slots.
struct SlotField {
    int slot;
    const char* name;
};

// The slots that hold folder names: a name may begin with a blank.
bool holdsFolderNames(int slot) {
    return slot == kTnfsFolderParent || slot == kTnfsFolderCurrent || slot == kTnfsClipParent ||
           slot == kTnfsClipCurrent;
}
// Each entry pairs a slot index with a request field name, and the fields are read in this order.
constexpr SlotField kRetrieved[] = {
    {kTnfsFolderTopType, "dfdrttp"}, {kTnfsFolderTopAlias, "dfdrtpa"}, {kTnfsFolderParent, "dfdrpr"},
    {kTnfsFolderCurrent, "dfdrcn"},  {kTnfsSelection, "ddrlst"},       {kTnfsClipTopType, "fcfdtpt"},
    {kTnfsClipTopAlias, "fcfdals"},  {kTnfsClipParent, "fcfdprn"},     {kTnfsClipCurrent, "fcfdcrt"},
    {kTnfsClipItems, "fcitm"},
};

} // namespace

void tnfsFrmBtnClk4TransferDataRetrieve() {
    try {
        TransferData& t = requestContext().transfer;
        for (const SlotField& f : kRetrieved)
            t[size_t(f.slot)] = holdsFolderNames(f.slot) ? tnfsFolderNamesRetrieve(f.name) : cmnFormDataRetrieve(f.name, "");
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfsFrmBtnClk4TransferDataRetrieve", "WARN");
    }
}

std::string tnfsFolderNamesRetrieve(std::string_view name) {
    try {
        std::string value = wts::getFormData(std::string(name), std::nullopt).value_or("");
        // A value that is all blank becomes ""; otherwise it is kept with its blanks, so " a"
        // stays " a".
        if (cmnTrimBlanks(value).empty()) value.clear();
        return value;
    } catch (...) {
        cmnLogCaught("tnfsFolderNamesRetrieve");
    }
    return {};
}

std::string tnfsLinkClickedButton(std::string_view fcb) {
    const RequestContext& rc = requestContext();
    if (rc.ui.empty() || rc.ut.empty()) return "";
    const auto n = cmnNumberFromText(cmnTrimBlanks(fcb));
    // Ids 7, 8 and 11 become "16". The id is trimmed before it is read, so " 7 " maps as well.
    if (n && (*n == 7 || *n == 8 || *n == 11)) return "16";
    return std::string(fcb);
}

std::string tnfsLinkLogonFlag(std::string_view lf) {
    const RequestContext& rc = requestContext();
    if (rc.ui.empty() || rc.ut.empty()) return "";
    // The flag is passed on only for types "0", "1" and "2". Type "3" and any other type get "".
    if (rc.ut == "0" || rc.ut == "1" || rc.ut == "2") return std::string(lf);
    return "";
}
