/*
 * Drives the request validation in cmnRetrieveBasicInfo end to end: each test writes the main
 * configuration and account files, builds a query string, and runs the check in a separate piece
 * through qvtest::runPiece. The text that piece returns is read back from its error stream as one
 * field per line (status, code, text, fcb, ut, ui, server address, then the pending log), and the
 * redirect comes from the response header. expectRefused and expectAccepted wrap validate with the
 * usual checks. The tables are ordered so that each case reaches the check it names only after
 * passing the earlier ones.
 */
#include "qvtest/cgi.h"
#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvPageValidate.h"
#include "session_test_util.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The main configuration a test runs against.
struct MainCfg {
    // Every logon right is "1" by default, so each kind of account may log on unless a test closes
    // it.
    std::string admin = "1", user = "1", anonymous = "1";
    // Left empty unless a test sets a session length through minutes().
    std::string sessionMinutes;
    std::string language = "eng";
};

// Starts from the defaults and changes only the three logon rights, so the session length and
// language stay as they were.
MainCfg rights(const char* admin, const char* user, const char* anonymous) {
    MainCfg m;
    m.admin = admin;
    m.user = user;
    m.anonymous = anonymous;
    return m;
}

MainCfg minutes(const char* m) {
    MainCfg c;
    c.sessionMinutes = m;
    return c;
}

MainCfg language(const char* l) {
    MainCfg c;
    c.language = l;
    return c;
}

// One request: the fields it sends (nullopt: not sent) and where it comes from.
struct Request {
    // nullopt means the field is left out of the query, while an empty string still sends "name="
    // with no value.
    std::optional<std::string> pts, fcb, ut, ui, lf;
    std::string client = "10.0.0.7";
    std::string server = "10.0.0.1";
};

struct Outcome {
    // Stays -1 when the piece printed no status line.
    int32_t status = -1;
    int32_t code = 0;
    std::string text;
    std::string log;
    std::string location;  // the redirect target, "" when none was sent
    // Copied back from the request context after validation, whether it accepted the request or
    // refused it.
    std::string fcb, ut, ui, server;
};

