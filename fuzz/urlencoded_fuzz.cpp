// The request's form fields from a query string (GET) or an urlencoded body
// (POST). Input: a mode byte, a line of field names to look up (',' between
// them), then the query string or body.
#include "fuzz.h"

#include "platform/system.h"

#include "wtslob_internal.h"

#include <vector>

using wtslob::Arg;
using wtslob::CgiRequest;

// Splits the input into a mode byte, a line of names and the payload. It sends the payload as a
// GET query string or a POST body, as mode bit 1 selects, then checks every count and value
// CgiRequest reports against the payload's length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nl = rest.find('\n');
    const std::string_view nameLine = nl == std::string_view::npos ? std::string_view() : rest.substr(0, nl);
    std::string_view payload = nl == std::string_view::npos ? rest : rest.substr(nl + 1);

    const bool post = mode & 1;
    if (post) {
        // Mode bit 0x40 sends the method in lower case, so method names are compared in both
        // cases.
        platform::setEnvironment("REQUEST_METHOD", (mode & 0x40) ? "post" : "POST");
        platform::setEnvironment("CONTENT_TYPE", "application/x-www-form-urlencoded");
        // Mode bit 0x80 claims 7 more bytes than standard input holds, so the reader meets a body
        // that ends early.
        platform::setEnvironment("CONTENT_LENGTH", std::to_string(payload.size() + ((mode & 0x80) ? 7 : 0)));
        platform::removeEnvironment("QUERY_STRING");
        qvfuzz::setStdin(payload);
    } else {
        // The GET payload is cut at its first NUL before the length checks below, so they compare
        // against what was actually set.
        payload = payload.substr(0, payload.find('\0'));  // what an environment variable can hold
        platform::setEnvironment("REQUEST_METHOD", "GET");
        platform::setEnvironment("QUERY_STRING", payload);
        platform::removeEnvironment("CONTENT_TYPE");
        platform::removeEnvironment("CONTENT_LENGTH");
    }

    std::vector<Arg> names = {std::nullopt, std::string(), std::string("a"), std::string("ui")};
    // Splits the name line at ','. Because the condition allows from == size, an empty line or a
    // trailing comma adds an empty name: "a,,b" gives "a", "", "b", and "" gives one "". At most 8
    // names are added.
    for (size_t from = 0; from <= nameLine.size() && names.size() < 12;) {
        const size_t comma = std::min(nameLine.find(',', from), nameLine.size());
        names.emplace_back(std::string(nameLine.substr(from, comma - from)));
        from = comma + 1;
    }

    CgiRequest r;
    // The first argument is "1" when mode bit 2 is set, otherwise "0" for POST and "2" for GET.
    // The second is "0" under bit 4, the digit mode % 10 under bit 8, else absent.
    r.setRequestMethod(std::string((mode & 2) ? "1" : post ? "0" : "2"),
                       (mode & 4) ? Arg("0") : (mode & 8) ? Arg(std::string(1, char('0' + mode % 10))) : Arg());
    // Bits 0x10 and 0x20 may both be set, in which case both calls are made, in this order.
    if (mode & 0x10) r.specifyContentType(std::string("application/x-www-form-urlencoded"));
    if (mode & 0x20) r.specifyContentType(std::string("webtesselo-accept-all-content-type"));
    r.ensureParsed();
    if (size_t(r.bytesRead()) > payload.size()) qvfuzz::fail("read more than the body");
    for (const Arg& name : names) {
        const int32_t count = r.countFormData(name);
        if (count < 0 || size_t(count) > payload.size() + 1) qvfuzz::fail("field count");
        // Besides in-range occurrences, this asks for one past the count, zero, a negative and a
        // non-numeric one.
        for (const Arg& occurrence : {Arg(), Arg("1"), Arg(std::to_string(count)), Arg(std::to_string(count + 1)),
                                      Arg("0"), Arg("-1"), Arg("x")}) {
            bool raw = false;
            const std::string value = r.getFormData(name, occurrence, raw);
            // Decoding never makes a value longer than what was sent.
            if (value.size() > payload.size()) qvfuzz::fail("value longer than the request");
        }
    }
    if (r.dataForUrl().size() > payload.size()) qvfuzz::fail("data for URL longer than the request");
    return 0;
}
