// The form rows of the configuration pages, the option lists of their
// dropdowns and the three-entry arrays of their radio and checkbox rows.
//
// A page prints its form head (cfgHtmlFormBegin, cfgPage.h), then
//   "            <CENTER>" and "            <TABLE WIDTH="100%">"
// (the three together: cfgpFormTableBegin), then the rows through the
// builders below, then closes table, centre and form (cfgpFormTableEnd).
// Every builder prints whole lines straight to the response:
// 13 spaces before <TR> and </TR>, 14 before each cell, 15 before each
// option, 12 before a hidden input.
//
// The builders place every value as given, so that the program's own markup
// ("&nbsp;") passes through: a value taken from a configuration file, the
// file system or the request (a posted value shown again after a refusal
// included) is escaped with htmEscape before it is passed here. Option
// values are the exception: the option emitter escapes them itself, so an
// option list holds raw values and escaped texts (the builders of option
// lists below escape what they take from files).
//
// Captions and labels are language texts, looked up by number with an
// English default. A tick or enabled flag counts only when it is exactly
// "1".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DropdownOption {
    std::string text;   // markup: shown as given
    std::string value;  // raw: escaped when printed
    int16_t selected = 0;  // 1: SELECTED
};
using DropdownOptions = std::vector<DropdownOption>;

using Text3 = std::array<std::string, 3>;
using Ids3 = std::array<int32_t, 3>;

// The form head (cfgHtmlFormBegin, cfgPage.h) with the centre and table lines after it,
// and the lines that close them and the form.
void cfgpFormTableBegin(int16_t id);
void cfgpFormTableEnd();

// ---- five-column grid (80, 10, 170, 350, 100 px)
void cfgfTR5ColsBegin();
void cfgfTR5ColsBeginRequired();
void cfgfTR5ColsCaption(int32_t captionId, std::string_view captionDefault);
void cfgfTR5ColsCaptionEmpty();
void cfgfTR5ColsEnd();