// Percent-encodes every byte other than letters, digits, '-', '.' and '_'. A backslash (0x5C)
// gives c >> 4 = 5 and c & 15 = 12, so it is written as "%5C".
std::string encode(const std::string& v) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : v) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Validation : public SessionFixture {
protected:
    // Builds the folder tree under the native install path before any file is written, then writes
    // the default main file and three accounts: boss as type 1, and ann and bob as type 2.
    void SetUp() override {
        SessionFixture::SetUp();
        for (const char* d : {"cfg/general", "cfg/user/admin", "cfg/user/user", "cfg/user/admin/susp", "cfg/user/user/susp"})
            fs::create_directories(installNative() + "/" + d);
        writeMain(MainCfg{});
        writeAccount("1", "boss");
        writeAccount("2", "ann");
        writeAccount("2", "bob");
    }

    // Rebuilds the main configuration from scratch on each call, so settings from an earlier
    // writeMain never carry over. The default administrator property is always "1".
    void writeMain(const MainCfg& m) {
        cfgMain.clear();
        cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
        cfgMain.setProperty(kCfgMainDefaultAdministrator, "1");
        cfgMain.setProperty(kCfgMainAdministrator, m.admin);
        cfgMain.setProperty(kCfgMainUser, m.user);
        cfgMain.setProperty(kCfgMainAnonymous, m.anonymous);
        cfgMain.setProperty(kCfgMainDefaultLanguage, m.language);
        cfgMain.setProperty(kCfgMainSessionExpireTime, m.sessionMinutes);
        ASSERT_EQ(cmnCfgWriteFileMain(), 0);
    }

    // The account type decides which user folder receives the file, which is why ann written as
    // type 2 is not found when a request claims type 1.
    void writeAccount(const std::string& ut, const std::string& ui) {
        cfgUser.clear();
        cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, 0, "");
        cfgUser.setProperty(kCfgUserUserId, ui);
        cfgUser.setProperty(kCfgUserAccountType, ut);
        // std::stoi throws on a type that is not a number, so only numeric types may be passed
        // here.
        ASSERT_EQ(cmnCfgWriteFileUser(int16_t(std::stoi(ut)), ui, 0), 0);
    }

    // Stamps the current tick count, so the page time stamp is as fresh as it can be.
    static std::string freshPts() { return ssnPageTimeStampText(ssnTickCount()); }

    // A request of a logged-on account with a valid hidden time stamp.
    Request session(const std::string& fcb, const std::string& ut, const std::string& ui) {
        Request r;
        r.pts = freshPts();
        r.fcb = fcb;
        r.ut = ut;
        r.ui = ui;
        // The hidden time stamp is built from the pts value, the user id and the user type
        // together, so changing any of the three afterwards makes it fail to match.
        r.lf = ssnHiddenTimeStampCreate(std::stod(*r.pts), ui, ut);
        EXPECT_FALSE(r.lf->empty());
        return r;
    }

    // Parameters are added in a fixed order and the ones left unset are skipped. Client and server
    // addresses go into the environment only when they are not empty, which lets a test drop
    // either variable.
    Outcome validate(const Request& req) {
        std::string query;
        auto add = [&](const char* k, const std::optional<std::string>& v) {
            // An unset field contributes nothing, not even its name.
            if (!v) return;
            if (!query.empty()) query += '&';
            query += std::string(k) + "=" + encode(*v);
        };
        add("pts", req.pts);
        add("fcb", req.fcb);
        add("ut", req.ut);
        add("ui", req.ui);
        add("lf", req.lf);
        std::map<std::string, std::string> env = {{"QUERY_STRING", query}};
        if (!req.client.empty()) env["REMOTE_ADDR"] = req.client;
        if (!req.server.empty()) env["SERVER_ADDR"] = req.server;
        const std::string dir = installWin();
        const qvtest::Response run = qvtest::runPiece(env, [&] {
            // Each run resets the install path, the key, the log and the request context, so no
            // state leaks from one validation into the next.
            cmninstall::setForTest(dir, "");
            ssnkey::resetForTest();
            cmnlog::resetForTest();
            requestContext() = RequestContext{};
            requestContext().clientAddress = req.client;
            ErrorInfo e;
            const int32_t status = cmnRetrieveBasicInfo(e);
            const RequestContext& rc = requestContext();
            return std::to_string(status) + "\n" + std::to_string(e.code) + "\n" + e.text + "\n" + rc.fcb + "\n" +
                   rc.ut + "\n" + rc.ui + "\n" + rc.serverAddress + "\n" + cmnlog::pendingBuffer();
        });
        // A piece that crashes or exits badly fails the test here, and the Outcome it leaves is
        // only partly parsed.
        EXPECT_TRUE(run.exitedOk());
        Outcome o;
        std::istringstream in(run.err);
        std::string status, code;
        std::getline(in, status);
        std::getline(in, code);
        std::getline(in, o.text);
        std::getline(in, o.fcb);
        std::getline(in, o.ut);
        std::getline(in, o.ui);
        std::getline(in, o.server);
        // Whatever follows the seventh line is the log, which may span several lines.
        o.log.assign(std::istreambuf_iterator<char>(in), {});
        o.status = status.empty() ? -1 : std::stoi(status);
        o.code = code.empty() ? 0 : std::stoi(code);
        const size_t loc = run.header.find("Location: ");
        // Adding 10 skips the length of "Location: ". The value runs up to the next CRLF.
        if (loc != std::string::npos) o.location = run.header.substr(loc + 10, run.header.find("\r\n", loc) - loc - 10);
        return o;
    }

    // A refusal: the status, the code and its text, the redirect and one
    // WARN line through the redirect.
    void expectRefused(const Request& req, int32_t code, int32_t refn, const std::string& logText,
                       const std::string& prefix = "QVEER") {
        // The error text is the prefix followed by the code, for example "QVEER110402".
        const Outcome o = validate(req);
        EXPECT_EQ(o.status, kBasicInfoRefused);
        EXPECT_EQ(o.code, code);
        EXPECT_EQ(o.text, prefix + std::to_string(code));
        EXPECT_EQ(o.location, "qv.exe?refn=" + std::to_string(refn));
        // The log must hold one WARN line with the redirect number, the message and the redirect
        // function, in that order.
        EXPECT_NE(o.log.find("]  WARN  " + std::to_string(refn) + ", " + logText + ", cmnRedirectToEntryPage"),
                  std::string::npos)
            << o.log;
    }

    // The code and the log are streamed with the failure message, so a wrong refusal shows why it
    // happened.
    void expectAccepted(const Request& req) {
        const Outcome o = validate(req);
        EXPECT_EQ(o.status, kBasicInfoAccepted) << o.code << " " << o.log;
        EXPECT_EQ(o.location, "");
    }
};

