// The file-view context (TransferData) and the two link rules that decide
// which clicked-button id and hidden time stamp a link carries.
#pragma once

#include <string>
#include <string_view>

// Fills the request context's TransferData from the request fields
// dfdrttp, dfdrtpa, dfdrpr, dfdrcn, ddrlst, fcfdtpt, fcfdals, fcfdprn,
// fcfdcrt and fcitm (trimmed; empty when missing). Slots 5 and 11 stay.
void tnfsFrmBtnClk4TransferDataRetrieve();

// The clicked-button id a link carries: "" unless the request has both a
// user id and a user type; "16" for the logon buttons 7, 8 and 11 (compared
// as numbers, so "07" too); otherwise fcb as given.
std::string tnfsLinkClickedButton(std::string_view fcb);

// The hidden time stamp a link carries: lf when the request has a user id
// and a user type "0", "1" or "2"; otherwise "".
std::string tnfsLinkLogonFlag(std::string_view lf);
