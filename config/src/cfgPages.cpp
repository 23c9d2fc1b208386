// The configuration pages bound to their ids: each page adds its body
// (printed into the right pane, cfgShowFormBody) and the processing of its
// form (run by the form router under the configuration lock) here, e.g.
//   cfgPageBodies()[23] = cfgPageBodies()[56] = cfgfShowFormBodyLogonType;
//   cfgFormProcessors()[56] = cfgpDataProcess4LogonType;
// An id without a body shows the frame, caption and instruction alone; a
// form id without processing shows its page.
#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgPublish.h"
#include "config/cfgUser.h"

void cfgPagesRegister() {
    cfgPageBodies()[23] = cfgPageBodies()[56] = cfgfShowFormBodyLogonType;
    cfgFormProcessors()[56] = cfgpDataProcess4LogonType;
    cfgPageBodies()[25] = cfgPageBodies()[57] = [](int16_t, int16_t kind) { cfgpfShowFormBodyFolder(57, kind); };
    cfgPageBodies()[26] = cfgPageBodies()[58] = [](int16_t, int16_t kind) { cfgpfShowFormBodyFolder(58, kind); };
    cfgFormProcessors()[57] = cfgFormProcessors()[58] = cfgpfDataProcess4Folder;
    cfgPageBodies()[50] = cfgPageBodies()[82] = [](int16_t, int16_t kind) { cfgplShowFormBodyLanguage(82, kind); };
    cfgPageBodies()[51] = cfgPageBodies()[83] = [](int16_t, int16_t kind) { cfgplShowFormBodyLanguage(83, kind); };
    cfgFormProcessors()[82] = cfgFormProcessors()[83] = cfgplDataProcess4Language;
    cfgPageBodies()[53] = cfgPageBodies()[54] = cfgPageBodies()[84] = cfgPageBodies()[85] =
        [](int16_t id, int16_t) { cfgpmShowFormBodyMyPrefer(id); };
    cfgFormProcessors()[84] = cfgFormProcessors()[85] = cfgpmDataProcess4MyPrefer;
    cfgprRegister();
    cfgppRegister();
    cfgpaRegister();
    cfgpuRegister();
}