// Sends only pts and fcb, the way a request looks before anyone has logged on.
Request preLogon(const std::string& fcb) {
    Request r;
    r.pts = ssnPageTimeStampText(ssnTickCount());
    r.fcb = fcb;
    return r;
}

TEST_F(Validation, RefusalsInOrder) {
    struct Case {
        const char* name;
        Request req;
        int32_t code, refn;
        const char* log;
    };
    // Subtracts 3600000 in uint32_t so the result wraps the same way a 32-bit tick counter would,
    // then reads it as int32_t before formatting.
    const std::string stale = ssnPageTimeStampText(double(int32_t(uint32_t(ssnTickCount()) - 3600000u)));
    // Takes the request by value, so each case edits its own copy and ann stays unchanged.
    auto with = [](Request r, auto change) {
        change(r);
        return r;
    };
    // A valid logged-on request for ann, which most cases then spoil in a single field.
    const Request ann = session("13", "2", "ann");
    const Case cases[] = {
        {"stale pts", with(ann, [&](Request& r) { r.pts = stale; }), 110402, 10008, "The session is over"},
        {"stale pts before an empty fcb", with(preLogon(""), [&](Request& r) { r.pts = stale; }), 110402, 10008,
         "The session is over"},
        {"no pts, pre-logon", with(preLogon("5"), [](Request& r) { r.pts.reset(); }), 110402, 10008,
         "The session is over"},
        {"no pts, script include", with(preLogon("104"), [](Request& r) { r.pts.reset(); }), 110402, 10008,
         "The session is over"},
        {"fcb empty", preLogon(""), 110502, 10009, "The clicked button id is empty"},
        {"fcb missing", with(preLogon(""), [](Request& r) { r.fcb.reset(); }), 110502, 10009,
         "The clicked button id is empty"},
        {"fcb text", preLogon("abc"), 110504, 10010, "The clicked button id is not numeric"},
        {"fcb 0", preLogon("0"), 110503, 10011, "The clicked button id is out of range"},
        {"fcb 105", preLogon("105"), 110503, 10011, "The clicked button id is out of range"},
        {"fcb fraction", preLogon("13.5"), 110503, 10011, "The clicked button id is out of range"},
        {"ut empty after login id", preLogon("13"), 110602, 10013, "The user type is empty"},
        {"fcb 01 is no pre-logon id", preLogon("01"), 110602, 10013, "The user type is empty"},
        {"ut text", with(ann, [](Request& r) { r.ut = "x"; }), 110604, 10014, "The user type format is incorrect"},
        {"ut 5", with(ann, [](Request& r) { r.ut = "5"; }), 110603, 10015, "The user type is out of range"},
        {"ut -1", with(ann, [](Request& r) { r.ut = "-1"; }), 110603, 10015, "The user type is out of range"},
        // The user type is read as a whole number, halves to even: "4.6"
        // is 5, out of range; "2.5" is 2 and "-0.4" is 0, in range, and
        // then meet the hidden time stamp, which was made for "2" only.
        {"ut 4.6", with(ann, [](Request& r) { r.ut = "4.6"; }), 110603, 10015, "The user type is out of range"},
        {"ut 2.5", with(ann, [](Request& r) { r.ut = "2.5"; }), 110703, 10024, "The logon flag is incorrect"},
        {"ut -0.4", with(ann, [](Request& r) { r.ut = "-0.4"; }), 110703, 10024, "The logon flag is incorrect"},
        {"ut 2.5 without lf", with(ann, [](Request& r) { r.ut = "2.5"; r.lf.reset(); }), 110702, 10022,
         "The logon flag is empty"},
        {"lf missing", with(ann, [](Request& r) { r.lf.reset(); }), 110702, 10022, "The logon flag is empty"},
        {"lf before logon", with(preLogon("5"), [](Request& r) { r.lf = "qwzabc"; }), 110705, 10023,
         "The logon flag exist before logged on"},
        {"lf of an anonymous visitor", with(ann, [](Request& r) { r.ut = "3"; r.ui = "0"; }), 110704, 10023,
         "The anonymous shoud have no logon flag"},
        {"lf of another user", with(ann, [](Request& r) { r.ui = "bob"; }), 110703, 10024, "The logon flag is incorrect"},
        {"lf with script include is checked", with(preLogon("104"), [](Request& r) { r.lf = "qwzabcqahwmtejxr"; }),
         110703, 10024, "The logon flag is incorrect"},
        {"ui empty", with(session("13", "2", "ann"), [](Request& r) { r.ui = ""; }), 110703, 10024,
         "The logon flag is incorrect"},
        {"no account file", session("13", "2", "ghost"), 110803, 10018, "The user id is incorrect"},
        {"administrator file looked up in its folder", session("13", "1", "ann"), 110803, 10018,
         "The user id is incorrect"},
        {"ui not a file name", session("13", "1", "..\\boss"), 110803, 10018, "The user id is incorrect"},
        {"built-in administrator from afar", session("14", "0", "admin"), 110903, 10020,
         "No remote access for built-in admin"},
    };
    // SCOPED_TRACE puts the case name on any failure, because many cases expect the same code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.req, c.code, c.refn, c.log);
    }
}

