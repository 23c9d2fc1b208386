// The cookie jar: the request's cookies, parsed when the library is loaded,
// and the Set-Cookie lines a program adds to its header.
#include "wtslob_internal.h"

namespace wtslob {
namespace {

bool isWs(char c) { return c == ' ' || c == '\t'; }

// A cursor over a cookie header.
struct Cursor {
    std::string_view s;
    size_t i = 0;

    bool atEnd() const { return i >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[i]; }
    void skipWs() {
        while (!atEnd() && isWs(s[i])) ++i;
    }

    // A name up to one of the end characters, spaces and tabs around it cut.
    // Null when it is empty or not ended by '='; the cursor then stands
    // past the '='.
    std::optional<std::string> name(std::string_view ends) {
        skipWs();
        const size_t start = i;
        while (!atEnd() && ends.find(s[i]) == std::string_view::npos) ++i;
        const std::string_view n = trimRight(s.substr(start, i - start), 'W');
        if (n.empty() || peek() != '=') return std::nullopt;
        ++i;
        return std::string(n);
    }

    // A value in double quotes, followed only by spaces and tabs before ';',
    // ',' or the end. The cursor then stands on the separator.
    std::optional<std::string> quoted() {
        skipWs();
        if (peek() != '"') return std::nullopt;
        const size_t close = s.find('"', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view v = s.substr(i + 1, close - i - 1);
        i = close + 1;
        skipWs();
        if (!atEnd() && peek() != ';' && peek() != ',') return std::nullopt;
        return std::string(v);
    }
};

// The version a cookie header announces. syntaxError is set when its
// version attribute is malformed (the version is then 0).
int32_t parseVersion(std::string_view header, bool& syntaxError) {
    syntaxError = false;
    Cursor c{header};
    c.skipWs();
    const size_t at = header.find("$Version");
    if (at == std::string_view::npos || at != c.i) return 0;
    c.i += 8;
    c.skipWs();
    if (c.peek() != '=') {
        syntaxError = true;
        return 0;
    }
    ++c.i;
    const auto v = c.quoted();
    if (!v || v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '9') {
        syntaxError = true;
        return 0;
    }
    return (*v)[0] - '0';
}

// A cookie text: trimmed of spaces; blank, or holding CR, LF or NUL, counts
// as missing, so that nothing can end the header line early.
Arg cookieText(const Arg& t) {
    if (!t) return std::nullopt;
    const std::string v(trimBoth(*t, ' '));
    if (v.empty() || breaksHeader(v)) return std::nullopt;
    return v;
}

constexpr size_t kMaxCookieLine = 5119;

} // namespace

CookieJar::CookieJar() {
    header_ = env("HTTP_COOKIE");
    bool error = false;
    if (header_) headerVersion_ = parseVersion(*header_, error);
    clientVersion_ = headerVersion_;
    if (const Arg cookie2 = env("HTTP_COOKIE2")) {
        bool error2 = false;
        clientVersion_ = parseVersion(*cookie2, error2);
    }
    if (header_ && !error) parse(*header_);
}

void CookieJar::parse(std::string_view header) {
    const bool v1 = headerVersion_ == 1;
    Cursor c{header};
    std::string_view nameEnds = ";=";
    if (v1) {
        // Past the version attribute.
        const size_t sep = header.find_first_of(";,");
        if (sep == std::string_view::npos) return;
        c.i = sep + 1;
        c.skipWs();
        if (c.peek() == '$') return;
        nameEnds = ";,=";
    }
    NameValueEntry current;
    while (!c.atEnd()) {
        const auto name = c.name(nameEnds);
        if (!name) break;
        int slot = 0;
        if (v1 && (*name)[0] == '$') {
            if (*name == "$Path") slot = 1;
            else if (*name == "$Domain") slot = 2;
            else if (*name == "$Port") slot = 3;
            else break;
        } else {
            if (current.name(0)) cookies_.push_back(current);
            current = NameValueEntry(name, std::nullopt, v1 ? 4 : 1);
        }

        std::string value;
        if (v1) {
            const auto q = c.quoted();
            if (!q) break;
            value = std::string(trimBoth(*q, 'W'));
        } else {
            c.skipWs();
            size_t end = header.find(';', c.i);
            if (end == std::string_view::npos) end = header.size();
            value = std::string(trimRight(header.substr(c.i, end - c.i), 'W'));
            c.i = end;
        }
        // An empty value stores nothing and leaves the parser on the
        // separator, where the next name is empty.
        if (value.empty()) continue;
        current.setValue(value, slot, 'N');
        if (!c.atEnd()) ++c.i;
    }
    if (current.name(0)) cookies_.push_back(current);
}

int32_t CookieJar::version(const Arg& which) const {
    if (which && trimBoth(*which, ' ') == "1") return clientVersion_;
    return headerVersion_;
}

int32_t CookieJar::count(const Arg& name) const {
    if (!name) return int32_t(cookies_.size());
    int32_t n = 0;
    for (const auto& c : cookies_) n += c.name(1) == name;
    return n;
}

std::string CookieJar::get(const Arg& nameArg, const Arg& occurrenceArg, const Arg& slotArg) const {
    const int32_t occurrence = occurrenceOf(occurrenceArg, true);
    int slot = 0;
    if (slotArg) {
        const std::string_view s = trimBoth(*slotArg, ' ');
        if (s.size() == 1 && s[0] >= '0' && s[0] <= '3') slot = s[0] - '0';
    }
    if (!header_) return "";
    if (!nameArg) return *header_;
    const std::string name(trimBoth(*nameArg, ' '));
    int32_t seen = 0;
    for (const auto& c : cookies_) {
        if (*c.name(1) == name && ++seen == occurrence) return *c.value(slot, 1);
    }
    return "";
}

void CookieJar::setCookie(const Arg& nameArg, const Arg& valueArg, const Arg (&attrs)[9]) const {
    HttpResponse& response = theResponse();
    if (!nameArg || !valueArg || response.canSetCookie() != 'Y') return;
    const Arg name = cookieText(nameArg);
    const Arg value = cookieText(valueArg);
    if (!name || !value) return;
    Arg a[9];
    for (int i = 0; i < 9; ++i) a[i] = cookieText(attrs[i]);
    const Arg &expiry = a[0], &domain = a[1], &path = a[2], &secure = a[3], &comment = a[4],
              &commentUrl = a[5], &discard = a[6], &port = a[7];

    std::string line;
    if (clientVersion_ == 1) {
        const auto quotedAttr = [&line](const char* key, const Arg& v) {
            if (v) line += std::string("; ") + key + "=\"" + *v + "\"";
        };
        line = "Set-Cookie2: " + *name + "=\"" + *value + "\"";
        quotedAttr("Comment", comment);
        quotedAttr("CommentURL", commentUrl);
        if (discard == "1") line += "; Discard";
        quotedAttr("Domain", domain);
        quotedAttr("Max-Age", expiry);
        quotedAttr("Path", path);
        quotedAttr("Port", port);
        if (secure == "1") line += "; Secure";
        line += "; Version=\"1\"";
    } else {
        line = "Set-Cookie: " + *name + "=" + *value;
        if (expiry) line += "; EXPIRES=" + formatHttpDate('C', leadingNumber(*expiry));
        if (domain) line += "; DOMAIN=" + *domain;
        if (path) line += "; PATH=" + *path;
        if (secure == "1") line += "; SECURE";
    }
    if (line.size() > kMaxCookieLine) return;
    response.addSetCookieLine(line);
}

} // namespace wtslob
