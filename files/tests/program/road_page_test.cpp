// qvfile.exe run as a CGI process: the request road (method, content type,
// validation, version, clicked button) and the file manager page.
#include "qvfile_site.h"

#include "common/modCmnWebSession.h"

namespace {

using namespace qvsite;

// Binding the reference at namespace scope calls ownDriveC during static initialization, so it
// runs ahead of every fixture's SetUp and every test body.
const auto& kDrive = qvtest::ownDriveC();  // before anything reads the drive table

// Adds a root Public on C:\data\shares, two permissions on it and the account ann (ut 2) holding
// both; every test below posts as that account.
class Road : public Site {
protected:
    void SetUp() override {
        Site::SetUp();
        // Reports gives the share a subfolder to show, and ann a folder under the home folder that
        // Site::SetUp configures.
        fs::create_directories(root / "data/shares/Reports");
        fs::create_directories(root / "data/homes/ann");
        site->writeRoot("Public", "C:\\data\\shares");
        // PermW grants only the last of the four flags; the tests below show it leaving Copy grey
        // while New, Open, Rename and Delete are live.
        site->writePermission("PermW", "Public", "", {"0", "0", "0", "1"});
        site->writePermission("PermAll", "Public", "", {"1", "1", "1", "1"});
        // The ui "ann" and ut "2" in the session fields must match this account, or the request is
        // refused as in RefusedRequestsGoToTheEntryPage.
        site->writeAccount(2, "ann", true, {"PermW", "PermAll"});
    }

    // The request of a page with the shown folder's address.
    Fields at(const std::string& fcb, const std::string& kind, const std::string& id, const std::string& parent,
              const std::string& current) {
        // The kind decides how the id is read: with "02" the id names one of ann's permissions,
        // and with "01" it names the root Public directly, which ann may not reach (the last case
        // of CommandsFollowTheShownFoldersRights).
        return with(session("ann", "2", fcb),
                    {{"dfdrttp", kind}, {"dfdrtpa", id}, {"dfdrpr", parent}, {"dfdrcn", current}});
    }