TEST_F(Validation, MainConfigurationRefusals) {
    {
        // A main file that holds only spaces cannot be read, and the refusal uses the QVERR prefix
        // in place of QVEER.
        std::ofstream f(installNative() + "/cfg/general/quorvel.cfg", std::ios::trunc);
        f << "   ";
    }
    expectRefused(preLogon("5"), 110310, 10021, "Failed to read config file", "QVERR");
    // A missing main file does not stop a request that names no account.
    fs::remove(installNative() + "/cfg/general/quorvel.cfg");
    expectAccepted(preLogon("5"));
}

// Pre-logon ids and the script include id 104 pass with no user type, user id or logon flag. An
// anonymous visitor passes with type 3 and id 0 and no flag.
TEST_F(Validation, Accepted) {
    expectAccepted(preLogon("5"));
    expectAccepted(preLogon("1"));
    expectAccepted(preLogon("12"));
    expectAccepted(preLogon("104"));
    Request anon = preLogon("13");
    anon.ut = "3";
    anon.ui = "0";
    expectAccepted(anon);
    expectAccepted(session("13", "2", "ann"));
    expectAccepted(session("104", "2", "ann"));
    expectAccepted(session("86", "1", "boss"));
    Request admin = session("14", "0", "admin");
    admin.client = "10.0.0.1";
    expectAccepted(admin);

    // A clean acceptance copies the fields into the request context and leaves nothing in the
    // pending log.
    const Outcome o = validate(session("93", "2", "ann"));
    EXPECT_EQ(o.fcb, "93");
    EXPECT_EQ(o.ut, "2");
    EXPECT_EQ(o.ui, "ann");
    EXPECT_EQ(o.server, "10.0.0.1");
    EXPECT_EQ(o.log, "");
}

// A refusal at the account lookup still leaves fcb and ui filled in, because those were read
// before the lookup failed.
TEST_F(Validation, FieldsAreSetEvenWhenRefused) {
    const Outcome o = validate(session("13", "2", "ghost"));
    EXPECT_EQ(o.status, kBasicInfoRefused);
    EXPECT_EQ(o.fcb, "13");
    EXPECT_EQ(o.ui, "ghost");
}

