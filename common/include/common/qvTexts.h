// The page texts of the system: every text number with its built-in English
// default. A page looks a text up by number in the language library of the
// request (modCmnLanguage.h); when the library or the number is missing the
// default is shown as it stands, its leading "*" marking the missing
// translation.
//
// The English library qveng.dll is made from this table at build time: each
// default without its "*", or the table's own English text where the default
// is empty (language names, navigation rows) or reads differently.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct QvText {
    uint16_t number;
    const char* defaultText;  // the built-in default ("" for none)
    const char* english;      // the text of qveng.dll; null: the default without "*"
};

// All texts, in ascending order of number, each number once.
std::span<const QvText> qvTextTable();

// The built-in default of a number; "" for a number outside the table.
std::string_view qvTextDefault(uint16_t number);

// The text qveng.dll holds for a table entry.
std::string_view qvTextEnglish(const QvText& text);
