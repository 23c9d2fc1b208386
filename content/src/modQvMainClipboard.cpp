// qvclpbd.exe: the clipboard viewer. The file manager keeps its clipboard in
// hidden fields only; its file-list script opens this pop-up with the
// session fields and the clipboard fields, and the page shows how many
// folders and files the clipboard holds, their names and the folder they
// were copied from. The viewer validates the session like every page of a
// logged-on user but issues no new stamps: the pop-up leads nowhere.
#include "modQvClipboardView.h"
#include "modQvContentShare.h"

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvPageValidate.h"
#include "wtslob.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

namespace {

// The file-list script posts the clipboard here: a clipboard of thousands of
// items makes a query longer than the system lets a program be started with
// (one environment string of at most 128 KiB), while a body has no such
// bound. A body is read up to the file manager's own limit (1024 KB, in
// which every clipboard it keeps came to it) and room for the source folder
// and the session fields; an address still opens the viewer.
constexpr int kMaxFormDataKB = kFileManagerFormDataKB + 16;

// The body of a POST the library reads as a form: of exactly this type,
// letter case aside.
bool formEncoded(std::string_view contentType) {
    static constexpr std::string_view kForm = "application/x-www-form-urlencoded";
    return contentType.size() == kForm.size() &&
           std::equal(kForm.begin(), kForm.end(), contentType.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
           });
}

void clpvContentView() {
    std::string step = "reading the clipboard";
    try {
        ClipboardFields fields;
        fields.items = cntFormFieldAsSent("fcitm");
        fields.sourceParent = cntFormFieldAsSent("fcfdprn");
        fields.sourceName = cntFormFieldAsSent("fcfdcrt");
        ClipboardTexts texts;
        texts.title = cmnText(10900, "*Clipboard");
        texts.heading = cmnText(10901, "*The clipbloard contains following copied items");
        texts.folders = cmnText(10902, "*Total of folders");
        texts.files = cmnText(10903, "*Total of files");
        texts.source = cmnText(10904, "*From the virtual directory");
        step = "printing the page";
        // The names are bytes of the ANSI code page: the page names its
        // set, as every page that shows names does, or a browser reads
        // 0x80 to 0xFF in whatever set it guesses.
        const RequestContext& rc = requestContext();
        chrsSetCharset(rc.uuc, rc.lng);
        for (const std::string& line : clpvPageLines(fields, texts)) wts::cprint(line);
    } catch (const std::exception& e) {
        logWrite(1, std::string(e.what()) + " while " + step, "clpvContentView", "WARN");
    } catch (...) {
        logWrite(1, "Unexpected failure while " + step, "clpvContentView", "WARN");
    }
}

} // namespace

int main() {
    try {
        RequestContext& ctx = requestContext();
        wts::setRequestMethod(std::string("1"), std::to_string(kMaxFormDataKB));
        std::string method = wts::getCgiEnvironment("REQUEST_METHOD").value_or("");
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
        ctx.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");

        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", ctx.clientAddress);

        // A clipboard cut at the form data limit, or a body that did not
        // arrive whole, would be shown with items missing and its last name
        // cut short: it gets no page. Only a form posted in the form
        // encoding is read from the body, so only such a form can be cut;
        // another body (a PUT's, a text or multipart post) is not read at
        // all, and its request gets no page either, without a warning.
        const bool whole = cmnFormDataWhole();
        if (!whole && method == "POST" && formEncoded(wts::getCgiEnvironment("CONTENT_TYPE").value_or("")))
            logWrite(1, "The form data did not arrive whole", "Main", "WARN");
        if ((method == "GET" || method == "POST") && whole) {
            ErrorInfo error;
            if (cmnRetrieveBasicInfo(error) == kBasicInfoAccepted) {
                logContextSet(ctx.ui, ctx.clientAddress);
                cmnLangaugeSettingGet();
                chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
                cmnLanguageInit();
                clpvContentView();
            }
        }
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "Main", "WARN");
    } catch (...) {
        logWrite(1, "Unexpected failure", "Main", "WARN");
    }
    logFlush();
    return 0;
}
