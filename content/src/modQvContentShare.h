// Small helpers of the content programs (clipboard viewer, image, help and
// welcome senders).
#pragma once

#include <string>
#include <string_view>

// A file that the administrator places into the installation counts as
// present only when a directory search finds a regular file whose name is
// exactly the path's last part, letter case included ("logo80x160" is not
// "LOGO80X160", nor "logo80x160.gif").
bool cntCustomFilePresent(std::string_view winPath);

// True when the file can be opened for reading now.
bool cntFileReadable(std::string_view winPath);

// True when text is not empty and made of ASCII letters and digits only:
// the only names of the request that enter a file path here (help topic,
// language code).
bool cntIsLettersAndDigits(std::string_view text);

// The request field exactly as sent ("" when absent).
std::string cntFormFieldAsSent(std::string_view name);
