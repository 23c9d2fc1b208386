// The script of a page kind and the functions every page uses.
#include "qvjs/modQvJs.h"

#include "common/RequestContext.h"
#include "common/modCmnLanguage.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "wtslob.hpp"

#include <cstdint>

namespace {

// Window feature string, passed as the third argument of window.open, for the help popup.
constexpr std::string_view kHelpWindow =
    "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=500,Height=550";
constexpr std::string_view kAboutWindow =
    "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=380,Height=380";

} // namespace

// jsLine only forwards to lytPrintLine, so the indent blanks and the line ending are that
// function's.
void jsLine(int indent, std::string_view line) { lytPrintLine(indent, line); }

// Example: the text a"b<c becomes "a\"b\x3Cc", quotes included.
std::string jsString(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Writing "<" and ">" as \x3C and \x3E means no escaped text can contain "</script>",
        // which would otherwise end the script block early.
        case '<': out += "\\x3C"; break;
        case '>': out += "\\x3E"; break;
        default:
            // Remaining control bytes and DEL become \x plus the high and low nibble, so 0x1B
            // gives "\x1B". Bytes from 0x80 up pass unchanged because c is unsigned.
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

// The number is narrowed to 16 bits for cmnText, and every text number used by the printers is
// below 65536.
std::string jsText(int number) { return cmnText(uint16_t(number)); }

// All parsing is done by cmnLongFromStringChecked; when it returns nullopt, road prints no script
// at all.
std::optional<int> jssScriptSelector(std::string_view ecc) {
    return cmnLongFromStringChecked(ecc);
}

void jssCommonFunctions() {
    const RequestContext& rc = requestContext();
    const std::string uuc = lytUrlEncode(rc.uuc);
    const std::string lng = lytUrlEncode(rc.lng);

    jsLine(2, "function menu_logoff_click() {");
    jsLine(6, "window.location.href=\"qv.exe\";");
    jsLine(2, "}");

    jsLine(2, "function menu_item_click(oForm) {");
    jsLine(6, "oForm.submit();");
    jsLine(2, "}");

    jsLine(2, "function qv_help_topic(sTopic) {");
    jsLine(6, "window.open(" + jsString("qvhlp.exe?uuc=" + uuc + "&lng=" + lng + "&htpc=") + " + sTopic, \"qv_help\", " +
                  jsString(kHelpWindow) + ");");
    jsLine(2, "}");

    jsLine(2, "function qv_about() {");
    jsLine(6, "window.open(" + jsString("qvabout.exe?uuc=" + uuc + "&lng=" + lng) + ", \"qvabout\", " +
                  jsString(kAboutWindow) + ");");
    jsLine(2, "}");
}

// The common functions are always printed first, so an unknown kind such as 0, 1 or 5 gets those
// four functions and nothing else.
void jssScriptShow(int ecc) {
    jssCommonFunctions();
    switch (ecc) {
    case 2:
        jsnNavItemClick();
        jslFormSubmit();
        break;
    case 3:
        jsnNavItemClick();
        jscFormSubmit();
        break;
    case 4:
        jsfScriptShow();
        break;
    default:
        break;
    }
}
