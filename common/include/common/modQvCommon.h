// Small helpers every program shares: request fields, numbers in texts,
// sorting, the texts of account types and of saved or deleted data, the new
// hidden time stamp, the request method check, the help topic of a clicked
// button and the redirect to the entry page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The request field, trimmed of blanks; the default (as given) when that is
// empty; "" when the name is blank.
std::string cmnFormDataRetrieve(std::string_view name, std::string_view defaultValue);

// The number in a text (plain decimal with an optional sign and fraction,
// blanks around it allowed), rounded half to even; 0 for a blank text or
// one that is not a number. Throws std::out_of_range beyond 32 bits: the
// caller handles that as its own failure.
int32_t cmnLongFromString(std::string_view text);

// The same reading, but nothing for a blank text, one that is not a number
// or one beyond 32 bits.
std::optional<int32_t> cmnLongFromStringChecked(std::string_view text);

// The text without the blanks (spaces) at both ends.
inline std::string_view cmnTrimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Whether the whole text is a number as the request fields and the
// configuration files write them: an optional sign, digits with an optional
// fraction, an optional exponent; no blanks.
bool cmnIsNumberText(std::string_view text);

// The value of such a number text; nothing for any other text or a value
// beyond the range of a double.
std::optional<double> cmnNumberFromText(std::string_view text);

// The whole number nearest to v, halves to even (2.5 gives 2, -3.5 gives
// -4), as std::nearbyint rounds in the default rounding mode, sign of a zero
// kept; v itself when it is whole already, infinite or not a number. Done
// here so that no program needs the maths library (one library fewer to
// load and set up for every request).
double cmnRoundHalfEven(double v);

// Sorts entries 0 to n - 1 ascending by the code points of their characters
// (letter case counts: "B" before "a"); equal entries keep their order. A list shorter than n is a logged failure and stays as far as
// the sort got.
void cmnSortingArray4String(std::vector<std::string>& list, int32_t n);

// "0" text 11842, "1" text 11843, anything else text 11844.
std::string cmnAcctTypeTextFromAcctTypeID(std::string_view acctType);

// Texts 11950 and 11951.
std::string cmnDataSavedText();
std::string cmnDataDeletedText();

// The hidden time stamp for a new page time stamp (modCmnWebSession.h).
std::string cmnHiddenTimeStampCreate(double pageTimeStamp, std::string_view userId,
                                     std::string_view userType);

// For the upper-cased request method: "POST" 0; "GET" redirects to the
// entry page with 10007 and gives 111102; anything else 111103 and sends
// nothing; 111101 on a caught failure. errorText becomes "QVEER" and the
// code unless the result is 0.
int32_t cmnValidateRequestMethod(std::string_view method, std::string& errorText);

// The help topic of a clicked-button id ("index" for ids without one, and,
// logged, for a text that is not a number in the 16-bit range). The ids of
// a program's own pages take the topics of its lookup.
std::string hlpsTopicAbbrFromClickedButton(std::string_view clickedButtonId);
// The help topics of a program's own pages ("" for an id it has no page
// for); the configuration program keeps them in its page table.
using HelpTopicLookup = std::string_view (*)(int16_t id);
void hlpsProgramTopicsSet(HelpTopicLookup lookup);

// Redirects to "qv.exe?refn=<code>" ("qv.exe" for 0) with the library's
// default status and logs the code and description (level "WARN"). The
// caller prints nothing more.
void cmnRedirectToEntryPage(int32_t code, std::string_view description);
