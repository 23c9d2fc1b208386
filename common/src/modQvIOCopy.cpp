#include "common/modQvIOCopy.h"

#include "common/modCmnLog.h"
#include "common/modQvIO.h"
#include "platform/desktop.h"
#include "platform/fs.h"

#include <exception>
#include <string>

namespace {

const char* levelOf(int number) {
    return (number == 52 || number == 53 || number == 55) ? "SERV" : "WARN";
}

} // namespace

int32_t ioCopyFile(std::string_view source, std::string_view target, int16_t logFlag) {
    int in = 0;
    int out = 0;
    std::string_view failed = source;
    try {
        platform::fs::EntryInfo info;
        const platform::WinError found = platform::fs::stat(source, info);
        if (!found.ok()) ioRaise(found.number);
        if (!info.isFile()) ioRaise(platform::kFileNotFound);
        in = ioOpenFile4Read(source);
        std::string content(size_t(ioFileLength(in)), '\0');
        ioGetString(in, content);
        ioCloseFile(in);
        in = 0;
        failed = target;
        out = ioOpenFile4Write(target);
        ioPutString(out, content);
        ioCloseFile(out);
        out = 0;
        const platform::WinError bit = platform::fs::setRunBit(target, platform::fs::hasRunBit(source));
        if (!bit.ok()) ioRaise(bit.number);
        return 0;
    } catch (const NumberedError& e) {
        if (in) ioAbandonFile(in);
        if (out) ioAbandonFile(out);
        if (logFlag) logWrite(e.number, std::string(e.what()) + ": " + std::string(failed), "ioCopyFile",
                              levelOf(e.number));
    } catch (const std::exception& e) {
        if (in) ioAbandonFile(in);
        if (out) ioAbandonFile(out);
        if (logFlag) logWrite(51, std::string(e.what()) + ": " + std::string(failed), "ioCopyFile", "WARN");
    }
    return 1;
}

int32_t ioMakeDirectory(std::string_view path) {
    const platform::WinError e = platform::fs::createFolder(path);
    if (e.ok()) return 0;
    logWrite(e.number, e.description + ": " + std::string(path), "ioMakeDirectory", levelOf(e.number));
    return 1;
}
