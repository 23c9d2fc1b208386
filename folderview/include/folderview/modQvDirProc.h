// What kind of item a file of the folder view is.
#pragma once

#include <string_view>

// 7 for a file that a browser can show by itself (the extensions txt, html,
// htm, gif, jpg, js, css and pdf, in any letter case), 8 for any other file:
// a blank name, a name without a dot or whose only dot leads it (".txt"),
// any other extension.
int dirpFileViewable4WebBrowser(std::string_view name);
