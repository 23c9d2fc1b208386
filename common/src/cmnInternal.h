// What the common modules' sources share (cmnLogCaught lives in
// modCmnLog.h, cmnTrimBlanks in modQvCommon.h, for the programs too).
#pragma once

#include "common/modCmnLog.h"
#include "common/modQvCommon.h"  // cmnTrimBlanks
