/*
 * Copies a file over a target and creates folders, returning 0 on success and 1 on failure.
 * ioCopyFile checks the source, copies it, then gives the target the same run bit as the source.
 * Any NumberedError or other exception is caught and, when logFlag is set, logged against the path
 * being handled at that step.
 */
#include "common/modQvIOCopy.h"

#include "common/modCmnLog.h"
#include "common/modQvIO.h"
#include "platform/desktop.h"
#include "platform/fs.h"

#include <exception>
#include <string>

namespace {

// Numbers 52, 53 and 55 log at level "SERV"; every other number logs at "WARN".
const char* levelOf(int number) {
    return (number == 52 || number == 53 || number == 55) ? "SERV" : "WARN";
}

} // namespace

int32_t ioCopyFile(std::string_view source, std::string_view target, int16_t logFlag) {
    std::string_view failed = source;
    try {
        // The source is checked before anything is written, so a failure
        // names the file that caused it.
        if (!platform::fs::fileExists(source)) ioRaise(platform::kFileNotFound);
        // From here on, a failure is blamed on the target, because the copy and the run-bit step
        // both act on it.
        failed = target;
        ioCopyOver(source, target);
        const platform::WinError bit = platform::fs::setRunBit(target, platform::fs::hasRunBit(source));
        if (!bit.ok()) ioRaise(bit.number);
        return 0;
    } catch (const NumberedError& e) {
        if (logFlag) logWrite(e.number, std::string(e.what()) + ": " + std::string(failed), "ioCopyFile",
                              levelOf(e.number));
    } catch (const std::exception& e) {
        // An exception that carries no number is logged under number 51.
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