TEST_F(Validation, SuspendedAccountIsRefused) {
    // Moving the file into the susp folder takes it out of the account folder, and the refusal is
    // the same as for an unknown id.
    fs::rename(installNative() + "/cfg/user/user/bob.cfg", installNative() + "/cfg/user/user/susp/bob.cfg");
    expectRefused(session("13", "2", "bob"), 110803, 10018, "The user id is incorrect");
}

TEST_F(Validation, BuiltInAdministratorIsLocalOnly) {
    struct Case { const char* client; const char* server; bool ok; };
    // Accepted: the same address as the server, any 127.x address, ::1, the IPv4-mapped form of
    // either, and IPv6 text that differs only in case or in zero groups. Refused: an empty client,
    // an empty server unless the client is loopback, and text that only looks like an address.
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.1", true},  {"127.0.0.1", "10.0.0.1", true}, {"127.8.9.1", "10.0.0.1", true},
        {"::1", "10.0.0.1", true},       {"::ffff:127.0.0.1", "", true},  {"::ffff:10.0.0.1", "10.0.0.1", true},
        {"fe80::1", "FE80:0:0::1", true}, {"10.0.0.9", "10.0.0.1", false}, {"", "10.0.0.1", false},
        {"", "", false},                 {"10.0.0.1", "", false},         {"127.0.0.1.example", "10.0.0.1", false},
        {"010.0.0.1", "10.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " / " + c.server);
        Request r = session("14", "0", "admin");
        r.client = c.client;
        r.server = c.server;
        if (c.ok)
            expectAccepted(r);
        else
            expectRefused(r, 110903, 10020, "No remote access for built-in admin");
    }
}

TEST_F(Validation, ServerAddressFromLocalAddr) {
    Request r = session("14", "0", "admin");
    r.client = "10.0.0.5";
    r.server = "";
    const std::string dir = installWin();
    // LOCAL_ADDR stands in when SERVER_ADDR is missing.
    std::string query = "pts=" + *r.pts + "&fcb=14&ut=0&ui=admin&lf=" + *r.lf;
    // The query is written by hand here because validate always sets SERVER_ADDR.
    const qvtest::Response run = qvtest::runPiece({{"QUERY_STRING", query}, {"REMOTE_ADDR", "10.0.0.5"}, {"LOCAL_ADDR", " 10.0.0.5 "}}, [&] {
        cmninstall::setForTest(dir, "");
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
        ErrorInfo e;
        return std::to_string(cmnRetrieveBasicInfo(e)) + " " + requestContext().serverAddress;
    });
    EXPECT_EQ(run.err, "0 10.0.0.5");
}

// Each writeMain replaces the whole main file, so every block sets all three rights together.
TEST_F(Validation, LogonRights) {
    // One kind of account closed: that kind is refused, the others work.
    writeMain(rights("1", "0", "1"));
    expectRefused(session("13", "2", "ann"), 110311, 10016, "The user type has no logon right");
    expectAccepted(session("13", "1", "boss"));

    // An empty right closes the administrator kind just as "0" does.
    writeMain(rights("", "1", "1"));
    expectRefused(session("13", "1", "boss"), 110311, 10016, "The user type has no logon right");

    Request anon = preLogon("13");
    anon.ut = "3";
    anon.ui = "0";
    writeMain(rights("1", "1", "0"));
    expectRefused(anon, 110311, 10016, "The user type has no logon right");
    // Only exactly "1" opens a kind.
    writeMain(rights("1", "yes", "1"));
    expectRefused(session("13", "2", "ann"), 110311, 10016, "The user type has no logon right");

    // All three closed: only the built-in administrator, only from the server.
    writeMain(rights("0", "0", "0"));
    expectRefused(session("13", "2", "ann"), 110311, 10016, "The user type has no logon right");
    Request admin = session("14", "0", "admin");
    admin.client = "10.0.0.1";
    expectAccepted(admin);
    admin = session("14", "0", "admin");
    admin.client = "127.0.0.1";
    expectAccepted(admin);
    // With every kind closed, a pre-logon request from another host is refused with the remote
    // logon message, while one from the server's own address goes through.
    Request remote = preLogon("5");
    remote.client = "10.0.0.9";
    expectRefused(remote, 110311, 10016, "The user type has no remote logon right");
    Request local = preLogon("5");
    local.client = "10.0.0.1";
    expectAccepted(local);
}

