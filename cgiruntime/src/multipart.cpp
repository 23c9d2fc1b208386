// Multipart form data: the ordinary fields are rebuilt into URL-encoded form
// data, each uploaded file goes to a temporary file of the library's own
// making, and the program then queries and saves the uploads.
//
// Header lines and field values are read line by line. A file's content is
// not: each block of input is searched for the line end and "--" that may
// begin its boundary line, and everything before that goes to the temporary
// file straight from the input buffer, so memory stays the same for a file
// of any size.
#include "wtslob_internal.h"

#include "platform/file.h"
#include "platform/fs.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace wtslob {
namespace {

constexpr size_t kReadSize = 256 * 1024;  // input read, and file content written, in blocks of up to this
constexpr size_t kPipeAhead = 1024 * 1024; // how far the sender of a long body may run ahead
constexpr size_t kLeastRead = 8192;       // a read waits for no more than this (a web server's block)
constexpr size_t kChunk = 16384;          // longest piece read as one line
constexpr size_t kMaxHeaderLine = 8192;   // longer header lines are cut
constexpr size_t kMaxBoundaryLevels = 20;
constexpr size_t kMaxClientName = 255;
constexpr size_t kMaxHeaderValue = 49;

bool contains(std::string_view t, std::string_view part) {
    return t.find(part) != std::string_view::npos;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

size_t readSize = kReadSize;

} // namespace

void setMultipartReadSize(size_t bytes) { readSize = bytes ? bytes : kReadSize; }

// Reads a multipart body from standard input, line by line, as part of the
// request's one-time parse.
class MultipartReader {
public:
    explicit MultipartReader(CgiRequest& r) : r_(r) {}

    void run();

private:
    bool fill(size_t least = kLeastRead);
    bool readChunk(std::string& out, bool& complete);
    void process(const std::string& chunk, bool complete);
    bool readFileContent();
    int boundaryAt(size_t at, size_t& lineLength) const;
    void consume(size_t n);
    void writeContent(size_t n);
    void processHeaderLine(std::string_view text, std::string_view end, bool cut);
    void emitContent(std::string_view bytes);
    int matchBoundary(std::string_view line);
    bool pushBoundary(std::string_view boundary);
    void disposition(const std::string& line);
    void contentTypeLine(const std::string& line);
    void transferEncodingLine(const std::string& line);
    void beginUpload(const std::string& fileName);
    void finishUpload();
    // Ends the upload being read (if any) as one that never completes.
    void abandonUpload();
    void appendFieldName(std::string_view name);
    void appendFieldValue(std::string_view bytes);
    bool fieldDataFull();  // past the limit: the field data takes no more
    bool overFormLimit() const { return taken_ > r_.maxFormData_; }
    CgiRequest::UploadRecord* current() {
        return current_ < 0 ? nullptr : &r_.uploads_[size_t(current_)];
    }

    CgiRequest& r_;
    std::vector<std::string> openMarkers_;
    std::vector<std::string> closeMarkers_;
    int lineState_ = 0;
    std::string fieldData_;
    size_t fieldLimit_ = 10240;
    int64_t taken_ = 0;           // body bytes taken in before the current line
    int64_t cutAt_ = -1;          // where the form was first cut: field data or a header line at its limit
    std::string headerLine_;      // a header line read in pieces
    bool headerLineCut_ = false;  // the header line being read lost bytes past its limit
    std::string pendingEnd_;      // a content line's end, held until the next line shows
                                  // whether it belongs to a boundary
    bool atLineStart_ = true;
    int current_ = -1;            // the accepted upload being read
    size_t chunkLimit_ = kChunk;

