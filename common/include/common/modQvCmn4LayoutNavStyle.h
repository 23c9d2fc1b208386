// The two-pane frame of the configuration pages: a navigation column
// (210 px), a 15 px gap and a form pane (721 px) in a 946 px frame table,
// printed inside the content cell of the page frame (modQvCmn4Layout.h).
//
// Order of a configuration page:
//   lnvsFrameBegin, lnvsRowBegin, lnvsNavPaneBegin, navigation rows,
//   lnvsNavPaneEnd, lnvsPaneSpacer, lnvsRightPaneFrameBegin,
//   lnvsRightPaneBegin, the form, lnvsRightPaneEnd, lnvsRightPaneFrameEnd,
//   lnvsRowEnd, lnvsFrameEnd.
// lnvsStyleSheet is the configuration program's pageStyleSheet hook.
//
// Every operation prints lines through CPrint. Caption, sub-caption and
// message are page text placed as given: escape data for HTML first.
#pragma once

#include <string_view>

void lnvsFrameBegin();
void lnvsFrameEnd();
void lnvsRowBegin();
void lnvsRowEnd();
void lnvsNavPaneBegin();
void lnvsNavPaneEnd();
void lnvsPaneSpacer();
void lnvsRightPaneFrameBegin();
void lnvsRightPaneFrameEnd();

// Navigation rows. clicked: the request's fcb as a number; textId: the
// row's language text (empty default); form: the form the link submits
// ("nfConfig").
void lnvsNavItemLevel1(int clicked, int item, int textId, std::string_view form);
void lnvsNavItemDisabled(int clicked, int item, int textId, std::string_view form);
void lnvsNavItemWithChildren(int clicked, int group, int link, int textId, std::string_view form);
void lnvsNavItemLevel2(int clicked, int item, int textId, std::string_view form);

// True when clicked is a child of group: 24 {25, 26}, 27 {28-30},
// 31 {32-34}, 39 {40-44}, 45 {46-48}, 49 {50, 51}, 52 {53, 54}.
bool invsNavItemChildClicked(int clicked, int group);

// The form pane: caption row, message row (kind 0 plain, 1 and 3 red and
// blinking, 2 blue, other kinds no message cell), then the open content
// cell.
void lnvsRightPaneBegin(std::string_view caption, std::string_view subCaption, std::string_view message,
                        int messageKind);
// Ends the content cell; with a form name, the OK button that submits it
// and, with the note, the required-field note.
void lnvsRightPaneEnd(std::string_view formName, bool withNote);

void lnvsStyleSheet();