// "0" minutes refuses even a fresh stamp.
TEST_F(Validation, SessionLength) {
    writeMain(minutes("0"));
    expectRefused(preLogon("5"), 110402, 10008, "The session is over");

    // The spaces are trimmed. Two minutes is 120000 ms, so 90000 ms passes and 150000 ms does not.
    writeMain(minutes(" 2 "));
    Request r = preLogon("5");
    r.pts = ssnPageTimeStampText(double(int32_t(uint32_t(ssnTickCount()) - 90000u)));
    expectAccepted(r);
    r.pts = ssnPageTimeStampText(double(int32_t(uint32_t(ssnTickCount()) - 150000u)));
    expectRefused(r, 110402, 10008, "The session is over");

    // Two minutes again, and 100000 ms is within the 120000 ms limit.
    writeMain(minutes("1.5"));  // halves round to even: 2
    r.pts = ssnPageTimeStampText(double(int32_t(uint32_t(ssnTickCount()) - 100000u)));
    expectAccepted(r);
}

// A soft outcome sets a code and logs it but sends no redirect, and the request goes on.
TEST_F(Validation, SoftOutcomes) {
    // A session length that is not a number: the request goes on, 111003.
    writeMain(minutes("abc"));
    Outcome o = validate(preLogon("5"));
    EXPECT_EQ(o.status, kBasicInfoSoft);
    EXPECT_EQ(o.code, 110401);
    EXPECT_EQ(o.text, "QVEER110401");
    EXPECT_EQ(o.location, "");
    EXPECT_NE(o.log.find("cmnCheckTimeStemp"), std::string::npos);

    // 35792 × 60000 = 2147520000, which is just above the int32_t maximum of 2147483647.
    writeMain(minutes("35792"));  // beyond 32 bits of milliseconds
    o = validate(preLogon("5"));
    EXPECT_EQ(o.status, kBasicInfoSoft);
    EXPECT_EQ(o.code, 110401);

    // Two unexpected failures: the earlier in the order r, s, b, t, l, u, a.
    // (Beside the session length only the server address can fail softly
    // and let the request go on: an overflowing button id or user type
    // leaves a request that a later check refuses.)
    writeMain(minutes("abc"));
    // The button id 99999 fails while it is being read, yet the request is refused only later, at
    // the empty user type. Both functions appear in the log.
    Request r = preLogon("99999");
    o = validate(r);
    EXPECT_EQ(o.status, kBasicInfoRefused);
    EXPECT_EQ(o.code, 110602);
    EXPECT_NE(o.log.find("cmnCheckTimeStemp"), std::string::npos);
    EXPECT_NE(o.log.find("cmnRetrieveClickedButton"), std::string::npos);

    writeMain(MainCfg{});
    r = preLogon("5");
    // An overflowing user type is logged, and the request is then refused because it has no logon
    // flag.
    r.ut = "40000";
    o = validate(r);
    EXPECT_EQ(o.status, kBasicInfoRefused);
    EXPECT_EQ(o.code, 110702);
    EXPECT_NE(o.log.find("cmnRetrieveUserType"), std::string::npos);

    // Configuration problems that do not stop the request stay quiet.
    writeMain(language("ENG"));
    // An upper-case language code is accepted without any log line.
    expectAccepted(preLogon("5"));
}

