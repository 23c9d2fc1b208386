// The access digit of a folder item code: one octal digit, read 4 + write 2
// + execute 1, that tells the browser how far the account may use the
// folder an item lies in. The file manager decides nothing by it; it checks
// the rights of every action itself.
//
//   home folder, root alias, drive      "7"
//   permission folder                   Read/Write/Execute of the permission
//   anonymous folder n                  "4" when Read n is "1", else "0"
//   parent item                         "4"
//   items inside the shown folder       the shown folder's digit
#pragma once

#include <string>

// The digit of the shown folder whose kind and id lie in those TransferData
// slots of the request context (the page passes 0 and 1). For a permission
// folder it reads the permission record that the path resolution of the
// same folder has just loaded: resolve first, then ask. "0" for a kind that
// is not 0 to 4, or that is not a number (logged).
std::string trsFileAccessSettings(int typeSlot, int aliasSlot);

// The digit of the permission record held now (cfgPermission): Execute "1"
// adds 1, Write "1" 2, Read "1" 4. Reads no file.
std::string trsFileAccessSettings4Permission();

// "4" when the anonymous record's Read of folder folderIndex + 1 is "1",
// else "0"; an index outside 0 to 2 gives "0" (logged).
std::string trsFileAccessSettings4Anonymous(int folderIndex);
