// The request: accepted methods and limits, the one-time parse of the query
// string or the body, and the form fields.
#include "wtslob_internal.h"

#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace wtslob {
namespace {

// CONTENT_LENGTH as a number; unset, negative or not a number counts as 0.
int32_t envContentLength() {
    const Arg v = env("CONTENT_LENGTH");
    if (!v) return 0;
    const int32_t n = leadingNumber(*v);
    return n < 0 ? 0 : n;
}

const char kUrlEncodedType[] = "application/x-www-form-urlencoded";
const char kAcceptAll[] = "webtesselo-accept-all-content-type";

} // namespace

CgiRequest::CgiRequest() = default;

void CgiRequest::setRequestMethod(const Arg& mode, const Arg& maxKb) {
    if (parseState_ != kNotParsed) return;
    const std::string m = mode ? *mode : "0";
    int32_t accepted = 0;
    if (m == "1") accepted = 1;
    if (m == "2") accepted = 2;
    acceptedMethods_ = accepted;
    setContentLength(maxKb ? maxKb : Arg("10"));
}

void CgiRequest::setContentLength(const Arg& maxKb) {
    if (parseState_ != kNotParsed) return;
    const std::string t = maxKb ? *maxKb : "10";
    const auto bytes = kilobytesToBytes(t);
    if (!bytes)
        maxFormData_ = 10240;
    else if (*bytes == 0)
        maxFormData_ = envContentLength();
    else
        maxFormData_ = *bytes;
}

void CgiRequest::specifyContentType(const Arg& type) {
    if (parseState_ != kNotParsed || acceptedTypeCount_ == -1 || !type) return;
    if (equalsIgnoreCase(*type, kAcceptAll) == 0) {
        acceptedTypes_.clear();
        acceptedTypeCount_ = -1;
        return;
    }
    if (acceptedTypes_.size() >= 20) return;
    acceptedTypes_.push_back(*type);
    acceptedTypeCount_ = int32_t(acceptedTypes_.size());
}

int32_t CgiRequest::ensureParsed() {
    if (parseState_ == kNotParsed) parse();
    return parseState_;
}

void CgiRequest::parse() {
    requestMethod_ = env("REQUEST_METHOD");
    if (!requestMethod_) {
        parseState_ = kNoMethod;
        return;
    }
    if (equalsIgnoreCase(*requestMethod_, "GET") == 0 &&
        (acceptedMethods_ == 1 || acceptedMethods_ == 2)) {
        data_ = env("QUERY_STRING");
        splitData();
        parseState_ = kParsed;
        return;
    }
    if (equalsIgnoreCase(*requestMethod_, "POST") == 0 &&
        (acceptedMethods_ == 0 || acceptedMethods_ == 1)) {
        readPostBody();
        return;
    }
    parseState_ = kMethodRefused;
}

void CgiRequest::readPostBody() {
    contentLength_ = envContentLength();
    if (contentLength_ == 0) {
        parseState_ = kNoContentLength;
        // A body sent without a length (in chunks) still comes on standard
        // input, up to its end: it is dropped as any body not read is.
        if (!env("CONTENT_LENGTH")) {
            bodyLeft_ = std::numeric_limits<int64_t>::max();
            dropRestOfBody();
        }
        return;
    }
    bodyLeft_ = contentLength_;
    contentType_ = env("CONTENT_TYPE");
    if (!contentType_) {
        parseState_ = kNoContentType;
    } else {
        // Until the body is read the request counts as parsed, so that
        // nothing the read calls can start a second parse.
        parseState_ = kParsed;
        readAcceptedBody();
    }
    dropRestOfBody();
}

// What the body holds past what was taken in (past the form data limit, a
// body of a type not read, bytes after a multipart body's closing line) is
// read and dropped, up to CONTENT_LENGTH or the end of input, before the
// program answers: a web server that writes the whole body before it reads
// the answer would otherwise wait on the full pipe to the program while
// the program waits on the full pipe of its answer, both until the
// server's timeout. Nothing of it is kept.
void CgiRequest::dropRestOfBody() {
    constexpr size_t kBlock = 65536;
    std::string block;
    while (bodyLeft_ > 0) {
        const size_t step = size_t(std::min<int64_t>(bodyLeft_, int64_t(kBlock)));
        block.resize(step);
        const size_t r = platform::readStandardInput(block.data(), step);
        bodyLeft_ -= int64_t(r);
        if (r < step) break;  // the end of input
    }
    bodyLeft_ = 0;
}

