/*
 * Builds HTML fragments as strings for form pages: inputs, styled text boxes, selects with
 * options, font tags and images. It also has two escapes, one for text and double-quoted
 * attributes and one for script strings. option passes its value through htmEscape. The other
 * builders append their arguments as given.
 */
#include "common/modCmnHtml.h"

namespace {

// Begins with "px;" so it completes the width: a width of "120" gives "width: 120px; height: 20px;
// ...".
constexpr std::string_view kBoxStyle =
    "px; height: 20px; border-style: solid; border-width: 1px; border-color: #006dba; text-align: left; "
    "font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000000;";

std::string input(std::string_view type, std::string_view name, std::string_view value, bool checked) {
    std::string s = "<INPUT TYPE=\"";
    s.append(type).append("\" NAME=\"").append(name).append("\" VALUE=\"").append(value).append("\"");
    if (checked) s += " CHECKED";
    s += ">";
    return s;
}

std::string box(std::string_view type, std::string_view name, std::string_view value, std::string_view width,
                std::string_view maxLength) {
    std::string s = "<INPUT TYPE=\"";
    s.append(type).append("\" NAME=\"").append(name).append("\" MAXLENGTH=\"").append(maxLength);
    s.append("\" VALUE=\"").append(value).append("\" STYLE=\"width: ").append(width).append(kBoxStyle);
    s += "\">";
    return s;
}

std::string option(std::string_view text, std::string_view value, bool selected) {
    // Strips one pair of surrounding double quotes. "\"ab\"" becomes ab, and "\"\"" becomes empty.
    // A lone quote is left and escaped to &quot;.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string s = "<OPTION VALUE=\"";
    s += htmEscape(value);
    s += "\"";
    if (selected) s += " SELECTED";
    s += ">";
    // The shown text is appended as given; only the value is escaped.
    s.append(text);
    return s;
}

} // namespace

std::string htmEscape(std::string_view text) {
    std::string out;
    // Reserves the input's size only; each entity makes the result longer.
    out.reserve(text.size());
    htmEscapeAppend(out, text);
    return out;
}

void htmEscapeAppend(std::string& out, std::string_view text) {
    size_t plain = 0;  // start of the run not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        // Letters and most other characters lie above '>', the highest of
        // the characters that are replaced.
        if (static_cast<unsigned char>(text[i]) > '>') continue;
        std::string_view entity;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        // A page line ends at a NUL: a value that holds one (sent by hand)
        // shows the replacement character instead of cutting the line.
        case '\0': entity = "&#65533;"; break;
        // Other bytes up to '>' pass unchanged, the single quote included. Every builder here
        // quotes its attributes with double quotes.
        default: continue;
        }
        // Flushes the plain run before the entity. For "a<b": "a" is appended, then "&lt;", then
        // plain becomes 2 and the final append adds "b".
        out.append(text.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    // Appends the last plain run; text with nothing to replace is appended whole here.
    out.append(text.data() + plain, text.size() - plain);
}

std::string htmFontBegin(std::string_view size, std::string_view color) {
    std::string s = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: ";
    s.append(size).append("; COLOR: ").append(color).append(";\">");
    return s;
}

std::string htmFontEnd() {
    return "</FONT>";
}

std::string htmImage(std::string_view name, std::string_view width, std::string_view height,
                     std::string_view border, std::string_view folder) {
    std::string s = "<IMG SRC=\"";
    // The path is folder + "/" + name, so an empty folder gives "/name".
    s.append(folder).append("/").append(name).append("\" WIDTH=\"").append(width);
    s.append("\" HEIGHT=\"").append(height).append("\" BORDER=\"").append(border).append("\">");
    return s;
}

std::string htmInputText(std::string_view name, std::string_view value, std::string_view width,
                         std::string_view maxLength) {
    return box("TEXT", name, value, width, maxLength);
}

std::string htmInputPassword(std::string_view name, std::string_view value, std::string_view width,
                             std::string_view maxLength) {
    return box("PASSWORD", name, value, width, maxLength);
}

std::string htmCheckbox(std::string_view name, std::string_view value) {
    return input("CHECKBOX", name, value, false);
}

std::string htmCheckboxChecked(std::string_view name, std::string_view value) {
    return input("CHECKBOX", name, value, true);
}

std::string htmRadio(std::string_view name, std::string_view value) {
    return input("RADIO", name, value, false);
}

std::string htmRadioChecked(std::string_view name, std::string_view value) {
    return input("RADIO", name, value, true);
}

std::string htmSelectBegin(std::string_view name, std::string_view width) {
    std::string s = "<SELECT NAME=\"";
    s.append(name).append("\" STYLE=\"width: ").append(width).append(kBoxStyle).append("\">");
    return s;
}

std::string htmOption(std::string_view text, std::string_view value) {
    return option(text, value, false);
}

std::string htmOptionSelected(std::string_view text, std::string_view value) {
    return option(text, value, true);
}

std::string htmSelectEnd() {
    return "</SELECT>";
}

std::string htmScriptStringEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of 128 and above are not special and pass unchanged, so multibyte characters are
        // copied as they are.
        const bool special = b < 32 || b == 127 || c == '\\' || c == '\'' || c == '"' || c == '<' ||
                             c == '>' || c == '&';
        if (!special) {
            out += c;
            continue;
        }
        // Writes each special byte as \x and two hex digits, high nibble first: '<' (0x3c) becomes
        // "\x3c".
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}
