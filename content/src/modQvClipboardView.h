// The clipboard viewer's page, built as lines from the clipboard fields and
// the page texts; the program prints them one by one.
#pragma once

#include <string>
#include <vector>

// The clipboard as the request carries it, each field as sent.
struct ClipboardFields {
    std::string items;         // fcitm: folder item codes joined by "|"
    std::string sourceParent;  // fcfdprn: parent chain of the source folder
    std::string sourceName;    // fcfdcrt: name of the source folder
};

// The page's texts in the request's language.
struct ClipboardTexts {
    std::string title;    // 10900
    std::string heading;  // 10901
    std::string folders;  // 10902
    std::string files;    // 10903
    std::string source;   // 10904
};

// The copied items split at "|": kinds "05" (folders) and "07", "08"
// (files) are kept in clipboard order, each as its name (the item from its
// fourth character on); every other kind is left out.
struct ClipboardItems {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
ClipboardItems clpvItems(const std::string& items);

// The whole page, one line per element. Names and the source folder are
// escaped for HTML.
std::vector<std::string> clpvPageLines(const ClipboardFields& fields, const ClipboardTexts& texts);
