// The configuration pages bound to their ids: each page adds its body
// (printed into the right pane, cfgShowFormBody) and the processing of its
// form (run by the form router under the configuration lock) here, e.g.
//   cfgPageBodies()[23] = cfgPageBodies()[56] = cfgfShowFormBodyLogonType;
//   cfgFormProcessors()[56] = cfgpDataProcess4LogonType;
// An id without a body shows the frame, caption and instruction alone; a
// form id without processing shows its page.
#include "config/cfgPage.h"
#include "config/cfgUser.h"

void cfgPagesRegister() {
    cfgpuRegister();
}
