#include "folderview/modQvDirProc.h"

#include <array>
#include <string>

int dirpFileViewable4WebBrowser(std::string_view name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return 8;
    const size_t dot = name.rfind('.');
    // No dot, or the only dot leads the name: no extension.
    if (dot == std::string_view::npos || dot == 0) return 8;
    // The extension in small letters (every listed one has 2 to 4).
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() < 2 || ext.size() > 4) return 8;
    char small[4];
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        small[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const std::string_view lower(small, ext.size());
    static constexpr std::array<std::string_view, 8> kViewable = {
        "txt", "html", "htm", "gif", "jpg", "js", "css", "pdf"};
    for (std::string_view v : kViewable)
        if (lower == v) return 7;
    return 8;
}
