// The about page: the logo and the version, whatever the start-up found.
#include "entry.h"

#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"

namespace {

// Passes the indent level and the text unchanged to lytPrintLine, so each printed HTML line below
// reads as its level and its text.
void line(int indent, std::string_view text) { lytPrintLine(indent, text); }

} // namespace

// Prints a whole HTML document of its own rather than going through lytHtmlHeader and the page
// frame the entry page uses. It takes no code or text, so nothing the start-up found can change
// what it prints.
void abtrspAboutShow() {
    try {
        line(0, "<HTML>");
        line(0, "<HEAD>");
        line(1, "<TITLE>Quorvel - About</TITLE>");
        line(1, R"(<style type="text/css"><!--)");
        line(2, ".td-data-12 { font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000000; }");
        line(1, "//--> </style>");
        line(0, "</HEAD>");
        line(0, "<BODY>");
        line(1, "<CENTER>");
        line(2, R"(<table border="0">)");
        line(3, "<tr>");
        line(4, R"(<td height="20px" colspan="3" class="td-data-12">&nbsp;</td>)");
        line(3, "</tr>");
        line(3, "<tr>");
        line(4, R"(<td align="center" colspan="3"><IMG SRC="../../images/qv/qvimg/qvlogo80x160.gif" WIDTH="160PX" HEIGHT="80PX" BORDER="0"></td>)");
        line(3, "</tr>");
        line(3, "<tr>");
        line(4, R"(<td height="20px" colspan="3" class="td-data-12">&nbsp;</td>)");
        line(3, "</tr>");
        line(3, "<tr>");
        line(4, R"(<td width="50px" class="td-data-12">Version</td>)");
        line(4, R"(<td width="30px" class="td-data-12">:</td>)");
        // The version shown is this fixed text; nothing here reads it from the configuration.
        line(4, R"(<td class="td-data-12">1.3.0</td>)");
        line(3, "</tr>");
        line(2, "</table>");
        line(1, "</CENTER>");
        line(0, "</BODY>");
        line(0, "</HTML>");
    } catch (...) {
        // A throw mid-page is only logged, so the client gets the page cut off at whatever was
        // already printed.
        cmnLogCaught("abtrspAboutShow");
    }
}