void CgiRequest::readAcceptedBody() {
    const bool urlEncoded = equalsIgnoreCase(*contentType_, kUrlEncodedType) == 0;
    bool declared = acceptedTypeCount_ == -1;
    for (const auto& t : acceptedTypes_)
        declared = declared || contentType_->find(t) != std::string::npos;
    if (acceptedTypeCount_ == 0 || !declared) {
        if (acceptedTypeCount_ == 0 && urlEncoded) {
            readRaw();
            splitData();
        }
        return;
    }
    if (urlEncoded) {
        readRaw();
        splitData();
    } else if (contentType_->find("multipart/form-data") != std::string::npos) {
        readMultipartBody();
    } else {
        readRaw();
    }
}

void CgiRequest::readRaw() {
    const int32_t n = std::min(maxFormData_, contentLength_);
    const size_t want = size_t(n < 0 ? 0 : n);
    // The buffer grows with the bytes that arrive, not with what
    // CONTENT_LENGTH announces: a client cannot make the process take
    // memory for a body it never sends. The body ends at the end of input.
    constexpr size_t kBlock = 65536;
    std::string buf;
    size_t got = 0;
    while (got < want) {
        const size_t step = std::min(want - got, std::max(kBlock, got));
        buf.resize(got + step);
        const size_t r = platform::readStandardInput(buf.data() + got, step);
        got += r;
        if (r < step) {
            // The input ended before the announced length: nothing is left.
            bodyLeft_ = 0;
            break;
        }
    }
    if (bodyLeft_ > 0) bodyLeft_ -= int64_t(got);
    buf.resize(got);
    bytesRead_ = int32_t(got);
    data_ = std::move(buf);
}

void CgiRequest::splitData() {
    if (!data_) return;
    splitFlag_ = 1;
    // The data is a C text: it ends at its first NUL.
    const std::string_view d = cString(*data_);
    size_t equals = 0, ands = 0;
    for (char c : d) {
        equals += c == '=';
        ands += c == '&';
    }
    if (equals != ands + 1) return;
    size_t start = 0;
    for (size_t k = 0; k < equals; ++k) {
        size_t end = d.find('&', start);
        if (end == std::string_view::npos) end = d.size();
        const std::string_view piece = d.substr(start, end - start);
        const size_t eq = piece.rfind('=');
        FormPair p;
        if (eq == std::string_view::npos) {
            p.name = std::string(piece);
        } else {
            p.name = std::string(piece.substr(0, eq));
            p.value = std::string(piece.substr(eq + 1));
        }
        urlDecodeInPlace(p.name);
        urlDecodeInPlace(p.value);
        pairs_.push_back(std::move(p));
        start = end + 1;
    }
}

int32_t CgiRequest::countFormData(const Arg& name) {
    ensureParsed();
    if (pairs_.empty()) return 0;
    if (!name) return int32_t(pairs_.size());
    int32_t n = 0;
    for (const auto& p : pairs_) n += cString(p.name) == cString(*name);
    return n;
}

std::string CgiRequest::getFormData(const Arg& name, const Arg& occurrence, bool& raw) {
    raw = false;
    const int32_t occ = occurrenceOf(occurrence, false);
    ensureParsed();
    if (!data_) return "";
    if (isBlank(name)) {
        if (splitFlag_ == 1) {
            if (!decodedData_) {
                std::string d(cString(*data_));
                urlDecodeInPlace(d);
                decodedData_ = std::move(d);
            }
            return *decodedData_;
        }
        raw = true;
        return data_->substr(0, size_t(bytesRead_));
    }
    if (occ < 1 || pairs_.empty()) return "";
    int32_t seen = 0;
    for (const auto& p : pairs_) {
        if (cString(p.name) == cString(*name) && ++seen == occ) return p.value;
    }
    return "";
}

std::string CgiRequest::dataForUrl() {
    ensureParsed();
    if (pairs_.empty() || !data_) return "";
    return std::string(cString(*data_));
}

} // namespace wtslob
