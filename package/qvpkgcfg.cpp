// qvpkgcfg: writes the configuration files that the installation package
// ships, into a staging folder seen as drive C: (QUORVEL_DRIVES):
//
//   C:\bin\qvi\qvi.cfg               the installation records file: no record,
//                                    a blank installation property
//   C:\cfg\general\quorvel.cfg       the main configuration
//   C:\cfg\user\dadmin\qvadm.cfg     the built-in administrator, without a
//                                    password (New gives it one)
//   C:\cfg\user\anony\qvan.cfg       anonymous access, no folders
//
// Run by the build; the folders must exist.
#include "common/modCmnCfg.h"
#include "common/modQvIOCfg.h"

#include <cstdio>

namespace {

bool writePackageFile(const char* folder, const char* name, int32_t kind, const CfgList& properties) {
    CfgList header;
    cmnCfgHeaderSet(header, kind, int16_t(properties.size()), 0, "");
    if (iocCfgWriteFile(folder, name, "cfg", header, properties, {}, 0) == 0) return true;
    std::fprintf(stderr, "qvpkgcfg: cannot write %s\\%s.cfg\n", folder, name);
    return false;
}

} // namespace

int main() {
    CfgList main(kCfgMainPropertyCount);
    main[kCfgMainDefaultAdministrator] = "1";
    main[kCfgMainAdministrator] = "1";
    main[kCfgMainUser] = "1";
    main[kCfgMainAnonymous] = "0";
    main[kCfgMainDefaultLanguage] = "eng";
    main[kCfgMainUsingUnicode] = "0";
    main[kCfgMainSessionExpireTime] = "60";

    CfgList admin(kCfgDadmPropertyCount);
    admin[kCfgDadmAccountType] = "0";
    admin[kCfgDadmLanguage] = "eng";

    CfgList anonymous(kCfgAnonPropertyCount);
    anonymous[kCfgAnonUserId] = "0";
    anonymous[kCfgAnonAccountType] = "3";

    const bool ok = writePackageFile("C:\\bin\\qvi", "qvi", kCfgKindInstall, CfgList(kCfgInstallPropertyCount)) &&
                    writePackageFile("C:\\cfg\\general", "quorvel", kCfgKindMain, main) &&
                    writePackageFile("C:\\cfg\\user\\dadmin", "qvadm", kCfgKindDefaultAdmin, admin) &&
                    writePackageFile("C:\\cfg\\user\\anony", "qvan", kCfgKindAnonymous, anonymous);
    return ok ? 0 : 1;
}
