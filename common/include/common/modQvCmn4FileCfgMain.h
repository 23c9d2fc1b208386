// The main configuration (cfgMain, modCmnCfg.h): read once per request and
// checked: at least one kind of account may log on and a supported default
// language is set; and the version check of the programs that serve
// logged-on users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Which of the two readers: the request validation's maps every failure it
// does not name to 110312; the entry page's and the logon program's returns
// every failure code unchanged (53 for a missing file).
enum class CfgMainReader { kValidation, kEntry };

// Reads <installation>cfg\general\quorvel.cfg into cfgMain and checks it.
// 0; the parser's 110301 to 110304; 110306 to 110308 from
// cmnCfgDataCheck4Main; 110312 for any other failure (kValidation) or that
// failure's own code (kEntry). Unless 0, errorText becomes "QVERR" and the
// code and one line is logged.
int32_t cmnCfgReadFileMain(std::string& errorText, CfgMainReader reader = CfgMainReader::kValidation);

// 110306 when none of the logon rights of administrators, users and
// anonymous visitors is set (each "0" or ""); else 110307 without a default
// language; else 110308 when it is not supported; else 0. 110312 on a caught
// failure.
int32_t cmnCfgDataCheck4Main();

// True for "eng", "fre" and "zhs" exactly.
bool cmnCfgDataCheck4Language(std::string_view language);

// 0 when the main configuration's version (header V up to its first "-",
// trimmed; the whole value when it has no "-") is "1.3.0", which becomes
// the configuration version; else 1 and
// the configuration version becomes "".
int32_t fcmQuorvelVersionCheck();

// The configuration version the page footer shows: "" until
// fcmQuorvelVersionCheck succeeds.
const std::string& fcmQuorvelVersion();
