/* The digest library wtmdb.dll (C linkage).
 *
 * MD5StringB(text, mode): the MD5 digest of the text's bytes as 32 lower-case
 * hexadecimal characters, for mode "0". Texts are bytes: each byte crosses
 * as the unit of the same value, as with the CGI runtime library. The result
 * is new and owned by the caller (SysFreeString); it is null (no digest) for
 * any other mode, or for a text holding a unit above 255.
 */
#ifndef QUORVEL_WTMDB_H
#define QUORVEL_WTMDB_H

#include "platform/bstr.h"

#ifdef __cplusplus
extern "C" {
#endif

BSTR MD5StringB(BSTR text, BSTR mode);

#ifdef __cplusplus
}
#endif

#endif
