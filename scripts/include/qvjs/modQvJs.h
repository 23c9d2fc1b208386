// The script generator qvjs.exe: the JavaScript that the configuration pages
// and the file manager page include with
//   <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=..&ui=..&ut=..&fcb=104&lf=..&lng=..&uuc=..&ecc=N">
// Every printer writes whole lines through the CGI runtime library's CPrint,
// one call per line: two blanks before a function head, four more per level
// of nesting inside it, and "  }" at its end.
//
// What the printers put into the script comes from the request context
// (RequestContext.h) as the request road leaves it: lng, uuc, ui, ut, the
// new pts and lf; and from the language texts of the request (qvTexts.h).
// Every text is escaped for a script string literal (jsString); every value
// that goes into a URL is URL-encoded first (lytUrlEncode, the CGI runtime
// library's URL encoding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The request road: GET only, validation, new stamps, language, then
// jssScriptShow with the request's `ecc`. Returns the process exit code.
int qvjsMain();

// Prints the four common functions, then by page kind: 2 jsnNavItemClick and
// jslFormSubmit; 3 jsnNavItemClick and jscFormSubmit; 4 jsfScriptShow; any
// other kind nothing more.
void jssScriptShow(int ecc);

// The common functions: menu_logoff_click, menu_item_click, qv_help_topic,
// qv_about.
void jssCommonFunctions();

// The page kind of the request field `ecc` as sent: a decimal number with
// optional blanks around it, an optional sign and fraction (rounded half to
// even), within the 32-bit range; nullopt for anything else ("" too).
std::optional<int> jssScriptSelector(std::string_view ecc);

// Configuration pages (page kinds 2 and 3).
void jsnNavItemClick();          // nav_item_click(oForm, sItem)
void jslFormSubmit();            // form_submit(oForm) that only posts
void jscFormSubmit();            // form_submit(oForm) with the checks of the page's form
void jscFormSubmit4UploadTempFolder(int indent);
void jscFormSubmit4UserHomeFolder(int indent);
void jscFormSubmit4Root(int indent);
void jscFormSubmit4UserDelete(int indent);

// File manager page (page kind 4): the sixteen file-list functions in order.
void jsfScriptShow();
void jsfFdrBtnClick();
void jsfFlsBtnClickFldrUp();
void jsfFlsBtnClickFldrTop();
void jsfFlsBtnListNew();
void jsfFlsBtnListOpen();
void jsfFlsBtnListCopy();
void jsfFlsBtnListPaste();
void jsfFlsBtnListRename();
void jsfFlsBtnListDelete();
void jsfFlsBtnClipView();
void jsfFlsBtnClipClear();
void jsfFdrBtnClickDownload();
void jsfFdrBtnClickUpload();
void jsfFdrSelectedItem();
void jsfFdrSelectedItems();
void jsfFlsUncheckRemainItems();

// Helpers shared by the printers.

// Prints indent blanks and the line.
void jsLine(int indent, std::string_view line);

// A text as a double-quoted script string literal, quotes included: a
// backslash, the double quote, "<", ">" and every control byte are written
// as escapes, so no text can end the literal or the script (a single quote
// cannot end a double-quoted literal and stays as it is).
std::string jsString(std::string_view text);

// The language text of a number, with the table's built-in default.
std::string jsText(int number);
