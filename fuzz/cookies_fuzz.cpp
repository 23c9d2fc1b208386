// The cookie jar from the Cookie and Cookie2 request headers. Input: the
// Cookie header, then after a NUL the Cookie2 header (when there is one).
#include "fuzz.h"

#include "platform/system.h"

#include "wtslob_internal.h"

#include <vector>

using wtslob::Arg;
using wtslob::CookieJar;

// Splits the input at its first NUL into the Cookie header and the Cookie2 header and sets both as
// CGI environment variables. It then queries a CookieJar with fixed names and names taken from the
// header. Any count or value that no header of this length could produce stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view cookie = input.substr(0, nul);
    // With no NUL there is no Cookie2 header, so the variable is removed; otherwise a value left
    // over from the previous input would still be read.
    if (nul == std::string_view::npos) {
        platform::removeEnvironment("HTTP_COOKIE2");
    } else {
        platform::setEnvironment("HTTP_COOKIE2", input.substr(nul + 1));
    }
    // Only an input that starts with NUL leaves HTTP_COOKIE unset. An empty input with no NUL sets
    // it to the empty string, so the jar sees both cases.
    if (cookie.empty() && nul == 0) {
        platform::removeEnvironment("HTTP_COOKIE");
    } else {
        platform::setEnvironment("HTTP_COOKIE", cookie);
    }

    // The names the header offers, and a few others.
    std::vector<Arg> names = {std::nullopt, std::string(), std::string("sid"), std::string("$Version")};
    // Adds at most 12 names to the 4 fixed ones. Each name is the text before an '=', with leading
    // spaces, ';' and ',' stripped; "a=1; b=2" yields "a" then "b".
    for (size_t from = 0; from < cookie.size() && names.size() < 16;) {
        const size_t eq = cookie.find('=', from);
        if (eq == std::string_view::npos) break;
        std::string_view name = cookie.substr(from, eq - from);
        while (!name.empty() && (name.front() == ' ' || name.front() == ';' || name.front() == ',')) name.remove_prefix(1);
        names.emplace_back(std::string(name));
        const size_t next = cookie.find_first_of(";,", eq);
        if (next == std::string_view::npos) break;
        from = next + 1;
    }

    const CookieJar jar;
    // The results are discarded: these calls are checked only for crashing.
    for (const Arg& which : {Arg(), Arg("0"), Arg("1"), Arg("2"), Arg("x")}) (void)jar.version(which);
    for (const Arg& name : names) {
        const int32_t count = jar.count(name);
        // A count can be at most one more than the header's length: "" holds no bytes but still
        // counts as one here.
        if (count < 0 || size_t(count) > cookie.size() + 1) qvfuzz::fail("cookie count");
        for (const Arg& occurrence : {Arg(), Arg("0"), Arg("1"), Arg(std::to_string(count)), Arg("-1")})
            for (const Arg& slot : {Arg(), Arg("0"), Arg("1"), Arg("2"), Arg("3"), Arg("9"), Arg("-1")})
                if (jar.get(name, occurrence, slot).size() > cookie.size())
                    qvfuzz::fail("cookie value longer than the header");
    }
    return 0;
}
