// The rows of the folder view's list (qvdir.exe): the row texts, the row
// style that alternates between "light" and "dark", the shown forms of
// names, sizes and dates, and the counter of the item rows.
//
// A row is built whole as one text (its lines joined by "\n") before any of
// it is printed, so that a row either appears completely and is counted, or
// not at all: the hidden row count `ddrlstt` always equals the number of
// `ddrlst` checkboxes on the page.
//
// Every value placed into a row (code, name, date, size) is escaped for HTML
// here (htmEscape); callers pass raw values.
#pragma once

#include <cstdint>
#include "platform/clock.h"
#include <string>
#include <string_view>

// ---- shown forms

// A name as a row shows it: whole when it has fewer than 28 characters, else
// its first 24 characters and "...". Characters, not bytes: in a multi-byte
// ANSI code page (65001) a character is never cut apart. Not escaped.
std::string drhShownName(std::string_view name);

// The size column of a file of n bytes: below 1025 the bytes ("1024"), up to
// 1048576 the whole kilobytes and "K" ("1024K"), above that the whole
// megabytes and "M" ("2048M"); quotients are truncated.
std::string drhSizeText(uint64_t bytes);

// "yyMMdd HH:mm" of a date ("070115 04:20").
std::string dirmDateTimeText(const std::tm& date);

// ---- row style and count

// The style of the next row: "light" becomes "dark", "dark" becomes
// "light", any other text stays; the new value is the current one.
const std::string& dirmRowStyleNext();
// Sets the current style (the page starts with "light").
void dirmRowStyleSet(std::string_view style);

// ---- row texts (one text, lines joined by "\n", no closing line end)

// A folder-like item: a top-level folder or a folder inside the shown one.
std::string drhRowText4FolderItem(std::string_view code, std::string_view name,
                                  std::string_view dateText, std::string_view style);
// A file; sizeText is the size column (drhSizeText), titled with the bytes.
std::string drhRowText4FileItem(std::string_view code, std::string_view name,
                                std::string_view dateText, uint64_t bytes,
                                std::string_view style);
// The hidden parent item `ddrprnt`.
std::string drhRowText4FolderParent(std::string_view code);
// The hidden row count `ddrlstt`.
std::string drhRowText4RowCount(int32_t count);

// ---- printers (through the CGI library's body lines); a row that fails is
// logged under the printer's name and not counted

void drhTR5Cols4FolderItem(std::string_view code, std::string_view name,
                           std::string_view dateText, std::string_view style);
void drhTR6Cols4FileItem(std::string_view code, std::string_view name,
                         std::string_view dateText, uint64_t bytes, std::string_view style);
void drhTR6Cols4FolderParent(std::string_view code);
void drhFormInputRowCount();
