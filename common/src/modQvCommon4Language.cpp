// The list of installed languages, apart from the language state so that
// only the programs that list languages carry the folder listing.
#include "common/modCmnLanguage.h"

#include "cmnInternal.h"
#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modQvDir.h"

int32_t cmnLanguageListGet() {
    try {
        const std::string folder =
            cmnInstallationDirectory() + (requestContext().uuc == "1" ? "rscu\\" : "rsc\\");
        dirFileList(folder, "*.dll");
        return 0;
    } catch (...) {
        cmnLogCaught("cmnLanguageListGet");
    }
    return 1;
}