    // liveCommands matches the whole row, so any change to the row markup the program prints must
    // be copied here exactly, spaces included.
    static std::string commandLive(int id, const std::string& text) {
        return "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\"><A HREF=\"javascript:fdr_btn_click(document.fmFolderR, "
               "document.fmFolderRv, " +
               std::to_string(id) +
               ")\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #003366; "
               "TEXT-DECORATION: none;\">&nbsp;&nbsp;" +
               text + " </A></TD></TR>";
    }
    // A grey row carries no link and no id, so it is told apart only by its text and its colour.
    static std::string commandGrey(const std::string& text) {
        return "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
               "FONT-SIZE: 12PX; COLOR: #99AAAA; TEXT-DECORATION: none;\">&nbsp;&nbsp;" +
               text + " </FONT></TD></TR>";
    }
    // Which of the eight command rows are live, in panel order.
    static std::string liveCommands(const Response& r) {
        // The ids run 90 and 92 to 98, in the order the panel prints the rows.
        const std::pair<int, const char*> rows[] = {{90, "New"},    {92, "Open"},   {93, "Copy"}, {94, "Paste"},
                                                    {95, "Rename"}, {96, "Delete"}, {97, "View"}, {98, "Clear"}};
        std::string s;
        for (const auto& [id, text] : rows) {
            const bool live = r.has(commandLive(id, text));
            const bool grey = r.has(commandGrey(text));
            // Each row must be printed in exactly one of its two forms; printing both or neither
            // fails here and names the row.
            EXPECT_NE(live, grey) << text;
            // For example "01000000" means that only Open is live.
            s += live ? '1' : '0';
        }
        return s;
    }
};

TEST_F(Road, LogonHandOffPrintsThePageAtTheOrigin) {
    // fcb 13 is the logon hand-off with no folder fields, so the page opens at the origin "/".
    const Response r = post(session("ann", "2", "13"));
    EXPECT_TRUE(r.headerHas("Content-Type: text/html; charset=")) << r.header;
    // The script include and the frame carry the new session.
    const std::string include = "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"qvjs.exe?pts=";
    ASSERT_TRUE(r.has(include)) << r.body;
    const size_t at = r.raw.find(include);
    // The include is cut at the first '\r' after it, so the finds below look only at that one
    // line.
    const std::string includeLine = r.raw.substr(at, r.raw.find('\r', at) - at);
    // The script include carries fcb=104, while the frame's link below carries the clicked 13.
    EXPECT_NE(includeLine.find("&ui=ann&ut=2&fcb=104&lf="), std::string::npos) << includeLine;
    EXPECT_NE(includeLine.find("&lng=eng&uuc=0&ecc=4\"></SCRIPT>"), std::string::npos) << includeLine;
    EXPECT_TRUE(r.has("              <IFRAME SRC=\"qvdir.exe?pts=")) << r.body;
    EXPECT_TRUE(r.has("&ui=ann&ut=2&fcb=13&lf=")) << "the frame's link carries the button";
    EXPECT_TRUE(r.has("&dfdrttp=&dfdrtpa=&dfdrpr=&dfdrcn=&dfdrsk=\" NAME=\"frameFolderView\" WIDTH=\"377px\" "
                      "HEIGHT=\"470PX\" ALIGN=\"TOP\" MARGINWIDTH=\"1PX\" MARGINHEIGHT=\"1PX\" FRAMEBORDER=\"0\">"));
    // The upload form with its fifteen rows.
    EXPECT_TRUE(r.has("\r\n        <FORM ACTION=\"qvfile.exe\" ENCTYPE=\"multipart/form-data\" METHOD=\"POST\" "
                      "NAME=\"frmUpload\">\r\n"));
    // Counts the fields file1 to file15; the next check pins the markup of the last row.
    EXPECT_EQ(r.count("<INPUT TYPE=\"FILE\" NAME=\"file"), 15);
    EXPECT_TRUE(r.has("               <TD HEIGHT=\"26PX\" ALIGN=\"RIGHT\"><INPUT TYPE=\"FILE\" NAME=\"file15\" "
                      "SIZE=\"40\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: "
                      "#000066;\"></TD>\r\n"));
    // The upload form's hidden button is 87, the same id its Upload link passes to fdr_btn_click.
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"fcb\" VALUE=\"87\">"));
    // At the origin: Open alone; Top, Up, Download and Upload grey.
    EXPECT_EQ(liveCommands(r), "01000000");
    // At the origin the "d" images are printed, where a shown folder gets the "e" ones (arrowtope,
    // arrowupe).
    EXPECT_TRUE(r.has("arrowtopd.gif"));
    EXPECT_TRUE(r.has("arrowupd.gif"));
    EXPECT_TRUE(r.has("         <P><IMG SRC=\"../../images/qv/qvimg/arrowlsd.gif\" WIDTH=\"25PX\" HEIGHT=\"25PX\" "
                      "BORDER=\"0\">\r\n"));
    EXPECT_TRUE(r.has("arrowrsd.gif"));
    EXPECT_TRUE(r.has("<SPAN TITLE=\"/\" STYLE=\"CURSOR: DEFAULT\">&nbsp;/</SPAN>"));
    // The footer forms.
    EXPECT_TRUE(r.has("\r\n <FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"fmFolderR\">\r\n"));
    EXPECT_TRUE(r.has("\r\n <FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"fmFolderRv\" TARGET=\"_blank\">\r\n"));
    EXPECT_TRUE(r.has("\r\n  <INPUT TYPE=HIDDEN NAME=\"dnwnm\" VALUE=\"\">\r\n"));
    EXPECT_TRUE(r.has("\r\n <FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"mfSetting\">\r\n"));
    // The settings form posts to qvcfg.exe with button 14.
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"fcb\" VALUE=\"14\">"));
    EXPECT_TRUE(r.has(" <style type=\"text/css\"><!--\r\n  .td-folder-caption { height: 15px;"));
    EXPECT_TRUE(r.has("&nbsp;Local:</TD>"));
    EXPECT_TRUE(r.has("&nbsp;Server:</TD>"));
}