void cfgfTR5ColsEditTextRequired(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                 std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR5ColsEditTextOptional(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                 std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR5ColsEditPasswordRequired(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR5ColsEditTextRequiredSpan3(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                      std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR5ColsEditTextOptionalSpan3(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                      std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR5ColsEditPasswordRequiredSpan3(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                          std::string_view value, std::string_view width,
                                          std::string_view maxLength);
void cfgfTR5ColsEditPasswordOptionalSpan3(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                          std::string_view value, std::string_view width,
                                          std::string_view maxLength);
void cfgfTR5ColsEditDropdownOptional(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                     const DropdownOptions& options);
void cfgfTR5ColsEditDropdownOptionalSpan3(int32_t captionId, std::string_view captionDefault,
                                          std::string_view name, const DropdownOptions& options);
void cfgfTR5ColsEditDropdownNoCaptionSpan3(std::string_view name, const DropdownOptions& options);
void cfgfTR5ColsRead(int32_t captionId, std::string_view captionDefault, std::string_view value);
void cfgfTR5ColsReadSpan3(int32_t captionId, std::string_view captionDefault, std::string_view value);
// text: a language text the caller has looked up.
void cfgfTR5ColsReadNoCaption(std::string_view text);
void cfgfTR5ColsEditOneCheckboxNoCaption(int32_t labelId, std::string_view labelDefault, std::string_view name,
                                         std::string_view value, std::string_view tick);
void cfgfTR5ColsEditOneCheckboxSpan3(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                     std::string_view value, std::string_view tick, int32_t labelId,
                                     std::string_view labelDefault);

// <INPUT TYPE=HIDDEN NAME="name" VALUE="value"> after 12 spaces.
void cfgfInputHidden(std::string_view name, std::string_view value);
// One line per option (15 spaces), SELECTED where the mark is 1.
void cfgfShowDropdownOptions(const DropdownOptions& options);

// ---- seven-cell radio row (80, 10, 170, 3 x 107, 100 px)
void cfgfTR7To5ColsEditThreeRadioboxes(int32_t captionId, std::string_view captionDefault, const Text3& names,
                                       const Text3& values, const Ids3& labelIds, const Text3& labelDefaults,
                                       const Text3& ticks, const Text3& enabled);
void cfgfTR7To5ColsThreeRadioboxes(const Text3& names, const Text3& values, const Ids3& labelIds,
                                   const Text3& labelDefaults, const Text3& ticks, const Text3& enabled);
void cfgfTR7To5ColsOneOfThreeRadiobox(std::string_view name, std::string_view value, int32_t labelId,
                                      std::string_view labelDefault, std::string_view tick,
                                      std::string_view enabled);

// ---- ten-cell grid (60, 10, 140, 3 x (20 + 120), 50 px)
void cfgfTR10To5ColsBegin();
void cfgfTR10To5ColsBeginRequired();
void cfgfTR10To5ColsCaption(int32_t captionId, std::string_view captionDefault);
void cfgfTR10To5ColsCaptionEmpty();
void cfgfTR10To5ColsEnd();
void cfgfTR10To5ColsEditTextRequired(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR10To5ColsEditTextOptional(int32_t captionId, std::string_view captionDefault, std::string_view name,
                                     std::string_view value, std::string_view width, std::string_view maxLength);
void cfgfTR10To5ColsEditTextInput(std::string_view name, std::string_view value, std::string_view width,
                                  std::string_view maxLength);
void cfgfTR10To5ColsRead(int32_t captionId, std::string_view captionDefault, std::string_view value);
void cfgfTR10To5ColsEditDropdownOptional(int32_t captionId, std::string_view captionDefault,
                                         std::string_view name, const DropdownOptions& options);
void cfgfTR10To5ColsEditThreeCheckboxes(int32_t captionId, std::string_view captionDefault, const Text3& names,
                                        const Text3& values, const Ids3& labelIds, const Text3& labelDefaults,
                                        const Text3& ticks, const Text3& enabled);
void cfgfTR10To5ColsEditThreeCheckboxesNoCaption(const Text3& names, const Text3& values, const Ids3& labelIds,
                                                 const Text3& labelDefaults, const Text3& ticks,
                                                 const Text3& enabled);
void cfgfTR10To5ColsThreeCheckboxes(const Text3& names, const Text3& values, const Ids3& labelIds,
                                    const Text3& labelDefaults, const Text3& ticks, const Text3& enabled);
// An empty label default with an enabled flag other than "1" is a filler
// slot that keeps the grid's width.
void cfgfTR10To5ColsOneOfThreeCheckbox(std::string_view name, std::string_view value, int32_t labelId,
                                       std::string_view labelDefault, std::string_view tick,
                                       std::string_view enabled);
void cfgfTR10To5ColsEditOneCheckboxNoCaption(std::string_view name, std::string_view value, int32_t labelId,
                                             std::string_view labelDefault, std::string_view tick);
void cfgfTR10To5ColsOneCheckbox(std::string_view name, std::string_view value, int32_t labelId,
                                std::string_view labelDefault, std::string_view tick);
void cfgfTR10To5ColsReadNoCaption(int32_t textId, std::string_view textDefault);
void cfgfTR10To5ColsMsg(int32_t textId, std::string_view textDefault);

// ---- option lists (each fills the list afresh, nothing selected)

// The first n texts of the list, each escaped as text and raw as value;
// n <= 0 leaves the options as they were.
void cfgpOptionsDataAdd4ConfigData(DropdownOptions& options, const std::vector<std::string>& list, int32_t n);
// An empty first choice ("&nbsp;", value ""), then one option per
// configuration file of folder (under the installation directory, such as
// "cfg\root"), named by the file name without ".cfg", in listing order.
void cfgpOptionsDataWithEmptyEntry(DropdownOptions& options, std::string_view folder);
// One option per installed language library: value its code, text its
// display name ("" for a code without one). 0, or 100 after a failure.
int32_t cfgplptionsDataAdd4Language(DropdownOptions& options);
// Marks every option whose value equals value exactly; clears the others.
// 0, or 1 after a failure.
int32_t cfgpOptionsSelectedItem(std::string_view value, DropdownOptions& options);

// ---- three-entry arrays
void cfgpArraySet3(Text3& out, std::string_view a, std::string_view b, std::string_view c);
void cfgpArraySet3Enabled(Text3& out);
void cfgpArraySet3Labels(Ids3& ids, Text3& defaults, int32_t a, int32_t b, int32_t c, std::string_view da,
                         std::string_view db, std::string_view dc);
void cfgpArraySet3Flags(Text3& out, int16_t a, int16_t b, int16_t c);
void cfgpArraySet3Same(Text3& out, std::string_view text);
