// Small HTML builders: each returns one piece of markup and prints nothing;
// the caller joins the pieces into a line and prints it.
//
// Arguments are placed as given, without escaping or trimming, so callers
// pass text in the form in which it is to stand in the markup: data (user
// ids, names, aliases) already escaped for HTML, markup such as "&nbsp;"
// as it is. Attribute values stand in double quotes.
//
// The one exception is the value of an option (htmOption,
// htmOptionSelected): it is data, and the builder writes it in double
// quotes and escapes it for HTML itself, so pass it raw. A value given
// already enclosed in double quotes (such as the two characters "" for the
// empty entry of a list) is taken without those quotes.
#pragma once

#include <string>
#include <string_view>

// <FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: {size}; COLOR: {color};">
std::string htmFontBegin(std::string_view size, std::string_view color);
std::string htmFontEnd();
// <IMG SRC="{folder}/{name}" WIDTH=".." HEIGHT=".." BORDER="..">
std::string htmImage(std::string_view name, std::string_view width, std::string_view height,
                     std::string_view border, std::string_view folder);
std::string htmInputText(std::string_view name, std::string_view value, std::string_view width,
                         std::string_view maxLength);
std::string htmInputPassword(std::string_view name, std::string_view value, std::string_view width,
                             std::string_view maxLength);
std::string htmCheckbox(std::string_view name, std::string_view value);
std::string htmCheckboxChecked(std::string_view name, std::string_view value);
std::string htmRadio(std::string_view name, std::string_view value);
std::string htmRadioChecked(std::string_view name, std::string_view value);
std::string htmSelectBegin(std::string_view name, std::string_view width);
// <OPTION VALUE="{value, escaped}">{text}
std::string htmOption(std::string_view text, std::string_view value);
std::string htmOptionSelected(std::string_view text, std::string_view value);
std::string htmSelectEnd();

// HTML escaping of a value for text or a double-quoted attribute: & < > "
// become &amp; &lt; &gt; &quot;.
std::string htmEscape(std::string_view text);
// The same, appended to out (no text of its own made).
void htmEscapeAppend(std::string& out, std::string_view text);

// Escaping of a value for a JavaScript string literal in either quote: \ ' "
// and the characters that could end a script element or an attribute (< >
// &), line breaks and every control character become \xHH. The result holds
// no quote of either kind, so it may stand inside '...' or "..."; inside an
// HTML attribute, pass it through htmEscape as well.
std::string htmScriptStringEscape(std::string_view text);
