// The file-view context (TransferData) and the two link rules that decide
// which clicked-button id and hidden time stamp a link carries.
#pragma once

#include <string>
#include <string_view>

// Fills the request context's TransferData from the request fields
// dfdrttp, dfdrtpa, dfdrpr, dfdrcn, ddrlst, fcfdtpt, fcfdals, fcfdprn,
// fcfdcrt and fcitm (trimmed; empty when missing; the folder names of
// dfdrpr, dfdrcn, fcfdprn and fcfdcrt as tnfsFolderNamesRetrieve reads
// them). Slots 5 and 11 stay.
void tnfsFrmBtnClk4TransferDataRetrieve();

// A request field that holds folder names (a parent chain or a current
// folder): as sent, since a folder's name may begin with a blank, which
// trimming would turn into another folder's name; "" when missing or
// blank.
std::string tnfsFolderNamesRetrieve(std::string_view name);

// The clicked-button id a link carries: "" unless the request has both a
// user id and a user type; "16" for the logon buttons 7, 8 and 11 (compared
// as numbers, so "07" too); otherwise fcb as given.
std::string tnfsLinkClickedButton(std::string_view fcb);

// The hidden time stamp a link carries: lf when the request has a user id
// and a user type "0", "1" or "2"; otherwise "".
std::string tnfsLinkLogonFlag(std::string_view lf);
