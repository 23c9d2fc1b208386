/*
 * Chooses the character set a page is sent in and adapts text to it. chrsUnicodeSetting stores the
 * "uuc" form value, or a default, in the request context. chrsSetCharset and chrsSetFileCharset
 * send a 200 CGI header whose content type names that set. chrsSetCharset picks UTF-8 unless the
 * flag is not "1" and the ANSI code page is not 65001 (UTF-8); in that case chrsCharset maps a
 * three-letter language code to a set. chrsPageText and chrsShownCut treat text byte by byte under
 * any other code page and by UTF-8 characters under 65001.
 */
#include "common/modQvCharset.h"

#include "cmnInternal.h"
#include "common/RequestContext.h"
#include "platform/codepage.h"
#include "wtslob.hpp"

// When allow is false the form is not read. An empty or absent "uuc" value falls back to
// defaultFlag. Returns 0 on success, or 1 after logging if anything threw.
int32_t chrsUnicodeSetting(std::string_view defaultFlag, bool allow) {
    try {
        std::string flag;
        if (allow) flag = wts::getFormData(std::string("uuc"), std::nullopt).value_or("");
        if (flag.empty()) flag.assign(defaultFlag);
        requestContext().uuc = std::move(flag);
        return 0;
    } catch (...) {
        cmnLogCaught("chrsUnicodeSetting");
    }
    return 1;
}

namespace {

// Shared by both charset senders. The procedure name only labels the log entry when sending the
// header throws.
int32_t sendCharset(const char* procedure, const std::string& charset) {
    try {
        wts::setCgiHeader(std::string("200"), "text/html; charset=" + charset, std::nullopt);
        return 0;
    } catch (...) {
        cmnLogCaught(procedure);
    }
    return 1;
}

} // namespace

// If choosing the set throws, no header is sent and 1 is returned. Example: flag "0", code page
// 1252 and language "rus" send "text/html; charset=ISO-8859-5", while flag "1" sends UTF-8
// whatever the language.
int32_t chrsSetCharset(std::string_view unicodeFlag, std::string_view languageCode) {
    std::string charset = "UTF-8";
    try {
        // The pages' texts and the names in them are in the ANSI code page,
        // and a browser posts forms in the page's set: in UTF-8 no
        // language's own set can carry them.
        if (unicodeFlag != "1" && platform::ansiCodePage() != 65001) charset = chrsCharset(languageCode);
    } catch (...) {
        cmnLogCaught("chrsSetCharset");
        return 1;
    }
    return sendCharset("chrsSetCharset", charset);
}

// Under a code page other than 65001 the bytes pass through unchanged; otherwise the text goes
// through platform::wellFormedUtf8.
std::string chrsPageText(std::string_view text) {
    if (platform::ansiCodePage() != 65001) return std::string(text);
    return platform::wellFormedUtf8(text);
}

// Returns the byte offset at which to cut text so that keep characters stay, or npos when text has
// fewer than from characters. If text has no more than keep characters, the cut is text.size().
size_t chrsShownCut(std::string_view text, size_t keep, size_t from) {
    // In a single-byte code page every byte is a character.
    if (platform::ansiCodePage() != 65001) return text.size() < from ? std::string_view::npos : keep;
    size_t chars = 0;
    size_t cut = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        // A UTF-8 sequence's continuation bytes start no character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Example: "aéb" is the bytes 61 C3 A9 62. Lead bytes sit at 0, 1 and 3, so with keep 1
        // the cut is 1 and chars ends at 3; from 3 returns 1, and from 4 returns npos.
        if (chars == keep) cut = i;
        ++chars;
    }
    return chars < from ? std::string_view::npos : cut;
}

// Unlike chrsSetCharset, this ignores the unicode flag and the code page and always names the
// language's own set.
int32_t chrsSetFileCharset(std::string_view languageCode) {
    return sendCharset("chrsSetFileCharset", chrsCharset(languageCode));
}

// Linear search over the table. An unknown or empty code, or a throw, gives ISO-8859-1; for
// example "heb" gives "ISO-8859-8-I".
std::string chrsCharset(std::string_view languageCode) {
    static constexpr struct {
        std::string_view code;
        std::string_view charset;
    } kCharsets[] = {
        {"ara", "ISO-8859-6"},
        {"cat", "ISO-8859-1"}, {"dan", "ISO-8859-1"}, {"dut", "ISO-8859-1"}, {"eng", "ISO-8859-1"},
        {"fin", "ISO-8859-1"}, {"fre", "ISO-8859-1"}, {"ger", "ISO-8859-1"}, {"ita", "ISO-8859-1"},
        {"nob", "ISO-8859-1"}, {"nno", "ISO-8859-1"}, {"oci", "ISO-8859-1"}, {"por", "ISO-8859-1"},
        {"spa", "ISO-8859-1"}, {"swe", "ISO-8859-1"},
        {"epo", "ISO-8859-3"},
        {"heb", "ISO-8859-8-I"},
        {"hun", "ISO-8859-2"}, {"rum", "ISO-8859-2"}, {"slv", "ISO-8859-2"},
        {"jpn", "SHIFT_JIS"},
        {"kor", "EUC-KR"},
        {"rus", "ISO-8859-5"},
        {"zhs", "gb2312"},
        {"zht", "BIG5"},
    };
    try {
        for (const auto& c : kCharsets) {
            if (c.code == languageCode) return std::string(c.charset);
        }
    } catch (...) {
        cmnLogCaught("chrsCharset");
    }
    return "ISO-8859-1";
}
