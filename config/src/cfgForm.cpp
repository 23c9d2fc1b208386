// Form rows of the configuration pages: the five-column grid, the radio row
// and the ten-cell checkbox grid; option lists and three-entry arrays.
#include "config/cfgForm.h"
#include "config/cfgPage.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnInstall.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvDir.h"

#include <string>

namespace {

// Each font opener is built once, before any page prints, and opens a FONT tag that every user
// closes with "</FONT>": kCaptionFont for captions, kFont11 for values and labels, and the red
// ones for the required mark and the X of a disabled choice.
const std::string kCaptionFont = htmFontBegin("12PX", "#000066");
const std::string kFont11 = htmFontBegin("11PX", "#000066");
const std::string kRed11 = htmFontBegin("11PX", "#FF0000");
const std::string kRed12 = htmFontBegin("12PX", "#FF0000");

// Row tags go out with lytPrintLine's first argument 13 and cells with 14; the table lines of
// cfgpFormTableBegin use 12 and the closing form tag 11.
void row(std::string_view line) { lytPrintLine(13, line); }
void cell(std::string_view line) { lytPrintLine(14, line); }

// The id is narrowed to uint16_t for cmnText, and def is the text used by the lookup as its
// fallback.
std::string text(int32_t id, std::string_view def) { return cmnText(uint16_t(id), def); }

// Only a tick of exactly "1" checks the box; "", "0", " 1" or anything else leaves it unchecked.
std::string box(std::string_view name, std::string_view value, std::string_view tick) {
    return tick == "1" ? htmCheckboxChecked(name, value) : htmCheckbox(name, value);
}

// Copies a view into a std::string so that views and strings can be joined with +.
std::string s(std::string_view v) { return std::string(v); }

// One row of the five-column grid with a single value cell.
void row5(bool required, bool caption, int32_t captionId, std::string_view captionDefault,
          std::string_view valueCell) {
    // The required begin puts a red asterisk in the second cell; the caption cell, filled or
    // empty, keeps the same 170px width so the columns line up from row to row.
    if (required)
        cfgfTR5ColsBeginRequired();
    else
        cfgfTR5ColsBegin();
    if (caption)
        cfgfTR5ColsCaption(captionId, captionDefault);
    else
        cfgfTR5ColsCaptionEmpty();
    // valueCell must be a whole TD element, opening and closing tag, as each caller builds it;
    // row5 adds nothing around it.
    cell(valueCell);
    // A row is thus 80px, 10px, 170px, the value cell, then a 100px pad.
    cfgfTR5ColsEnd();
}

// The cell openers lack their "</TD>", which every caller appends: kCell350 is a fixed-width value
// cell, kSpan3 spans three columns, and kSpan6 spans the six inner cells of the ten-cell grid.
constexpr std::string_view kCell350 = "<TD WIDTH=\"350PX\">";
constexpr std::string_view kSpan3 = "<TD COLSPAN=\"3\">";
constexpr std::string_view kSpan6 = "<TD COLSPAN=\"6\">";

void dropdownRow(std::string_view procedure, bool caption, int32_t captionId, std::string_view captionDefault,
                 std::string_view cellStart, std::string_view name, const DropdownOptions& options,
                 bool tenCells) {
    // In the ten-cell grid the caption is always printed and the caption flag is ignored; an
    // exception is logged under the public caller's name in procedure and is not passed on.
    try {
        if (tenCells) {
            cfgfTR10To5ColsBegin();
            cfgfTR10To5ColsCaption(captionId, captionDefault);
        } else {
            cfgfTR5ColsBegin();
            if (caption)
                cfgfTR5ColsCaption(captionId, captionDefault);
            else
                cfgfTR5ColsCaptionEmpty();
        }
        // The select is named name and given the width "220"; the options follow, and this
        // function closes both the select and its cell.
        cell(s(cellStart) + htmSelectBegin(name, "220"));
        cfgfShowDropdownOptions(options);
        cell("</SELECT></TD>");
        if (tenCells)
            cfgfTR10To5ColsEnd();
        else
            cfgfTR5ColsEnd();
    } catch (...) {
        cmnLogCaught(std::string(procedure).c_str());
    }
}

} // namespace

// ---- the form around the rows

