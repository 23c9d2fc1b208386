// The common page frame of the page programs (entry page, configuration
// program, file manager): document head, banner and menu row, content row,
// footer; the session fields that every form and link carries; and the
// layout hooks through which each program fills the places where pages
// differ.
//
// A page is printed in this order, after the content-type header and the
// help topic are set:
//   lytHtmlHeader(pageKind); lytPageHeader(menuKind); lytPageBodyBegin();
//   ...content...; lytPageBodyEnd(); lytPageFooter();
// Every line goes out through the CGI runtime library's CPrint, one call per
// line, with its indent of spaces.
//
//   program                page kind  menu kind
//   entry page qv.exe          1          1
//   configuration qvcfg.exe    3          3
//   file manager qvfile.exe    4          2
//
// Layout hooks. Each program binds its four hooks once, at the start of its
// Main, before it prints a page:
//
//   LayoutHooks hooks;
//   hooks.pageStyleSheet = lnvsStyleSheet;    // printed in the head
//   hooks.pageScript = lytScriptInclude;      // in the head, after the style sheet
//   hooks.bannerSearchBox = nullptr;          // banner row, after the site image
//   hooks.footerForms = cfgFooterForms;       // after the page table
//   lytLayoutHooksSet(hooks);
//
// A hook left empty prints nothing. The frame calls the hooks through
// lytPageStyleSheet(), lytPageScript(kind), lytBannerSearchBox() and
// lytFooterForms(). lytScriptInclude is the shared instance of pageScript for
// the pages that include the script generator's script (page kinds 3 and 4).
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct LayoutHooks {
    std::function<void()> pageStyleSheet;    // lytPageStyleSheet
    std::function<void(int)> pageScript;     // lytPageScript(page kind)
    std::function<void()> bannerSearchBox;   // lytBannerSearchBox
    std::function<void()> footerForms;       // lytFooterForms
};

// Binds the program's hooks (replacing any bound before).
void lytLayoutHooksSet(LayoutHooks hooks);

// The hooks as the frame calls them; an unbound hook prints nothing.
void lytPageStyleSheet();
void lytPageScript(int pageKind);
void lytBannerSearchBox();
void lytFooterForms();

// The script include of the configuration pages and the file manager:
//  <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=..&ui=..&ut=..&fcb=104&lf=..&lng=..&uuc=..&ecc={kind}"></SCRIPT>
// (indent 1), values URL-encoded.
void lytScriptInclude(int pageKind);

// Session fields.

// The query of the page's links (no leading "?"): pts, ui, ut, fcb, lf,
// lng, uuc, dfdrttp, dfdrtpa, dfdrpr, dfdrcn, dfdrsk, every value
// URL-encoded, every pair present.
std::string lytLinkQueryString();

// Prints the hidden inputs of a form, one per line after indent:
//  <INPUT TYPE=HIDDEN NAME="ut" VALUE="...">
// ui (when withUi), ut, fcb, lng, uuc, pts, dfdrttp, dfdrtpa, dfdrpr,
// dfdrcn, fcfdtpt, fcfdals, fcfdprn, fcfdcrt, fcitm, lf; values escaped for
// HTML. With ui and ut both empty, the context fields and lf are empty; for
// a request of user type "3", lf is empty.
void lytFormInputEntriesCommon(std::string_view indent, std::string_view fcb, std::string_view ui,
                               std::string_view ut, bool withUi);

// URL encoding of one query value, as the CGI runtime library does it.
std::string lytUrlEncode(std::string_view value);

// The frame.
void lytHtmlHeader(int pageKind);
void lytHtmlHeader4SiteTitle(int pageKind);
void lytHtmlHeader4Style();
void lytPageHeader(int menuKind);
void lytPageHeader4Logo();
void lytPageHeader4Site();
void lytPageHeader4Menu(int menuKind);
void lytPageBodyBegin();
void lytPageBodyEnd();
void lytPageFooter();

// Prints indent spaces and the line through CPrint.
void lytPrintLine(int indent, std::string_view line);
