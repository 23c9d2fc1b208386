/* The CGI runtime library's exported routines (C linkage).
 *
 * Argument kinds:
 *   BSTR          automation string; null is a valid (missing) argument
 *   const char*   NUL-terminated bytes in the caller's code page
 *   CPrint's text length-prefixed bytes laid out like an automation string:
 *                 a 32-bit byte count in the four bytes before the first
 *                 byte, a NUL after the last one
 * Every BSTR result is new and owned by the caller (SysFreeString).
 * The request values (GetFormDataB, GetUploadFileNameB, GetUploadFileTypeB)
 * come back whole: a NUL that the client sent in a value stays in the
 * result, whose length (SysStringLen) counts every byte.
 */
#ifndef QUORVEL_WTSLOB_H
#define QUORVEL_WTSLOB_H

#include <stdint.h>

#include "platform/bstr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Request (1-15) */
BSTR GetCgiEnvironmentB(const char* name);
void SetRequestMethodB(BSTR mode, BSTR maxFormDataKB);
int32_t CountFormDataB(BSTR name);
BSTR GetFormDataB(BSTR name, BSTR occurrence);
void SpecityContentTypeB(BSTR contentType);
void SetMaxUploadFilesB(BSTR count);
void SetTempDirectoryB(BSTR folder);
int32_t CountUploadFilesB(void);
BSTR GetUploadFileNameB(BSTR index);
BSTR GetUploadFileTypeB(BSTR index);
int32_t GetUploadFileSizeB(BSTR index);
int32_t SaveUploadFileAsB(BSTR index, BSTR path);
void SetContentLengthB(BSTR maxFormDataKB);
void SetMaxFormDataForFileUploadB(BSTR maxFieldDataKB);
int32_t GetRetrievedContentLengthB(void);

/* Cookies (21-24) */
int32_t GetCookieVersionB(BSTR which);
int32_t CountCookieB(BSTR name);
BSTR GetCookieB(BSTR name, BSTR occurrence, BSTR slot);
void SetCookieB(const char* name, const char* value, BSTR expiry, BSTR domain, BSTR path,
                BSTR secure, BSTR comment, BSTR commentUrl, BSTR discard, BSTR port,
                BSTR reserved);

/* Headers (41-46) */
void SetHttpHeaderB(const char* headerIndex, const char* value);
void SetCgiHeaderB(BSTR status, BSTR contentType, BSTR location);
void SetExtHeaderB(const char* name, const char* value);
void RedirectB(const char* location, BSTR status, BSTR message);
void AddUrlDataB(const char* name, BSTR value);
void SetUrlTransferB(BSTR mode);

/* Output (61-65) */
void CPrint(const char* text);
void SendMessageB(const char* text);
int32_t SendHtmlFileB(const char* path);
int32_t SendFileB(const char* path, const char* mode, const char* contentType,
                  const char* reserved);
void FlushBufferB(void);

/* Hex texts (81-84) */
BSTR Chr2HexB(BSTR text, BSTR characters);
BSTR Hex2ChrB(BSTR text);
BSTR HexEncodeB(BSTR text, BSTR characters);
BSTR HexDecodeB(BSTR text, BSTR mode);

#ifdef __cplusplus
}
#endif

#endif
