// Test helper: writes configuration files of the kinds the addressing reads,
// through the configuration store's writers (the installation directory must
// be set first).
#pragma once

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cfgwrite {

inline void root(const std::string& alias, const std::string& path) {
    cfgRoot.clear();
    cfgRoot.setProperty(kCfgRootAlias, alias);
    cfgRoot.setProperty(kCfgRootPathName, path);
    cfgRoot.data.clear();
    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFileRoot(alias, 0), 0);
}

// rights: Download, Upload, Read, Write
inline void permission(const std::string& alias, const std::string& rootAlias, const std::string& path,
                       const std::vector<std::string>& rights) {
    cfgPermission.clear();
    cfgPermission.setProperty(kCfgPermAlias, alias);
    cfgPermission.setProperty(kCfgPermRootAlias, rootAlias);
    cfgPermission.setProperty(kCfgPermPathName, path);
    cfgPermission.setProperty(kCfgPermDownload, rights[0]);
    cfgPermission.setProperty(kCfgPermUpload, rights[1]);
    cfgPermission.setProperty(kCfgPermRead, rights[2]);
    cfgPermission.setProperty(kCfgPermWrite, rights[3]);
    cfgPermission.data.clear();
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFilePermission(alias, 0), 0);
}

// type 1 administrator, 2 user; home "1" with a home folder; the account's
// permission aliases as its data rows.
inline void user(int type, const std::string& id, const std::string& home, const CfgList& perms) {
    cfgUser.clear();
    cfgUser.setProperty(kCfgUserUserId, id);
    cfgUser.setProperty(kCfgUserAccountType, std::to_string(type));
    cfgUser.setProperty(kCfgUserPassword, "00x");
    cfgUser.setProperty(kCfgUserLanguage, "eng");
    cfgUser.setProperty(kCfgUserHomeFolder, home);
    cfgUser.data = perms;
    cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, int16_t(perms.size()), "");
    ASSERT_EQ(cmnCfgWriteFileUser(int16_t(type), id, 0), 0);
}

} // namespace cfgwrite
