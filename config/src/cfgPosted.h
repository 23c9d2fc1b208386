// What a configuration form posted, as the pages read it.
#pragma once

#include "common/modQvCommon.h"

#include <string>
#include <string_view>

// The field's trimmed value; "" when it is missing or blank.
inline std::string posted(std::string_view name) { return cmnFormDataRetrieve(name, ""); }