void cfgpFormTableBegin(int16_t id) {
    // Must be paired with cfgpFormTableEnd, which closes the table, the centering and the form in
    // the reverse order; the rows are printed between the two calls.
    cfgHtmlFormBegin(id);
    lytPrintLine(12, "<CENTER>");
    lytPrintLine(12, "<TABLE WIDTH=\"100%\">");
}

void cfgpFormTableEnd() {
    lytPrintLine(12, "</TABLE>");
    lytPrintLine(12, "</CENTER>");
    lytPrintLine(11, "</FORM>");
}

// ---- five-column grid

void cfgfTR5ColsBegin() {
    // The second, 10px cell stays blank here; cfgfTR5ColsBeginRequired puts the red asterisk there
    // instead.
    row("<TR>");
    cell("<TD WIDTH=\"80PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"10PX\">&nbsp;</TD>");
}

void cfgfTR5ColsBeginRequired() {
    row("<TR>");
    cell("<TD WIDTH=\"80PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"10PX\">" + kRed11 + "*</FONT></TD>");
}

// The looked-up text is printed as it is, followed by a colon.
void cfgfTR5ColsCaption(int32_t captionId, std::string_view captionDefault) {
    cell("<TD WIDTH=\"170PX\">" + kCaptionFont + text(captionId, captionDefault) + ":</FONT></TD>");
}

void cfgfTR5ColsCaptionEmpty() { cell("<TD WIDTH=\"170PX\">&nbsp;</TD>"); }

void cfgfTR5ColsEnd() {
    cell("<TD WIDTH=\"100PX\">&nbsp;</TD>");
    row("</TR>");
}