TEST_F(Road, CommandsFollowTheShownFoldersRights) {
    // Write only: New, Open, Rename, Delete; no Copy; Paste needs a clipboard.
    Response r = post(at("16", "02", "PermW", "", "shares"));
    // New, Open, Rename and Delete are live; Copy, Paste, View and Clear are grey.
    EXPECT_EQ(liveCommands(r), "11001100");
    EXPECT_TRUE(r.has("arrowtope.gif"));
    EXPECT_TRUE(r.has("arrowupe.gif"));
    EXPECT_TRUE(r.has("arrowlsd.gif"));
    EXPECT_TRUE(r.has("arrowrsd.gif"));
    EXPECT_TRUE(r.has("<SPAN TITLE=\"/shares\" STYLE=\"CURSOR: DEFAULT\">&nbsp;/shares</SPAN>"));

    // A clipboard makes Paste, View and Clear live.
    r = post(with(at("16", "02", "PermW", "", "shares"),
                  {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdcrt", "shares"}, {"fcitm", "074a.txt"}}));
    // The fcfd* and fcitm fields make a clipboard, which turns on Paste, View and Clear:
    // "11011111".
    EXPECT_EQ(liveCommands(r), "11011111");

    // Everything granted: all commands and both arrows.
    r = post(at("16", "02", "PermAll", "shares", "Reports"));
    // Under PermAll in Reports, Copy is live as well, but with no clipboard Paste, View and Clear
    // stay grey: "11101100".
    EXPECT_EQ(liveCommands(r), "11101100");
    EXPECT_TRUE(r.has("<P><SPAN TITLE=\"Download\" STYLE=\"CURSOR: DEFAULT\"><A "
                      "HREF=\"javascript:fdr_btn_click(document.fmFolderR, document.fmFolderRv,86)\">"));
    EXPECT_TRUE(r.has("<A HREF=\"javascript:fdr_btn_click(document.frmUpload, document.frmUploadv, 87)\">"));

    // A folder the account may not reach: no command but the clipboard's.
    r = post(with(at("16", "01", "Public", "", "shares"), {{"fcitm", "074a.txt"}}));
    // With fcitm alone only View and Clear are live; the unreachable folder leaves the other six
    // rows grey.
    EXPECT_EQ(liveCommands(r), "00000011");
}

TEST_F(Road, AddressBarShortensLongAddresses) {
    // Named sixty but holding 53 characters, so "/shares/" plus it makes 61, one over the limit.
    const std::string sixty = std::string(53, 'a');  // "/shares/" + 53 = 61 characters
    Response r = post(at("16", "02", "PermW", "shares", std::string(52, 'a')));
    const std::string whole60 = "/shares/" + std::string(52, 'a');
    ASSERT_EQ(whole60.size(), 60u);
    EXPECT_TRUE(r.has("<SPAN TITLE=\"" + whole60 + "\" STYLE=\"CURSOR: DEFAULT\">&nbsp;" + whole60 + "</SPAN>"));
    r = post(at("16", "02", "PermW", "shares", sixty));
    const std::string whole61 = "/shares/" + sixty;
    // The title keeps the whole address, and the text shows the first 57 characters plus "...", 60
    // in all.
    EXPECT_TRUE(r.has("<SPAN TITLE=\"" + whole61 + "\" STYLE=\"CURSOR: DEFAULT\">&nbsp;" + whole61.substr(0, 57) +
                      "...</SPAN>"));
}

// Under 65001 the address counts characters, as the folder view's names
// do: a cut never ends in part of a character, and a short address of
// many-byte characters is shown whole.
TEST_F(Road, AddressBarCountsCharactersUnderUtf8) {
    // Repeats s n times, so the lengths below count characters rather than bytes.
    const auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Characters of two, three and four bytes in UTF-8, so a cut made by byte count would land
    // inside them.
    const std::string e = "\xC3\xA9", han = "\xE6\x97\xA5", clef = "\xF0\x9D\x84\x9E";
    struct Case {
        std::string current, shown;
    } cases[] = {
        // "/shares/" + 52 = 60 characters: whole.
        {times(e, 52), "/shares/" + times(e, 52)},
        {times(han, 26) + times(clef, 26), "/shares/" + times(han, 26) + times(clef, 26)},
        // 61 characters: the first 57 and "...".
        {times(e, 53), "/shares/" + times(e, 49) + "..."},
        {times(han, 48) + times(clef, 5), "/shares/" + times(han, 48) + times(clef, 1) + "..."},
        {"a" + times(clef, 60), "/shares/a" + times(clef, 48) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        qvtest::Request request = qvtest::Request::post(formBody(at("16", "02", "PermW", "shares", c.current)),
                                                        "application/x-www-form-urlencoded", "192.0.2.7");
        // Setting the code page to 65001 makes the program count in UTF-8 characters; without it
        // these addresses would be measured in bytes.
        request.set("SERVER_ADDR", "192.0.2.1").set("QUORVEL_ANSI_CODEPAGE", "65001");
        const Response r = site->run("qvfile.exe", request);
        // The title keeps the whole current folder even when the text is cut; for example 8 + 48 +
        // 5 = 61 characters keeps 8 + 48 + 1 = 57.
        EXPECT_TRUE(r.has("<SPAN TITLE=\"/shares/" + c.current + "\" STYLE=\"CURSOR: DEFAULT\">&nbsp;" + c.shown +
                          "</SPAN>"))
            << r.body;
    }
}

TEST_F(Road, MethodsAndContentTypes) {
    Response r = run({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", formBody(session("ann", "2", "13"))},
                      {"REMOTE_ADDR", "192.0.2.7"}},
                     "");
    // A GET is sent on to the entry page with refn=10007 and prints no page.
    EXPECT_TRUE(r.headerHas("qv.exe?refn=10007")) << r.raw;
    EXPECT_FALSE(r.has("<HTML")) << r.raw;

    const std::string body = formBody(session("ann", "2", "13"));
    for (const char* method : {"PUT", "DELETE"}) {
        r = run({{"REQUEST_METHOD", method}, {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                 {"CONTENT_LENGTH", std::to_string(body.size())}, {"REMOTE_ADDR", "192.0.2.7"}},
                body);
        // PUT and DELETE get no output at all, not even a header.
        EXPECT_EQ(r.raw, "") << method;
    }
    // The content type is compared exactly: a capital M, an empty type and a longer type are all
    // refused.
    for (const char* type : {"text/plain", "Multipart/form-data; boundary=x", "", "application/x-www-form-urlencodedx"}) {
        r = run({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", type}, {"CONTENT_LENGTH", std::to_string(body.size())},
                 {"REMOTE_ADDR", "192.0.2.7"}},
                body);
        EXPECT_EQ(r.raw, "") << type;
    }
}

TEST_F(Road, ClickedButtons) {
    // These buttons, posted with a valid session, send the browser to qv.exe with no refn and
    // print no upload form.
    for (const char* fcb : {"91", "97", "99", "100", "14", "104"}) {
        const Response r = post(session("ann", "2", fcb));
        EXPECT_TRUE(r.headerHas("qv.exe")) << fcb << r.raw;
        EXPECT_FALSE(r.headerHas("refn")) << fcb << r.raw;
        EXPECT_FALSE(r.has("frmUpload")) << fcb;
    }
    // Pre-logon ids travel without an account.
    for (const char* fcb : {"7", "12"}) {
        // The page time stamp is made from the current tick count, so it is fresh, but there is no
        // ui or ut.
        const Response r = post({{"fcb", fcb}, {"lng", "eng"}, {"pts", ssnPageTimeStampText(ssnTickCount())}});
        EXPECT_EQ(r.raw, "") << fcb;
    }
    // "013" gets no output although 13 opens the page, so the button field must match exactly and
    // a leading zero is not dropped.
    for (const char* fcb : {"101", "103", "013"}) {
        const Response r = post(session("ann", "2", fcb));
        EXPECT_EQ(r.raw, "") << fcb;
    }
}

TEST_F(Road, RefusedRequestsGoToTheEntryPage) {
    // Another configuration version.
    writeMain("C:\\data\\homes", "1.2.0");
    Response r = post(session("ann", "2", "13"));
    EXPECT_TRUE(r.headerHas("qv.exe?refn=10002")) << r.raw;
    // Writes the configuration back so that the forged-account request below is refused for its
    // stamp and not for its version.
    writeMain("C:\\data\\homes");
    // A hidden time stamp made for another account.
    Fields forged = session("ann", "2", "13");
    // with replaces ui only, so the time stamp made for ann travels under bob.
    forged = with(forged, {{"ui", "bob"}});
    r = post(forged);
    EXPECT_TRUE(r.headerHas("qv.exe?refn=")) << r.raw;
    EXPECT_FALSE(r.has("frmUpload"));
}

TEST_F(Road, LargeClipboardKeepsTheSession) {
    // 300 KB of copied items before the session fields: the page comes back,
    // the session is not lost.
    std::string items;
    while (items.size() < 300 * 1024) items += "074a-rather-long-file-name-for-the-clipboard.txt|";
    Fields f = {{"fcitm", items}};
    // The session fields go after the large field, so the program has to read past it to find the
    // account.
    for (const auto& kv : at("16", "02", "PermW", "", "shares")) f.push_back(kv);
    const Response r = post(f);
    EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 400);
    // No Location header means the request was not sent on to the entry page.
    EXPECT_FALSE(r.headerHas("Location"));
}

TEST_F(Road, MessageIsShownAsText) {
    // A rename onto a taken name shows the failure's description; the page
    // escapes whatever the message holds.
    fs::create_directories(root / "data/shares/x");
    fs::create_directories(root / "data/shares/y");
    // Button 95 is Rename; ddrlst picks x and dnwnm asks for the name y, which already exists.
    const Response r = post(with(at("95", "02", "PermW", "", "shares"), {{"ddrlst", "057x"}, {"dnwnm", "y"}}));
    // The failed rename leaves x in place.
    EXPECT_TRUE(fs::exists(root / "data/shares/x"));
    EXPECT_TRUE(r.has("&nbsp; File already exists</TD>")) << r.body;
}

} // namespace