    // Standard input, read no further than CONTENT_LENGTH: bytes pos_ to
    // len_ of the buffer are read but not yet taken.
    std::vector<char> buf_;
    size_t pos_ = 0;
    size_t len_ = 0;
    int64_t unread_ = 0;
};

// Moves the bytes not yet taken to the start of the buffer and reads more
// after them: at least `least` bytes, or as many as there are before the
// end of the body. False at the end of the body.
bool MultipartReader::fill(size_t least) {
    if (unread_ <= 0) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
    const size_t want = size_t(std::min<int64_t>(unread_, int64_t(buf_.size() - len_)));
    const size_t n = platform::readStandardInput(buf_.data() + len_, std::min(want, least), want);
    // The body ends at the end of input, whatever CONTENT_LENGTH said.
    if (n == 0) {
        unread_ = 0;
        return false;
    }
    len_ += n;
    unread_ -= int64_t(n);
    return true;
}

bool MultipartReader::readChunk(std::string& out, bool& complete) {
    out.clear();
    complete = false;
    while (out.size() < chunkLimit_) {
        if (pos_ == len_ && !fill()) break;
        const size_t room = std::min(len_ - pos_, chunkLimit_ - out.size());
        const char* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', room);
        const size_t take = lf ? size_t(static_cast<const char*>(lf) - start) + 1 : room;
        out.append(start, take);
        pos_ += take;
        if (lf) {
            complete = true;
            return true;
        }
    }
    // The last bytes of the body end a line too.
    if (pos_ == len_ && unread_ <= 0) complete = true;
    return !out.empty();
}

bool MultipartReader::pushBoundary(std::string_view boundary) {
    if (boundary.empty() || openMarkers_.size() >= kMaxBoundaryLevels) return false;
    openMarkers_.push_back("--" + std::string(boundary));
    closeMarkers_.push_back(openMarkers_.back() + "--");
    chunkLimit_ = std::max(chunkLimit_, closeMarkers_.back().size() + 2);
    return true;
}

int MultipartReader::matchBoundary(std::string_view line) {
    if (openMarkers_.empty()) return 0;
    if (equalsIgnoreCase(line, openMarkers_.back()) == 0) return 1;
    if (equalsIgnoreCase(line, closeMarkers_.back()) == 0) {
        openMarkers_.pop_back();
        closeMarkers_.pop_back();
        return 2;
    }
    return 0;
}

void MultipartReader::run() {
    const std::string& type = *r_.contentType_;
    const size_t at = type.find("boundary=");
    if (at == std::string::npos || !pushBoundary(std::string_view(type).substr(at + 9))) return;

    if (r_.maxFieldData_ > 0) fieldLimit_ = size_t(r_.maxFieldData_);
    unread_ = r_.contentLength_;
    buf_.resize(readSize);
    if (unread_ > int64_t(readSize)) platform::widenStandardInput(kPipeAhead);
    std::string chunk;
    bool complete = false;
    while (taken_ < r_.contentLength_) {
        if (lineState_ == 6) {
            if (!readFileContent()) break;
        } else {
            if (!readChunk(chunk, complete)) break;
            process(chunk, complete);
            taken_ += int64_t(chunk.size());
        }
        if (openMarkers_.empty()) break;
    }
    // An upload whose closing boundary never came is not complete.
    abandonUpload();
    // What follows the closing boundary line is read only to be dropped.
    r_.bodyLeft_ = unread_;

    // A form cut (field data at its limit, a header line at its limit)
    // counts as read only up to the cut, so that a program sees it did not
    // arrive whole.
    r_.bytesRead_ = int32_t(std::min<int64_t>(cutAt_ >= 0 ? cutAt_ : taken_, r_.maxFormData_));
    r_.uploadCount_ = std::min(r_.uploadCount_, std::max(r_.maxUploads_, 0));
    r_.data_ = std::move(fieldData_);
    r_.splitData();
}

void MultipartReader::process(const std::string& chunk, bool complete) {
    std::string_view text = chunk;
    std::string_view end;
    if (complete && text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
        end = text.substr(text.size() - 2);
        text.remove_suffix(2);
    } else if (complete && !text.empty() && text.back() == '\n') {
        end = text.substr(text.size() - 1);
        text.remove_suffix(1);
    }

    if (lineState_ != 5 && lineState_ != 6) {
        // Headers (or the preamble): whole lines, cut when very long.
        const std::string_view piece = complete ? text : std::string_view(chunk);
        const size_t room = kMaxHeaderLine - headerLine_.size();
        headerLine_.append(piece.substr(0, room));
        if (piece.size() > room) headerLineCut_ = true;
        if (!complete) return;
        std::string line = std::move(headerLine_);
        headerLine_.clear();
        const bool cut = headerLineCut_;
        headerLineCut_ = false;
        // A CR LF split between two pieces.
        if (end == "\n" && !line.empty() && line.back() == '\r' && text.empty()) {
            line.pop_back();
            end = "\r\n";
        }
        processHeaderLine(line, end, cut);
        return;
    }

    // A field's value: a line that follows a line end and matches the
    // boundary ends the part; the line end before it belongs to the boundary.
    if (atLineStart_ && complete) {
        if (matchBoundary(text)) {
            pendingEnd_.clear();
            lineState_ = 1;
            atLineStart_ = true;
            return;
        }
    }
    if (pendingEnd_ == "\r" && complete && text.empty() && end == "\n") {
        // The CR held back at the end of the last piece and this line feed
        // make one line end.
        pendingEnd_ = "\r\n";
        atLineStart_ = true;
        return;
    }
    emitContent(pendingEnd_);
    pendingEnd_.clear();
    if (complete) {
        emitContent(text);
        pendingEnd_ = std::string(end);
        atLineStart_ = true;
        return;
    }
    // A piece of a long line: a CR at its end may begin the line's CR LF.
    std::string_view piece = chunk;
    if (!piece.empty() && piece.back() == '\r') {
        piece.remove_suffix(1);
        pendingEnd_ = "\r";
    }
    emitContent(piece);
    atLineStart_ = false;
}

// The boundary line that may begin at a line start of the buffer: 1 for the
// open marker, 2 for the close marker (with the line's length, its line end
// included), 0 when the line is no boundary line, -1 when the bytes read so
// far cannot tell. The marker is compared without regard to case and must
// make up the whole line, which ends in CR LF, a line feed alone or the end
// of the body.
int MultipartReader::boundaryAt(size_t at, size_t& lineLength) const {
    const std::string& open = openMarkers_.back();
    const char* p = buf_.data() + at;
    const size_t avail = len_ - at;
    const bool atEnd = unread_ <= 0;
    const size_t n = std::min(avail, open.size());
    for (size_t i = 0; i < n; ++i)
        if (wts::upper(p[i]) != wts::upper(open[i])) return 0;
    if (avail < open.size()) return atEnd ? 0 : -1;
    size_t i = open.size();
    int kind = 1;
    if (i < avail && p[i] == '-') {
        // The close marker is the open one and "--".
        if (i + 1 == avail) return atEnd ? 0 : -1;
        if (p[i + 1] != '-') return 0;
        i += 2;
        kind = 2;
    }
    if (i == avail) {
        if (!atEnd) return -1;
        lineLength = i;
        return kind;
    }
    if (p[i] == '\n') {
        lineLength = i + 1;
        return kind;
    }
    if (p[i] != '\r') return 0;
    if (i + 1 == avail) return atEnd ? 0 : -1;
    if (p[i + 1] != '\n') return 0;
    lineLength = i + 2;
    return kind;
}

// Takes n bytes of the buffer.
void MultipartReader::consume(size_t n) {
    pos_ += n;
    taken_ += int64_t(n);
}

// Writes the next n bytes of the buffer to the upload being read (if any)
// and takes them.
void MultipartReader::writeContent(size_t n) {
    if (n == 0) return;
    CgiRequest::UploadRecord* rec = current();
    if (rec && !rec->failed) {
        if (overFormLimit()) {
            // Past the limit the upload stops taking bytes and never completes.
            rec->failed = true;
        } else if (!rec->spool.write(std::string_view(buf_.data() + pos_, n))) {
            // A full disk, for instance. The part is still read to its end,
            // and the space the file took is given back for the next ones.
            rec->failed = true;
            rec->notStored = true;
            rec->spool.discard();
        } else {
            rec->size += int64_t(n);
            rec->state = CgiRequest::kUploadPartlyWritten;
        }
    }
    consume(n);
}

// A file's content up to its boundary line. The line end before the
// boundary line belongs to it. False when the body ended first.
bool MultipartReader::readFileContent() {
    // The longest stretch that can still turn out to be a line end, a marker
    // and its line end: what is held back when a block ends.
    const size_t hold = closeMarkers_.back().size() + 4;
    if (buf_.size() < 2 * hold) buf_.resize(2 * hold);
    // Where the next line that begins with the open marker (in any letter
    // case) begins, from a place on: the line feed and the marker are
    // searched for together, skipping ahead by the last byte of each window
    // as far as the marker allows (Horspool). A byte that matches the
    // marker's last one skips 0, and the window is then compared.
    const std::string& open = openMarkers_.back();
    const size_t m = open.size() + 1;
    const auto needle = [&open](size_t j) { return j == 0 ? '\n' : open[j - 1]; };
    size_t skip[256];
    std::fill(std::begin(skip), std::end(skip), m);
    for (size_t j = 0; j + 1 < m; ++j) {
        skip[static_cast<unsigned char>(wts::upper(needle(j)))] = m - 1 - j;
        skip[static_cast<unsigned char>(lowerAscii(needle(j)))] = m - 1 - j;
    }
    const char last = needle(m - 1);
    const size_t lastSkip = skip[static_cast<unsigned char>(last)];
    skip[static_cast<unsigned char>(wts::upper(last))] = 0;
    skip[static_cast<unsigned char>(lowerAscii(last))] = 0;
    const auto nextMarkerLine = [&](size_t from) {
        const char* p = buf_.data();
        size_t i = from;
        while (i + m <= len_) {
            const size_t k = skip[static_cast<unsigned char>(p[i + m - 1])];
            if (k != 0) {
                i += k;
                continue;
            }
            size_t j = 0;
            while (j + 1 < m && wts::upper(p[i + j]) == wts::upper(needle(j))) ++j;
            if (j + 1 == m) return i + 1;
            i += lastSkip;
        }
        return std::string::npos;
    };
    bool contentStart = true;  // the first line begins without a line end
    for (;;) {
        size_t lineLength = 0;
        int kind = 0;
        size_t at = contentStart ? pos_ : nextMarkerLine(pos_);
        while (at != std::string::npos) {
            kind = boundaryAt(at, lineLength);
            if (kind != 0) break;
            at = nextMarkerLine(at);
        }
        if (kind > 0) {
            size_t end = 0;
            if (at > pos_ || !contentStart) {
                end = 1;
                if (at >= pos_ + 2 && buf_[at - 2] == '\r') end = 2;
            }
            writeContent(at - end - pos_);
            consume(end);
            finishUpload();
            consume(lineLength);
            if (kind == 2) {
                openMarkers_.pop_back();
                closeMarkers_.pop_back();
            }
            lineState_ = 1;
            atLineStart_ = true;
            pendingEnd_.clear();
            return true;
        }
        const bool atEnd = unread_ <= 0;
        // Everything that cannot belong to a boundary line goes out now.
        const size_t safe = atEnd ? len_ : std::max(pos_, len_ > hold ? len_ - hold : 0);
        if (safe > pos_) {
            writeContent(safe - pos_);
            contentStart = false;
        }
        if (atEnd) return false;
        // A file's content is taken as it comes, a block of kLeastRead at
        // least, and written out before the next read: waiting for a whole
        // buffer would keep the sender waiting on a full pipe while the
        // buffer is written out, and a reader that waits for every small
        // block a web server passes on is woken once per block, where one
        // that writes meanwhile finds several waiting.
        fill();
    }
}

void MultipartReader::processHeaderLine(std::string_view text, std::string_view end, bool cut) {
    // What a cut line said past its limit is lost (the end of a file name
    // or a field name): the form is not whole.
    if (cut && cutAt_ < 0) cutAt_ = taken_;
    if (text.empty() && end == "\r\n") {
        // The empty line ends a part's headers.
        if (lineState_ == 2) lineState_ = 5;
        else if (lineState_ == 3) lineState_ = 6;
        else if (lineState_ == 4) lineState_ = 1;
        pendingEnd_.clear();
        atLineStart_ = true;
        return;
    }
    if (matchBoundary(text)) {
        // A part that never reached its content: its upload is not complete.
        abandonUpload();
        lineState_ = 1;
        return;
    }
    const std::string line(text);
    if (contains(line, "Content-Disposition"))
        disposition(line);
    else if (contains(line, "Content-Type"))
        contentTypeLine(line);
    else if (contains(line, "Content-Transfer-Encoding"))
        transferEncodingLine(line);
    if (cut) {
        // The part this line began or belongs to is read to its end, but
        // its upload never completes: no file is taken under a name read
        // from the part of the line that came.
        if (CgiRequest::UploadRecord* rec = current()) {
            rec->failed = true;
            rec->notStored = false;
        }
    }
}

namespace {

// The file name after "filename=" and its opening quote, less the line's
// last character (the closing quote).
std::string fileNameAfter(const std::string& line, size_t filenameAt) {
    const size_t start = filenameAt + 10;
    if (start >= line.size()) return "";
    return line.substr(start, line.size() - start - 1);
}

} // namespace

void MultipartReader::disposition(const std::string& line) {
    if (contains(line, "form-data;")) {
        const size_t nameAt = line.find("name=");
        if (nameAt == std::string::npos) return;
        const size_t start = std::min(nameAt + 6, line.size());
        const size_t quote = line.find('"', start);
        const std::string name =
            line.substr(start, quote == std::string::npos ? std::string::npos : quote - start);
        const size_t fileAt =
            quote == std::string::npos ? std::string::npos : line.find("filename=", quote + 1);
        if (fileAt == std::string::npos) {
            appendFieldName(name);
            lineState_ = 2;
            return;
        }
        const std::string fileName = fileNameAfter(line, fileAt);
        beginUpload(fileName);
        appendFieldName(name);
        appendFieldValue(fileName);
        lineState_ = 3;
    } else if (contains(line, "attachment;")) {
        const size_t fileAt = line.find("filename=");
        if (fileAt == std::string::npos) return;
        beginUpload(fileNameAfter(line, fileAt));
        lineState_ = 3;
    }
}

void MultipartReader::contentTypeLine(const std::string& line) {
    if (contains(line, "multipart/mixed")) {
        const size_t at = line.find("boundary=");
        if (at == std::string::npos) return;
        if (pushBoundary(std::string_view(line).substr(at + 9))) lineState_ = 4;
        return;
    }
    CgiRequest::UploadRecord* rec = current();
    const size_t colon = line.find(':');
    // Only the upload being read takes it: a refused upload has no record.
    if (lineState_ != 3 || !rec || colon == std::string::npos) return;
    rec->contentType = line.substr(std::min(colon + 2, line.size()), kMaxHeaderValue);
    rec->state = CgiRequest::kUploadTypeSeen;
}

void MultipartReader::transferEncodingLine(const std::string& line) {
    CgiRequest::UploadRecord* rec = current();
    const size_t colon = line.find(':');
    if (lineState_ != 3 || !rec || colon == std::string::npos) return;
    rec->transferEncoding = line.substr(std::min(colon + 2, line.size()), kMaxHeaderValue);
    rec->state = CgiRequest::kUploadEncodingSeen;
}

void MultipartReader::beginUpload(const std::string& fileName) {
    // A part left unfinished is not complete.
    abandonUpload();

    const int32_t index = r_.uploadCount_;
    if (r_.uploadCount_ < INT32_MAX) ++r_.uploadCount_;
    if (index >= r_.maxUploads_) return;  // refused: no record at all
    r_.uploads_.resize(size_t(index) + 1);
    if (overFormLimit()) return;          // refused: a record that never completes

    CgiRequest::UploadRecord& rec = r_.uploads_[size_t(index)];
    size_t slash = fileName.rfind('\\');
    if (slash == std::string::npos) slash = fileName.rfind('/');
    rec.clientName = fileName.substr(slash == std::string::npos ? 0 : slash + 1, kMaxClientName);
    // The folder the program named, or the system's. The file has no name
    // until the program saves it, so that nothing stays behind when the
    // process ends in any other way.
    rec.spool = platform::fs::SpoolFile::create(r_.tempFolder_.value_or(""));
    rec.failed = rec.notStored = !rec.spool;
    current_ = index;
}

void MultipartReader::finishUpload() {
    CgiRequest::UploadRecord* rec = current();
    if (!rec) return;
    if (overFormLimit()) {
        rec->failed = true;
        rec->notStored = false;
    }
    if (rec->failed) {
        rec->spool.discard();
        // A file the disk could not take is still listed, so that the
        // program can say so and go on with the files after it.
        if (rec->notStored) rec->state = CgiRequest::kUploadNotStored;
    } else {
        rec->state = CgiRequest::kUploadComplete;
    }
    current_ = -1;
}

void MultipartReader::abandonUpload() {
    if (CgiRequest::UploadRecord* rec = current()) {
        rec->failed = true;
        rec->notStored = false;
    }
    finishUpload();
}

void MultipartReader::emitContent(std::string_view bytes) {
    if (!bytes.empty() && lineState_ == 5) appendFieldValue(bytes);
}

bool MultipartReader::fieldDataFull() {
    if (fieldData_.size() <= fieldLimit_) return false;
    if (cutAt_ < 0) cutAt_ = taken_;
    return true;
}

void MultipartReader::appendFieldName(std::string_view name) {
    if (fieldDataFull()) return;
    if (!fieldData_.empty()) fieldData_ += '&';
    fieldData_.append(name);
    fieldData_ += '=';
}

void MultipartReader::appendFieldValue(std::string_view bytes) {
    if (fieldDataFull()) return;
    fieldData_ += urlEncode(bytes);
}

// --- The request's upload routines ---------------------------------------------

void CgiRequest::readMultipartBody() { MultipartReader(*this).run(); }

// Temporary files of uploads the program did not save go with the request
// (each record's spool removes itself).
CgiRequest::~CgiRequest() = default;

void CgiRequest::setMaxUploadFiles(const Arg& count) {
    if (isBlank(count)) return;
    maxUploads_ = std::max(leadingNumber(*count), 0);
}

void CgiRequest::setTempDirectory(const Arg& folder) {
    if (isBlank(folder)) return;
    std::string f = *folder;
    std::replace(f.begin(), f.end(), '\\', '/');
    while (!f.empty() && f.back() == '/') f.pop_back();
    tempFolder_ = f;
}

void CgiRequest::setMaxFormDataForFileUpload(const Arg& maxKb) {
    if (parseState_ != kNotParsed) return;
    const auto bytes = kilobytesToBytes(maxKb.value_or("10"));
    maxFieldData_ = bytes ? *bytes : 10240;
}

int32_t CgiRequest::countUploadFiles() {
    ensureParsed();
    // Uploads the disk could not take are counted, so that the ones after
    // them are still seen.
    int32_t n = 0;
    while (n < uploadCount_ && size_t(n) < uploads_.size() &&
           (uploads_[size_t(n)].state == kUploadComplete || uploads_[size_t(n)].state == kUploadNotStored))
        ++n;
    return n;
}

CgiRequest::UploadRecord* CgiRequest::completeUpload(const Arg& index, bool orNotStored) {
    if (isBlank(index)) return nullptr;
    ensureParsed();
    const int32_t i = leadingNumber(*index);
    if (i < 0 || i >= uploadCount_ || size_t(i) >= uploads_.size()) return nullptr;
    UploadRecord& rec = uploads_[size_t(i)];
    return rec.state == kUploadComplete || (orNotStored && rec.state == kUploadNotStored) ? &rec : nullptr;
}

std::string CgiRequest::uploadFileName(const Arg& index) {
    const UploadRecord* rec = completeUpload(index, true);
    return rec ? rec->clientName : "";
}

std::string CgiRequest::uploadFileType(const Arg& index) {
    const UploadRecord* rec = completeUpload(index);
    return rec ? rec->contentType : "";
}

int32_t CgiRequest::uploadFileSize(const Arg& index) {
    const UploadRecord* rec = completeUpload(index);
    return rec ? int32_t(std::min<int64_t>(rec->size, INT32_MAX)) : 0;
}

int32_t CgiRequest::saveUploadFileAs(const Arg& index, const Arg& path) {
    // A path blank up to a NUL is as missing as a blank one; one that goes
    // on after a NUL names no file (-4).
    if (isBlank(index) || !path || isBlank(std::string(cString(*path)))) return -5;
    ensureParsed();
    const int32_t i = leadingNumber(*index);
    if (i < 0 || i >= uploadCount_ || size_t(i) >= uploads_.size()) return -1;
    UploadRecord& rec = uploads_[size_t(i)];
    if (rec.state != kUploadComplete) return -2;
    // Never replaces an existing file (in any letter case). Across file
    // systems the bytes are copied, and the file takes its name only when
    // it is whole. A bare name is given in the current folder, which the
    // caller made the folder it checked.
    const bool bare = platform::fs::isBareName(*path);
    if (!(bare ? rec.spool.saveInCurrentFolder(*path) : rec.spool.saveAs(*path)).ok()) return -4;
    rec.state = kUploadSaved;
    return 0;
}

} // namespace wtslob
