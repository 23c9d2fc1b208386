// The installation pointer file beside the running program: a test program
// is copied into folders of a drive table and run there.
#include "qvtest/install.h"

#include "common/modCmnCfg.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"

#include "qvtest/cgi.h"

#include <sstream>

namespace fs = std::filesystem;

namespace {

struct ProbeResult {
    int result = -1;
    std::string directory, documentRoot, log;
};

class Install : public qvtest::TempDirTest {
protected:
    fs::path driveC;  // what the drive table maps C: to for the probe

    void SetUp() override {
        TempDirTest::SetUp();
        driveC = native / "drive-c";
        fs::create_directories(driveC);
    }

    // Places the probe at folder (native) under the name qvprobe.exe and
    // runs it with the drive table "C=<driveC>".
    ProbeResult run(const fs::path& folder) {
        fs::create_directories(folder);
        const fs::path exe = folder / "qvprobe.exe";
        fs::copy_file(QV_INSTALL_PROBE, exe, fs::copy_options::overwrite_existing);
        qvtest::Request request;
        request.env = {{"QUORVEL_DRIVES", "C=" + driveC.string()}};
        const std::string out = qvtest::runCgi(exe, request).raw;
        ProbeResult r;
        std::istringstream in(out);
        std::string first;
        std::getline(in, first);
        r.result = first.empty() ? -1 : std::stoi(first);
        std::getline(in, r.directory);
        std::getline(in, r.documentRoot);
        std::getline(in, r.log);
        return r;
    }

    // Writes a pointer file into folder (native, under the test's own drive
    // table) with the writer every configuration file goes through.
    void writePointer(const fs::path& folder, const std::string& kind, const std::string& directory,
                      const CfgList& rows, const std::string& fileName = "qvi") {
        fs::create_directories(folder);
        CfgList h;
        cmnCfgHeaderSet(h, std::stoi(kind), 1, int16_t(rows.size()), "");
        ASSERT_EQ(iocCfgWriteFile(*platform::toWindowsPath(folder.string()), fileName, "cfg", h, {directory}, rows,
                                  0),
                  0);
    }
};

} // namespace

TEST_F(Install, PointerFileBesideTheProgram) {
    const fs::path scripts = driveC / "inetpub" / "scripts" / "qv";
    writePointer(scripts / "qvi", "1008", "C:\\Quorvel\\", {"C:\\inetpub\\wwwroot\\"});
    const ProbeResult r = run(scripts);
    EXPECT_EQ(r.result, 0) << r.log;
    EXPECT_EQ(r.directory, "C:\\Quorvel\\");
    EXPECT_EQ(r.documentRoot, "C:\\inetpub\\wwwroot\\");
    EXPECT_EQ(r.log, "");
}

TEST_F(Install, FolderAndFileNamesMatchInAnyLetterCase) {
    const fs::path scripts = driveC / "cgi";
    writePointer(scripts / "QVI", "1008", "D:\\inst\\", {"C:\\www\\"}, "QVI");
    EXPECT_EQ(run(scripts).directory, "D:\\inst\\");
}

TEST_F(Install, NoDataRowGivesAnEmptyDocumentRootAndTheKindIsNotChecked) {
    const fs::path scripts = driveC / "s";
    writePointer(scripts / "qvi", "1001", "C:\\Q\\", {});
    const ProbeResult r = run(scripts);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.directory, "C:\\Q\\");
    EXPECT_EQ(r.documentRoot, "");
}

TEST_F(Install, MissingPointerFile) {
    const ProbeResult r = run(driveC / "empty");
    EXPECT_EQ(r.result, 53);
    EXPECT_EQ(r.directory, "");
    EXPECT_EQ(r.documentRoot, "");
    EXPECT_NE(r.log.find("SERV  53, File not found, iocCfgReadFile"), std::string::npos) << r.log;
}

TEST_F(Install, DamagedPointerFile) {
    spit(driveC / "d" / "qvi" / "qvi.cfg", "00\x0FT\r\n");
    const ProbeResult r = run(driveC / "d");
    EXPECT_EQ(r.result, 110303);
    EXPECT_EQ(r.directory, "");
}

TEST_F(Install, ProgramOutsideEveryDrive) {
    const fs::path outside = native / "elsewhere";
    writePointer(outside / "qvi", "1008", "C:\\Quorvel\\", {"C:\\www\\"});
    const ProbeResult r = run(outside);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.directory, "");
    EXPECT_EQ(r.documentRoot, "");
    EXPECT_NE(r.log.find("WARN"), std::string::npos);
    EXPECT_NE(r.log.find("cmnInstalledDirectory"), std::string::npos);
}
