// The logon types page: which kinds of account may log on (properties 1 to
// 3 of the main configuration: administrators, users, anonymous visitors).
// The built-in administrator's right is shown as always granted.
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "wtslob.hpp"

#include <stdexcept>

namespace {

// The folder passed to every htmImage call on this page.
const char* const kImages = "../../images/qv/qvimg";

void cell(std::string_view line) { lytPrintLine(14, line); }

// Every row has four columns: a 120px blank, the two given cells, then an 80px blank. The header,
// separator and checkbox rows therefore line up.
void row(std::string_view second, std::string_view third) {
    lytPrintLine(13, "<TR>");
    cell("<TD WIDTH=\"120PX\">&nbsp;</TD>");
    cell(second);
    cell(third);
    cell("<TD WIDTH=\"80PX\">&nbsp;</TD>");
    lytPrintLine(13, "</TR>");
}

} // namespace

void cfgfShowFormBodyLogonType(int16_t id, int16_t kind) {
    try {
        (void)id;
        if (kind == kCfgMsgErrorFinal) return;
        // The id argument is ignored and form 56 is always printed. Only kCfgMsgErrorFinal prints
        // no body.
        cfgfShowFormBodyLogonTypeEditable(56);
    } catch (...) {
        cmnLogCaught("cfgfShowFormBodyLogonType");
    }
}

void cfgfShowFormBodyLogonTypeEditable(int16_t id) {
    try {
        (void)id;
        // Both font openings are built once and reused. The 5px one keeps the blank cells of the
        // thin separator row from growing taller than its 5px height.
        const std::string font11 = htmFontBegin("11PX", "#000066");
        const std::string font5 = htmFontBegin("5PX", "#000066");
        cfgpFormTableBegin(56);
        row("<TD WIDTH=\"100PX\"><CENTER>" + font11 + "<B>" + cmnText(11840, "*Grant") +
                "</B></FONT></CENTER></TD>",
            "<TD>" + font11 + "&nbsp;<B> " + cmnText(11841, "*Account Type") + "</B></FONT></TD>");
        lytPrintLine(13, "<TR>");
        cell("<TD WIDTH=\"120PX\" HEIGHT=\"5PX\">" + font5 + "&nbsp;</FONT></TD>");
        // A 1x1 gray image stretched to 90px and to 90% width draws a thin rule under each column
        // heading.
        cell("<TD WIDTH=\"100PX\" HEIGHT=\"5PX\" VALIGN=\"TOP\"><CENTER>" +
             htmImage("gray_h1x1.gif", "90", "1", "0", kImages) + "</CENTER></TD>");
        cell("<TD HEIGHT=\"5PX\" VALIGN=\"TOP\">" + htmImage("gray_h1x1.gif", "90%", "1", "0", kImages) + "</TD>");
        cell("<TD WIDTH=\"80PX\" HEIGHT=\"5PX\">" + font5 + "&nbsp;</FONT></TD>");
        lytPrintLine(13, "</TR>");
        // The built-in administrator gets a checked picture rather than an input. Nothing is
        // posted for it, so it cannot be taken away here.
        row("<TD WIDTH=\"100PX\"><CENTER>" + htmImage("chk_yes11x11.gif", "11", "11", "0", kImages) +
                "</CENTER></TD>",
            "<TD>" + font11 + "&nbsp; " + cmnText(11842, "*Pre-defined Administrator - local logon only") +
                "</FONT></TD>");
        struct Kind {
            int property;
            uint16_t text;
            const char* defaultText;
        };
        // All three boxes share the field kCfgFldLogonRight and post their property number as the
        // value. A box shows checked only when its property is exactly "1".
        const Kind kinds[] = {{kCfgMainAdministrator, 11843, "*Administrator"},
                              {kCfgMainUser, 11844, "*User"},
                              {kCfgMainAnonymous, 11845, "*Anonymous"}};
        for (const Kind& k : kinds) {
            const std::string value = std::to_string(k.property);
            const char* checked = cfgMain.property(k.property) == "1" ? " CHECKED" : "";
            row("<TD WIDTH=\"100PX\"><CENTER><INPUT TYPE=CHECKBOX NAME=\"" + std::string(kCfgFldLogonRight) +
                    "\" VALUE=\"" + value + "\"" + checked +
                    "></CENTER></TD>",
                "<TD>" + font11 + "&nbsp; " + cmnText(k.text, k.defaultText) + "</FONT></TD>");
        }
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgfShowFormBodyLogonTypeEditable");
    }
}

bool cfgpFormDataRetrieve4LogonAcct(std::array<std::string, 3>& rights) {
    try {
        std::array<std::string, 3> granted = {"0", "0", "0"};
        // Checked boxes post one value each under the shared name, read here by index 1..count;
        // unchecked boxes post nothing and so stay "0".
        const int32_t count = wts::countFormData(std::string(kCfgFldLogonRight));
        for (int32_t n = 1; n <= count; ++n) {
            const std::optional<std::string> v = wts::getFormData(std::string(kCfgFldLogonRight), std::to_string(n));
            // A count that overstates the readable values throws. The exception is logged, false
            // is returned and rights is left untouched.
            if (!v) throw std::runtime_error("A posted logon type could not be read");
            const std::string_view value = cmnTrimBlanks(*v);
            // The value is mapped back by its digit, so "1", "2" and "3" set granted[0..2]; this
            // matches only while the three properties are numbered 1 to 3. For example, posting
            // "1" and "3" gives {"1","0","1"}. Any other value is ignored.
            if (value == "1" || value == "2" || value == "3") granted[size_t(value[0] - '1')] = "1";
        }
        rights = granted;
        return true;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cfgpFormDataRetrieve4LogonAcct", "WARN");
        return false;
    } catch (...) {
        cmnLogCaught("cfgpFormDataRetrieve4LogonAcct");
        return false;
    }
}

void cfgpDataProcess4LogonType(int16_t id) {
    try {
        std::array<std::string, 3> rights;
        // On a failed read no property is changed, so the stored logon rights stay as they were.
        if (!cfgpFormDataRetrieve4LogonAcct(rights)) {
            cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
            return;
        }
        // The three properties are written only together, straight from the fully read array.
        cfgMain.setProperty(kCfgMainAdministrator, rights[0]);
        cfgMain.setProperty(kCfgMainUser, rights[1]);
        cfgMain.setProperty(kCfgMainAnonymous, rights[2]);
        cfgpCfgFileMainSave(id);
    } catch (...) {
        cmnLogCaught("cfgpDataProcess4LogonType");
    }
}