// The Edit wrappers differ only in the asterisk, in the cell start (350px or three columns) and in
// text or password input; width and maxLength go to htmInput* unchanged, as text.
void cfgfTR5ColsEditTextRequired(int32_t id, std::string_view def, std::string_view name, std::string_view value,
                                 std::string_view width, std::string_view maxLength) {
    row5(true, true, id, def, s(kCell350) + htmInputText(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditTextOptional(int32_t id, std::string_view def, std::string_view name, std::string_view value,
                                 std::string_view width, std::string_view maxLength) {
    row5(false, true, id, def, s(kCell350) + htmInputText(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditPasswordRequired(int32_t id, std::string_view def, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength) {
    row5(true, true, id, def, s(kCell350) + htmInputPassword(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditTextRequiredSpan3(int32_t id, std::string_view def, std::string_view name,
                                      std::string_view value, std::string_view width, std::string_view maxLength) {
    row5(true, true, id, def, s(kSpan3) + htmInputText(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditTextOptionalSpan3(int32_t id, std::string_view def, std::string_view name,
                                      std::string_view value, std::string_view width, std::string_view maxLength) {
    row5(false, true, id, def, s(kSpan3) + htmInputText(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditPasswordRequiredSpan3(int32_t id, std::string_view def, std::string_view name,
                                          std::string_view value, std::string_view width,
                                          std::string_view maxLength) {
    row5(true, true, id, def, s(kSpan3) + htmInputPassword(name, value, width, maxLength) + "</TD>");
}

void cfgfTR5ColsEditPasswordOptionalSpan3(int32_t id, std::string_view def, std::string_view name,
                                          std::string_view value, std::string_view width,
                                          std::string_view maxLength) {
    row5(false, true, id, def, s(kSpan3) + htmInputPassword(name, value, width, maxLength) + "</TD>");
}

// Dropdown rows always use the begin without an asterisk.
void cfgfTR5ColsEditDropdownOptional(int32_t id, std::string_view def, std::string_view name,
                                     const DropdownOptions& options) {
    dropdownRow("cfgfTR5ColsEditDropdownOptional", true, id, def, kCell350, name, options, false);
}

void cfgfTR5ColsEditDropdownOptionalSpan3(int32_t id, std::string_view def, std::string_view name,
                                          const DropdownOptions& options) {
    dropdownRow("cfgfTR5ColsEditDropdownOptionalSpan3", true, id, def, kSpan3, name, options, false);
}

void cfgfTR5ColsEditDropdownNoCaptionSpan3(std::string_view name, const DropdownOptions& options) {
    // With no caption, id 0 and "" are never looked up.
    dropdownRow("cfgfTR5ColsEditDropdownNoCaptionSpan3", false, 0, "", kSpan3, name, options, false);
}

// The value is printed as given inside the font, so the caller passes text that is ready to show
// in HTML.
void cfgfTR5ColsRead(int32_t id, std::string_view def, std::string_view value) {
    row5(false, true, id, def, s(kCell350) + kFont11 + s(value) + "</FONT></TD>");
}

void cfgfTR5ColsReadSpan3(int32_t id, std::string_view def, std::string_view value) {
    row5(false, true, id, def, s(kSpan3) + kFont11 + s(value) + "</FONT></TD>");
}

// A no-break space comes before the text, so it starts a little in from the cell edge.
void cfgfTR5ColsReadNoCaption(std::string_view textValue) {
    row5(false, false, 0, "", s(kCell350) + kFont11 + "&nbsp;" + s(textValue) + "</FONT></TD>");
}

// Here the label follows the box after a no-break space; the Span3 variant below adds none.
void cfgfTR5ColsEditOneCheckboxNoCaption(int32_t labelId, std::string_view labelDefault, std::string_view name,
                                         std::string_view value, std::string_view tick) {
    row5(false, false, 0, "",
         s(kCell350) + box(name, value, tick) + kFont11 + "&nbsp;" + text(labelId, labelDefault) + "</FONT></TD>");
}

void cfgfTR5ColsEditOneCheckboxSpan3(int32_t id, std::string_view def, std::string_view name,
                                     std::string_view value, std::string_view tick, int32_t labelId,
                                     std::string_view labelDefault) {
    row5(false, true, id, def,
         s(kSpan3) + box(name, value, tick) + kFont11 + text(labelId, labelDefault) + "</FONT></TD>");
}

void cfgfInputHidden(std::string_view name, std::string_view value) {
    // Name and value are put between quotes as given.
    lytPrintLine(12, "<INPUT TYPE=HIDDEN NAME=\"" + s(name) + "\" VALUE=\"" + s(value) + "\">");
}

void cfgfShowDropdownOptions(const DropdownOptions& options) {
    // Only an entry with selected == 1 is printed as selected; texts and values go to htmOption*
    // as stored, and the list builders below have already escaped the texts. An exception stops
    // the remaining options.
    try {
        for (const DropdownOption& o : options)
            lytPrintLine(15, o.selected == 1 ? htmOptionSelected(o.text, o.value) : htmOption(o.text, o.value));
    } catch (...) {
        cmnLogCaught("cfgfShowDropdownOptions");
    }
}

// ---- radio row

void cfgfTR7To5ColsEditThreeRadioboxes(int32_t id, std::string_view def, const Text3& names, const Text3& values,
                                       const Ids3& labelIds, const Text3& labelDefaults, const Text3& ticks,
                                       const Text3& enabled) {
    // The three 107px radio cells take the place of the single 350px value cell;
    // cfgfTR7To5ColsThreeRadioboxes also closes the row.
    try {
        cfgfTR5ColsBegin();
        cfgfTR5ColsCaption(id, def);
        cfgfTR7To5ColsThreeRadioboxes(names, values, labelIds, labelDefaults, ticks, enabled);
    } catch (...) {
        cmnLogCaught("cfgfTR7To5ColsEditThreeRadioboxes");
    }
}

void cfgfTR7To5ColsThreeRadioboxes(const Text3& names, const Text3& values, const Ids3& labelIds,
                                   const Text3& labelDefaults, const Text3& ticks, const Text3& enabled) {
    try {
        // Entries 0 to 2 of each array are taken by index, then the row is closed once.
        for (size_t i = 0; i < 3; ++i)
            cfgfTR7To5ColsOneOfThreeRadiobox(names[i], values[i], labelIds[i], labelDefaults[i], ticks[i],
                                             enabled[i]);
        cfgfTR5ColsEnd();
    } catch (...) {
        cmnLogCaught("cfgfTR7To5ColsThreeRadioboxes");
    }
}

void cfgfTR7To5ColsOneOfThreeRadiobox(std::string_view name, std::string_view value, int32_t labelId,
                                      std::string_view labelDefault, std::string_view tick,
                                      std::string_view enabled) {
    try {
        const std::string label = text(labelId, labelDefault);
        // When enabled is "1" a radio is printed, checked when tick is "1". Otherwise a red bold X
        // and the label are printed with no input, so that choice can never be posted.
        if (enabled == "1") {
            const std::string radio = tick == "1" ? htmRadioChecked(name, value) : htmRadio(name, value);
            cell("<TD WIDTH=\"107PX\">" + radio + kFont11 + label + "</FONT></TD>");
        } else {
            cell("<TD WIDTH=\"107PX\">" + kRed11 + "<B>X</B></FONT>" + kFont11 + "&nbsp;&nbsp;" + label +
                 "</FONT></TD>");
        }
    } catch (...) {
        cmnLogCaught("cfgfTR7To5ColsOneOfThreeRadiobox");
    }
}

// ---- ten-cell grid

void cfgfTR10To5ColsBegin() {
    // The ten-cell grid starts narrower than the five-column one (60px against 80px) to leave room
    // for its six inner cells.
    row("<TR>");
    cell("<TD WIDTH=\"60PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"10PX\">&nbsp;</TD>");
}

void cfgfTR10To5ColsBeginRequired() {
    row("<TR>");
    cell("<TD WIDTH=\"60PX\">&nbsp;</TD>");
    // The asterisk here uses the 12px red font, the five-column one the 11px red font.
    cell("<TD WIDTH=\"10PX\">" + kRed12 + "*</FONT></TD>");
}

void cfgfTR10To5ColsCaption(int32_t id, std::string_view def) {
    cell("<TD WIDTH=\"140PX\">" + kCaptionFont + text(id, def) + ":</FONT></TD>");
}

void cfgfTR10To5ColsCaptionEmpty() { cell("<TD WIDTH=\"140PX\">&nbsp;</TD>"); }

void cfgfTR10To5ColsEnd() {
    cell("<TD WIDTH=\"50PX\">&nbsp;</TD>");
    row("</TR>");
}

// cfgfTR10To5ColsEditTextInput closes the row itself, so no separate end call follows.
void cfgfTR10To5ColsEditTextRequired(int32_t id, std::string_view def, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength) {
    try {
        cfgfTR10To5ColsBeginRequired();
        cfgfTR10To5ColsCaption(id, def);
        cfgfTR10To5ColsEditTextInput(name, value, width, maxLength);
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditTextRequired");
    }
}

void cfgfTR10To5ColsEditTextOptional(int32_t id, std::string_view def, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength) {
    try {
        cfgfTR10To5ColsBegin();
        cfgfTR10To5ColsCaption(id, def);
        cfgfTR10To5ColsEditTextInput(name, value, width, maxLength);
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditTextOptional");
    }
}

// Prints the input cell and ends the row, so it must come after a begin and a caption.
void cfgfTR10To5ColsEditTextInput(std::string_view name, std::string_view value, std::string_view width,
                                  std::string_view maxLength) {
    try {
        cell(s(kSpan6) + htmInputText(name, value, width, maxLength) + "</TD>");
        cfgfTR10To5ColsEnd();
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditTextInput");
    }
}

// Unlike its neighbours this row has no catch, so an exception reaches the caller.
void cfgfTR10To5ColsRead(int32_t id, std::string_view def, std::string_view value) {
    cfgfTR10To5ColsBegin();
    cfgfTR10To5ColsCaption(id, def);
    cell(s(kSpan6) + kFont11 + s(value) + "</FONT></TD>");
    cfgfTR10To5ColsEnd();
}

void cfgfTR10To5ColsEditDropdownOptional(int32_t id, std::string_view def, std::string_view name,
                                         const DropdownOptions& options) {
    dropdownRow("cfgfTR10To5ColsEditDropdownOptional", true, id, def, kSpan6, name, options, true);
}

void cfgfTR10To5ColsEditThreeCheckboxes(int32_t id, std::string_view def, const Text3& names, const Text3& values,
                                        const Ids3& labelIds, const Text3& labelDefaults, const Text3& ticks,
                                        const Text3& enabled) {
    try {
        cfgfTR10To5ColsBegin();
        cfgfTR10To5ColsCaption(id, def);
        // The three checkboxes fill the six inner cells as box, label, box, label, box, label,
        // then the row is closed.
        cfgfTR10To5ColsThreeCheckboxes(names, values, labelIds, labelDefaults, ticks, enabled);
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditThreeCheckboxes");
    }
}

void cfgfTR10To5ColsEditThreeCheckboxesNoCaption(const Text3& names, const Text3& values, const Ids3& labelIds,
                                                 const Text3& labelDefaults, const Text3& ticks,
                                                 const Text3& enabled) {
    try {
        cfgfTR10To5ColsBegin();
        cfgfTR10To5ColsCaptionEmpty();
        cfgfTR10To5ColsThreeCheckboxes(names, values, labelIds, labelDefaults, ticks, enabled);
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditThreeCheckboxesNoCaption");
    }
}

void cfgfTR10To5ColsThreeCheckboxes(const Text3& names, const Text3& values, const Ids3& labelIds,
                                    const Text3& labelDefaults, const Text3& ticks, const Text3& enabled) {
    try {
        for (size_t i = 0; i < 3; ++i)
            cfgfTR10To5ColsOneOfThreeCheckbox(names[i], values[i], labelIds[i], labelDefaults[i], ticks[i],
                                              enabled[i]);
        cfgfTR10To5ColsEnd();
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsThreeCheckboxes");
    }
}

void cfgfTR10To5ColsOneOfThreeCheckbox(std::string_view name, std::string_view value, int32_t labelId,
                                       std::string_view labelDefault, std::string_view tick,
                                       std::string_view enabled) {
    try {
        // An entry with an empty labelDefault is a blank slot: disabled it prints an empty cell
        // instead of the X, and its label cell stays blank without looking up labelId. Example:
        // labelDefaults {"Read","Write",""} with enabled {"1","0","0"} prints a box, an X, then
        // nothing.
        if (enabled == "1")
            cell("<TD WIDTH=\"20PX\">" + box(name, value, tick) + "</TD>");
        else if (!labelDefault.empty())
            cell("<TD WIDTH=\"20PX\"><CENTER>" + kRed11 + "<B>X</B></FONT></CENTER></TD>");
        else
            cell("<TD WIDTH=\"20PX\"><CENTER>" + kRed11 + "&nbsp;</FONT></CENTER></TD>");
        if (!labelDefault.empty())
            cell("<TD WIDTH=\"120PX\">" + kFont11 + text(labelId, labelDefault) + "</FONT></TD>");
        else
            cell("<TD WIDTH=\"120PX\">" + kFont11 + "&nbsp;</FONT></TD>");
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsOneOfThreeCheckbox");
    }
}

void cfgfTR10To5ColsEditOneCheckboxNoCaption(std::string_view name, std::string_view value, int32_t labelId,
                                             std::string_view labelDefault, std::string_view tick) {
    try {
        cfgfTR10To5ColsBegin();
        cfgfTR10To5ColsCaptionEmpty();
        cfgfTR10To5ColsOneCheckbox(name, value, labelId, labelDefault, tick);
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsEditOneCheckboxNoCaption");
    }
}

void cfgfTR10To5ColsOneCheckbox(std::string_view name, std::string_view value, int32_t labelId,
                                std::string_view labelDefault, std::string_view tick) {
    try {
        // One checkbox across all six inner cells, followed by the row's end.
        cell(s(kSpan6) + box(name, value, tick) + kFont11 + "&nbsp;" + text(labelId, labelDefault) +
             "</FONT></TD>");
        cfgfTR10To5ColsEnd();
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsOneCheckbox");
    }
}

void cfgfTR10To5ColsReadNoCaption(int32_t textId, std::string_view textDefault) {
    try {
        cfgfTR10To5ColsBegin();
        cfgfTR10To5ColsCaptionEmpty();
        // cfgfTR10To5ColsMsg prints only the cell, so the end is called here.
        cfgfTR10To5ColsMsg(textId, textDefault);
        cfgfTR10To5ColsEnd();
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsReadNoCaption");
    }
}

void cfgfTR10To5ColsMsg(int32_t textId, std::string_view textDefault) {
    try {
        cell(s(kSpan6) + kFont11 + "&nbsp;" + text(textId, textDefault) + "</FONT></TD>");
    } catch (...) {
        cmnLogCaught("cfgfTR10To5ColsMsg");
    }
}

// ---- option lists

void cfgpOptionsDataAdd4ConfigData(DropdownOptions& options, const std::vector<std::string>& list, int32_t n) {
    try {
        // When n is 0 or less the list is left as it was, not cleared. Otherwise it is rebuilt
        // from the first n names, never more than the list holds: n 5 with three names gives three
        // options. Texts are escaped, values kept raw, and none is selected.
        if (n <= 0) return;
        options.clear();
        for (int32_t i = 0; i < n && size_t(i) < list.size(); ++i)
            options.push_back({htmEscape(list[size_t(i)]), list[size_t(i)], 0});
    } catch (...) {
        cmnLogCaught("cfgpOptionsDataAdd4ConfigData");
    }
}

void cfgpOptionsDataWithEmptyEntry(DropdownOptions& options, std::string_view folder) {
    try {
        options.clear();
        // The first option has the text "&nbsp;" and an empty value, so choosing it posts "".
        options.push_back({"&nbsp;", "", 0});
        // cmnFileList4Extension fills the listing that dirListedFiles then returns, so the two
        // calls must stay in this order. folder is appended directly to the installation
        // directory, followed by a backslash.
        cmnFileList4Extension(cmnInstallationDirectory() + std::string(folder) + "\\", "cfg");
        for (const DirFileEntry& f : dirListedFiles()) {
            // The name is cut at its last dot: "a.b.cfg" gives "a.b"; with no dot, substr(0, npos)
            // keeps the whole name.
            const size_t dot = f.name.rfind('.');
            const std::string name = f.name.substr(0, dot);
            options.push_back({htmEscape(name), name, 0});
        }
    } catch (...) {
        cmnLogCaught("cfgpOptionsDataWithEmptyEntry");
    }
}

int32_t cfgplptionsDataAdd4Language(DropdownOptions& options) {
    try {
        options.clear();
        // cmnLanguageListGet fills the same listing that dirListedFiles returns. Each value is the
        // abbreviation taken from the resource file name, and the text is its escaped language
        // name. On failure 100 is returned and the options may be only partly built.
        cmnLanguageListGet();
        for (const DirFileEntry& f : dirListedFiles()) {
            const std::string code = cmnLanguageAbbrFromResourceName(f.name);
            options.push_back({htmEscape(cmnLangaugeNameFromAbbr(code)), code, 0});
        }
        return 0;
    } catch (...) {
        cmnLogCaught("cfgplptionsDataAdd4Language");
        return 100;
    }
}

int32_t cfgpOptionsSelectedItem(std::string_view value, DropdownOptions& options) {
    try {
        // The match is exact and case-sensitive. Every equal value is selected and every other
        // option cleared, so duplicate values are all selected, and no match leaves none selected.
        for (DropdownOption& o : options) o.selected = o.value == value ? 1 : 0;
        return 0;
    } catch (...) {
        cmnLogCaught("cfgpOptionsSelectedItem");
        return 1;
    }
}

// ---- three-entry arrays

void cfgpArraySet3(Text3& out, std::string_view a, std::string_view b, std::string_view c) {
    out = {s(a), s(b), s(c)};
}

// All three entries become "1", the only value the radio and checkbox cells treat as enabled.
void cfgpArraySet3Enabled(Text3& out) { out = {"1", "1", "1"}; }

void cfgpArraySet3Labels(Ids3& ids, Text3& defaults, int32_t a, int32_t b, int32_t c, std::string_view da,
                         std::string_view db, std::string_view dc) {
    ids = {a, b, c};
    defaults = {s(da), s(db), s(dc)};
}

void cfgpArraySet3Flags(Text3& out, int16_t a, int16_t b, int16_t c) {
    // The flags become decimal text: 1 gives "1", which checks a box or radio, while 2 gives "2",
    // which counts as unchecked.
    out = {std::to_string(a), std::to_string(b), std::to_string(c)};
}

// The same text in all three entries, for example one shared name for three radios.
void cfgpArraySet3Same(Text3& out, std::string_view textValue) { out = {s(textValue), s(textValue), s(textValue)}; }
