// The desktop link run from an installation's bin folder, with a stand-in
// xdg-open first on PATH that records the address it is given.
#include "qvtest/wizard.h"

#include "common/modCmnCfg.h"
#include "qvtest/cgi.h"


namespace {

using namespace wiztest;

class DesktopLinkTest : public WizardTest {
protected:
    fs::path stubDir, opened;

    void SetUp() override {
        WizardTest::SetUp();
        // The link finds its records in the qvi folder beside itself, so it is copied into the
        // installation's bin folder.
        fs::copy_file(binDir() / "qvmyqv", inst / "bin" / "qvmyqv", fs::copy_options::overwrite_existing);
        stubDir = c / "stub";
        opened = c / "opened.txt";
        // The stub appends the number of arguments and then each argument, each followed by "|",
        // so one address opens as "1|<address>|".
        spit(stubDir / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + opened.string() + "'\n");
        fs::permissions(stubDir / "xdg-open", fs::perms(0755));
    }

    // Writes the records file with the given records (IP, port, URL option).
    void writeRecords(const std::vector<std::array<std::string, 3>>& records) {
        // Each record is seven fields: three Windows folders, "1", then the URL option, the IP and
        // the port.
        CfgList data;
        for (const auto& [ip, port, url] : records)
            data.insert(data.end(), {"C:\\web\\htdocs\\", "C:\\web\\cgi-bin\\", "C:\\qv\\", "1", url, ip, port});
        CfgList header;
        // The header carries the count of fields, not of records: two records give 14.
        cmnCfgHeaderSet(header, kCfgKindInstall, 1, int16_t(data.size()), "");
        // C:\qv\bin\qvi\qvi.cfg lies in the test folder c, through the QUORVEL_DRIVES mapping set
        // in run().
        ASSERT_EQ(iocCfgWriteFile("C:\\qv\\bin\\qvi", "qvi", "cfg", header, CfgList{"C:\\qv\\"}, data, 0), 0);
    }

    // Runs the link and returns what xdg-open was given ("<count>|<args>|").
    std::string run() {
        // The stub appends, so the old file is removed first; otherwise one run's address would
        // follow the last.
        fs::remove(opened);
        qvtest::Request request;
        // The stub folder comes first on PATH, so the stub is found before any real xdg-open.
        request.env = {{"PATH", stubDir.string() + ":/usr/bin:/bin"}, {"QUORVEL_DRIVES", "C=" + c.string()}};
        const qvtest::Response res = qvtest::runCgi(inst / "bin" / "qvmyqv", request);
        EXPECT_TRUE(res.exitedOk()) << res.err;
        EXPECT_TRUE(res.raw.empty()) << res.raw;
        return slurp(opened);
    }

    // The guide page opens when no record names a usable site.
    std::string guide() { return "1|" + (inst / "doc" / "cdoc" / "qvgocfg.html").string() + "|"; }
};

TEST_F(DesktopLinkTest, OpensTheRecordedSiteOrTheGuidePage) {
    fs::create_directories(inst / "doc" / "cdoc");
    spit(inst / "doc" / "cdoc" / "qvgocfg.html", "guide");
    // This run happens before any records are written, so it uses the package's own records file.
    EXPECT_EQ(run(), guide());  // the package's records file: no record
    struct Case {
        std::vector<std::array<std::string, 3>> records;
        std::string opened;
    } cases[] = {
        {{{"127.0.0.1", "8080", "1"}}, "1|http://127.0.0.1:8080/qv/|"},
        {{{"", "", "0"}}, "1|http://localhost/|"},
        {{{"", "8443", "1"}}, "1|http://localhost:8443/qv/|"},
        {{{"10.1.2.3", "", ""}}, "1|http://10.1.2.3/|"},
        {{{"10.0.0.1", "", "1"}, {"10.0.0.2", "81", "0"}}, "1|http://10.0.0.2:81/|"},
        {{{"1.2.3.4;reboot", "", "1"}}, guide()},
        {{{"1.2.3.4", "80/../x", "1"}}, guide()},
        {{{"$(id)", "", "1"}}, guide()},
    };
    // The last record names the site; an IP with anything but digits and dots, or a port with
    // anything but digits, opens the guide instead.
    for (const auto& k : cases) {
        writeRecords(k.records);
        EXPECT_EQ(run(), k.opened) << k.records[0][0];
    }
    // With no records file at all the link still opens the guide.
    fs::remove(inst / "bin" / "qvi" / "qvi.cfg");
    EXPECT_EQ(run(), guide());
}

} // namespace