// Requests made up to get in without logging on: each is refused.
TEST_F(Validation, ForgedRequests) {
    // Only the code and the redirect are checked here, not the log text.
    struct Case {
        const char* name;
        Request req;
        int32_t code, refn;
    };
    // Adds a user type and a user id to a pre-logon request but no logon flag, as though someone
    // typed the fields in.
    auto forged = [](const char* fcb, const char* ut, const char* ui) {
        Request r = preLogon(fcb);
        r.ut = ut;
        r.ui = ui;
        return r;
    };
    // Each of these pts values is refused as an ended session: infinity, a huge number, and a
    // value too large for 32 bits.
    Request inf = preLogon("5");
    inf.pts = "inf";
    Request huge = preLogon("5");
    huge.pts = "1e300";
    Request big = preLogon("5");
    big.pts = "99999999999";
    Request swapped = session("13", "2", "ann");
    swapped.ut = "1";
    Request otherPts = session("13", "2", "ann");
    // Moving pts back by 1 is enough to break a flag that was made for the original pts.
    otherPts.pts = ssnPageTimeStampText(std::stod(*otherPts.pts) - 1);
    Request copied = session("13", "1", "boss");
    copied.ui = "ann";
    copied.ut = "2";
    const Case cases[] = {
        {"script include as an administrator", forged("104", "1", "boss"), 110702, 10022},
        {"script include as a user", forged("104", "2", "ann"), 110702, 10022},
        {"script include as the built-in administrator", forged("104", "0", "admin"), 110702, 10022},
        {"pre-logon id as a user", forged("5", "2", "ann"), 110702, 10022},
        {"pre-logon id with a user id only", forged("5", "", "ann"), 110702, 10022},
        {"script include with a user type only", forged("104", "1", ""), 110702, 10022},
        {"temporary account", forged("13", "4", "tmp"), 110702, 10022},
        {"anonymous visitor naming an account", forged("13", "3", "ann"), 110803, 10018},
        {"anonymous visitor without user id", forged("104", "3", ""), 110803, 10018},
        {"stamp moved to another user type", swapped, 110703, 10024},
        {"stamp moved to another pts", otherPts, 110703, 10024},
        {"stamp moved to another account", copied, 110703, 10024},
        {"pts inf", inf, 110402, 10008},
        {"pts 1e300", huge, 110402, 10008},
        {"pts beyond 32 bits", big, 110402, 10008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = validate(c.req);
        EXPECT_EQ(o.status, kBasicInfoRefused);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.location, "qv.exe?refn=" + std::to_string(c.refn));
    }
}

// Looks for the first six bytes of the 32-byte key file in the log and the redirect after a
// refused request.
TEST_F(Validation, KeyNeverInTheResponseOrLog) {
    const Outcome o = validate(session("13", "2", "ghost"));
    std::ifstream f(keyPath(), std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(f)), {});
    // A key of any other length stops the test before the search, which would mean nothing
    // otherwise.
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(o.log.find(key.substr(0, 6)), std::string::npos);
    EXPECT_EQ(o.location.find(key.substr(0, 6)), std::string::npos);
}

// Addresses are compared as text after spaces and brackets are stripped. Only 127.x and ::1 count
// as loopback, and "localhost" is not resolved to an address.
TEST(LocalClient, Rule) {
    EXPECT_TRUE(cmnIsLocalClient("127.0.0.1", ""));
    EXPECT_TRUE(cmnIsLocalClient(" ::1 ", "10.0.0.1"));
    EXPECT_TRUE(cmnIsLocalClient("[::1]", ""));
    EXPECT_TRUE(cmnIsLocalClient("192.168.1.2", "192.168.1.2"));
    EXPECT_TRUE(cmnIsLocalClient("2001:db8::1", "2001:DB8:0::1"));
    EXPECT_FALSE(cmnIsLocalClient("", ""));
    EXPECT_FALSE(cmnIsLocalClient("192.168.1.3", "192.168.1.2"));
    EXPECT_FALSE(cmnIsLocalClient("localhost", "127.0.0.1"));
    EXPECT_FALSE(cmnIsLocalClient("::2", "::1"));
    EXPECT_FALSE(cmnIsLocalClient("128.0.0.1", ""));
}

// Only the exact strings "1", "5" and "12" match. Leading zeros, spaces, a decimal form and the
// script include id 104 all fail.
TEST(PreLogonIds, ComparedAsText) {
    for (const char* id : {"1", "5", "12"}) EXPECT_TRUE(cmnIsPreLogonButtonId(id));
    for (const char* id : {"", "0", "01", "13", "104", " 5", "5.0"}) EXPECT_FALSE(cmnIsPreLogonButtonId(id));
}

} // namespace
