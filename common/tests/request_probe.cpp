// Test program: a request process that runs the language, character-set and
// request-helper steps named by its arguments, in order. The response goes
// to stdout through the CGI runtime library; results ("name=value") and the
// log buffer ("LOG " per line) go to stderr.
//
//   install=<win dir>   installation directory (ending in "\")
//   mainlang=<code>     the main configuration's Default Language
//   readmain            reads and checks the main configuration
//   setting | unicode | unicode-allow | init | reset=<code> | charset
//   text=<n> | name=<code> | abbr=<file> | field=<name>,<default>
//   method | redirect=<code> | print=<line> | list | topic=<id>
#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "wtslob.hpp"
#include "wtstext.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Results go to stderr as name=value, apart from the CGI response on stdout.
void result(const std::string& name, const std::string& value) {
    std::fprintf(stderr, "%s=%s\n", name.c_str(), value.c_str());
}

} // namespace

int main(int argc, char** argv) {
    wts::setRequestMethod(std::string("1"), std::nullopt);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each argument is split at its first '='. Without one, the whole argument is the step
        // name and value is empty, so "readmain" and "readmain=" behave alike.
        const size_t eq = arg.find('=');
        const std::string step = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (step == "install") {
            cmninstall::setForTest(value, "");
        } else if (step == "mainlang") {
            // Writes the Default Language straight into cfgMain, so later steps can run without
            // reading the main configuration file.
            cfgMain.setProperty(kCfgMainDefaultLanguage, value);
        } else if (step == "readmain") {
            std::string errorText;
            const int32_t code = cmnCfgReadFileMain(errorText);
            // Code and error text are joined by a blank, so an empty error text leaves a trailing
            // blank.
            result("readmain", std::to_string(code) + " " + errorText);
        } else if (step == "setting") {
            cmnLangaugeSettingGet();
        } else if (step == "unicode") {
            result("unicode", std::to_string(chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable())));
        } else if (step == "unicode-allow") {
            // Asks with a fixed "0" and selectable set to true, whatever the configuration holds.
            result("unicode", std::to_string(chrsUnicodeSetting("0", true)));
        } else if (step == "init") {
            cmnLanguageInit();
        } else if (step == "reset") {
            cmnlgLanguageReset(value);
        } else if (step == "charset") {
            result("charset", std::to_string(chrsSetCharset(requestContext().uuc, requestContext().lng)));
        } else if (step == "text") {
            // atoi gives 0 for a non-numeric value, and the cast to uint16_t wraps larger ids.
            result("text " + value, cmnText(uint16_t(std::atoi(value.c_str()))));
        } else if (step == "name") {
            result("name " + value, cmnLangaugeNameFromAbbr(value));
        } else if (step == "field") {
            // Without a comma, substr(0, npos) takes the whole value as the field name and the
            // default is empty.
            const size_t comma = value.find(',');
            result("field " + value.substr(0, comma),
                   cmnFormDataRetrieve(value.substr(0, comma), comma == std::string::npos ? "" : value.substr(comma + 1)));
        } else if (step == "method") {
            const std::string method = wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
            // Starting the text as "unchanged" shows in the output whether validation wrote an
            // error text.
            std::string errorText = "unchanged";
            result("method", std::to_string(cmnValidateRequestMethod(method, errorText)) + " " + errorText);
        } else if (step == "redirect") {
            cmnRedirectToEntryPage(std::atoi(value.c_str()), "probe redirect");
        } else if (step == "print") {
            wts::cprint(value);
        } else if (step == "list") {
            result("list", std::to_string(cmnLanguageListGet()));
            // After the count, each name from dirListedFiles is printed as its own "file" result.
            for (const DirFileEntry& f : dirListedFiles()) result("file", f.name);
        }
    }
    // The request context's language and character-set fields and the handle state are printed
    // whatever steps ran.
    result("lng", requestContext().lng);
    result("uuc", requestContext().uuc);
    result("handle", cmnLanguageHandle() != 0 ? "loaded" : "none");
    const std::string& log = cmnlog::pendingBuffer();
    size_t start = 0;
    // The log is split at '\n'; a trailing '\r' is dropped and empty lines are skipped, so each
    // logged line gives one "LOG" line.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) std::fprintf(stderr, "LOG %s\n", line.c_str());
        start = end + 1;
    }
    // Flushing last sends the buffered response to stdout after every result is on stderr.
    wts::flushBuffer();
    return 0;
}
