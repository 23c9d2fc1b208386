/*
 * Shared checks for the content programs: a file counts as present through a directory search and
 * as readable by opening it, a name must be ASCII letters and digits, and form fields are read
 * raw.
 */
#include "modQvContentShare.h"

#include "common/modQvDir.h"
#include "platform/file.h"
#include "wtslob.hpp"


bool cntCustomFilePresent(std::string_view winPath) {
    return dirFileValidateExistWithFullName(winPath) == 0;
}

bool cntFileReadable(std::string_view winPath) {
    return bool(platform::fs::openForReading(winPath, nullptr, true));
}

bool cntIsLettersAndDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        // Explicit ASCII ranges, so accented letters and bytes 0x80 to 0xFF never pass.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::string cntFormFieldAsSent(std::string_view name) {
    return wts::getFormData(std::string(name), std::nullopt).value_or("");
}
