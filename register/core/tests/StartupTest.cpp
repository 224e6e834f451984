/*
 * Tests how the program reads its start parameters and opens its two databases: the main one and
 * the lookup one. The parameter table checks ParseCommandLine, which produces the names, the
 * multi-user flag and the switches. The fixture tests pass those options to StartConnection, or
 * call TdmGlobal::Connect directly, against files created in a temporary folder, and check which
 * connections are open and which dialogs appeared, in order. One test starts a separate server
 * through a script and connects to it over the network with the multi-user names.
 */
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "dGlobal.h"
#include "uGlobal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace oxr;

namespace {

// The closing error text, compared exactly; every failed start is expected to show it as its last
// dialog.
const QString kTerminated = QStringLiteral("Error in database connection. \r Application will be terminated");

// Multi-user mode needs exactly two parameters, DB_NAME= first and ST_NAME= second, matched even
// after leading text. The value is what follows the first "=", trimmed. Otherwise the default file
// names stay. NOCHECKDIGIT counts only as the sole or first word in exact case, while KCR matches
// in any case.
TEST(CommandLine, Table) {
    struct Case {
        QStringList params;
        bool multi;
        QString main, stat;
        bool noCheck, kcr;
    };
    // At 123 characters, longer than the 100 that ParseCommandLine keeps as the main name.
    const QString longName = QStringLiteral("h:/") + QString(120, QLatin1Char('x'));
    const Case cases[] = {
        {{}, false, "OXRKBV.FDB", "STATIC.FDB", false, false},
        {{"DB_NAME=srv:/d/OXRKBV.FDB", "ST_NAME=srv:/d/STATIC.FDB"},
         true,
         "srv:/d/OXRKBV.FDB",
         "srv:/d/STATIC.FDB",
         false,
         false},
        {{"x DB_NAME=  a=b  ", "ST_NAME= s "}, true, "a=b", "s", false, false},  // after the first "=",
                                                                                 // trimmed
        {{"DB_NAME=" + longName, "ST_NAME=s"}, true, longName.left(100), "s", false, false},
        {{"DB_NAME=a", "OTHER=b"}, false, "OXRKBV.FDB", "STATIC.FDB", false, false},
        {{"DB_NAME=a", "ST_NAME=b", "NOCHECKDIGIT"}, false, "OXRKBV.FDB", "STATIC.FDB", false, false},
        {{"NOCHECKDIGIT"}, false, "OXRKBV.FDB", "STATIC.FDB", true, false},
        {{"nocheckdigit"}, false, "OXRKBV.FDB", "STATIC.FDB", false, false},
        {{"kcr", "SCALE"}, false, "OXRKBV.FDB", "STATIC.FDB", false, true},
    };
    for (const Case& c : cases) {
        TStartOptions o = ParseCommandLine(c.params);
        SCOPED_TRACE(c.params.join(' ').toStdString());
        EXPECT_EQ(o.multiUser, c.multi);
        EXPECT_EQ(o.mainDb, c.main);
        EXPECT_EQ(o.staticDb, c.stat);
        EXPECT_EQ(o.noCheckDigit, c.noCheck);
        EXPECT_EQ(o.kcr, c.kcr);
    }
    // ParamStr counts from 1, so 2 is the second word, and a number past the end gives an empty
    // text. HasParam ignores case.
    TStartOptions o = ParseCommandLine({"KCR", "scale"});
    EXPECT_EQ(o.ParamStr(2), "scale");
    EXPECT_EQ(o.ParamStr(3), "");
    EXPECT_TRUE(o.HasParam("SCALE"));
}

// The tests expect the default relative names, such as OXRKBV.FDB, to resolve into the temporary
// folder where they create the files.
class StartupConnect : public ::testing::Test {
protected:
    void serverSession(const QString& port);

    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
};

TEST_F(StartupConnect, SingleUserOpensTheLocalFiles) {
    FbDatabase::CreateDatabase(tmp.file("OXRKBV.FDB"));
    FbDatabase::CreateDatabase(tmp.file("STATIC.FDB"));
    EXPECT_TRUE(StartConnection(ParseCommandLine({}), dm));
    EXPECT_TRUE(dm.SQLMain.Connected());
    EXPECT_TRUE(dm.SQLLookup.Connected());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The main file exists but the lookup file does not. The result is two Error dialogs: the engine's
// text naming STATIC.FDB, then the closing text. The main connection is also left closed.
TEST_F(StartupConnect, MissingDatabaseGivesTheEngineTextThenTerminates) {
    FbDatabase::CreateDatabase(tmp.file("OXRKBV.FDB"));
    EXPECT_FALSE(StartConnection(ParseCommandLine({}), dm));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, "Error");
    EXPECT_TRUE(dialogs.shown[0].text.contains("STATIC.FDB")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(dialogs.shown[1].kind, "Error");
    EXPECT_EQ(dialogs.shown[1].text, kTerminated);
    EXPECT_FALSE(dm.SQLMain.Connected());
}

TEST_F(StartupConnect, UnreadableDatabaseGivesTheEngineTextThenTerminates) {
    FbDatabase::CreateDatabase(tmp.file("OXRKBV.FDB"));
    // 20000 bytes of 'x', which the engine cannot open as a database.
    tmp.write("STATIC.FDB", QByteArray(20000, 'x'));  // not a database
    EXPECT_FALSE(StartConnection(ParseCommandLine({}), dm));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_FALSE(dialogs.shown[0].text.isEmpty());
    EXPECT_EQ(dialogs.shown[1].text, kTerminated);
    EXPECT_FALSE(dm.SQLMain.Connected());
    EXPECT_FALSE(dm.SQLLookup.Connected());
}

// With both names empty, Connect fails and shows a single warning.
TEST_F(StartupConnect, NothingAskedForIsNotConnected) {
    EXPECT_FALSE(dm.Connect("", ""));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Databases not connected"});
    EXPECT_EQ(dialogs.shown[0].kind, "Warning");
}

// An empty main name is skipped, and the lookup alone counts as a successful connect.
TEST_F(StartupConnect, OnlyOneDatabaseAskedFor) {
    FbDatabase::CreateDatabase(tmp.file("STATIC.FDB"));
    EXPECT_TRUE(dm.Connect("", "STATIC.FDB"));
    EXPECT_FALSE(dm.SQLMain.Connected());
    EXPECT_TRUE(dm.SQLLookup.Connected());
}

// The marker file makes the local files win over the multi-user names. Those names point at a host
// that cannot be reached, so success proves they were never used. Only one Message dialog repeats
// the parameters.
TEST_F(StartupConnect, EmbeddedMarkerOpensLocalFilesEvenInMultiUserStart) {
    FbDatabase::CreateDatabase(tmp.file("OXRKBV.FDB"));
    FbDatabase::CreateDatabase(tmp.file("STATIC.FDB"));
    tmp.write(kEmbeddedMarker, "");
    auto o = ParseCommandLine({"DB_NAME=nohost/1:/none/A.FDB", "ST_NAME=nohost/1:/none/B.FDB"});
    EXPECT_TRUE(StartConnection(o, dm));
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"Muti-User Mode DB_NAME=nohost/1:/none/A.FDB ST_NAME=nohost/1:/none/B.FDB"});
    EXPECT_EQ(dialogs.shown[0].kind, "Message");
    EXPECT_EQ(dm.SQLMain.database, tmp.file("OXRKBV.FDB"));
}

// Hex SHA-256 of a file, or empty when it cannot be opened, so a missing system file compares
// equal before and after.
QByteArray checksumOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// A real Firebird server on 127.0.0.1, reached through the multi-user command
// line. The server keeps to its folder: the installed Firebird's security
// database is the same file afterwards, and the server's own log and security
// database are in its folder.
TEST_F(StartupConnect, MultiUserReachesAServer) {
    const QString systemSecurity = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
    const QByteArray securityBefore = checksumOf(systemSecurity);
    const QString script = test::SourceDir() + "/scripts/fbserver.sh";
    const QString dir = tmp.file("server");
    // The port falls between 31000 and 39999, chosen by process id so that test runs in parallel
    // rarely collide.
    const QString port = QString::number(31000 + getpid() % 9000);
    // Its destructor runs the stop script when the block ends, even when a failed assertion in
    // serverSession returns early.
    struct Stop {
        QString s, d;
        ~Stop() { QProcess::execute("bash", {s, "stop", d}); }
    };
    {
        // Asserted before Stop exists, so a server that never started is not sent a stop.
        ASSERT_EQ(QProcess::execute("bash", {script, "start", dir, port}), 0);
        Stop stop{script, dir};
        serverSession(port);
    }
    // These checks run after the stop: the server's security database and log are in its own
    // folder, and the system security file is unchanged.
    EXPECT_TRUE(QFileInfo(dir + "/security3.fdb").size() > 0);
    EXPECT_TRUE(QFileInfo::exists(dir + "/firebird.log"));
    EXPECT_EQ(checksumOf(systemSecurity), securityBefore);
}

// Both databases are created through the server using host/port:path names, which must reach
// StartConnection unchanged. The session creates a table, commits one row in an explicit
// transaction and closes both connections. A second start at port 1 must then fail and end with
// the closing text.
void StartupConnect::serverSession(const QString& port) {
    const QString a = "localhost/" + port + ":" + tmp.file("OXRKBV.FDB");
    const QString b = "localhost/" + port + ":" + tmp.file("STATIC.FDB");
    FbDatabase::CreateDatabase(a);
    FbDatabase::CreateDatabase(b);
    auto o = ParseCommandLine({"DB_NAME=" + a, "ST_NAME=" + b});
    ASSERT_TRUE(StartConnection(o, dm)) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(dm.SQLMain.database, a);  // passed unchanged
    // The attachment really goes through the network layer of the server.
    ResultSet r = dm.SQLMain.Exec(
        "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    EXPECT_EQ(r.rows[0][0].toString().trimmed(), "TCPv4");
    dm.SQLMain.Exec("CREATE TABLE T (A INTEGER)");
    dm.SQLMain.StartTransaction();
    dm.SQLMain.Exec("INSERT INTO T VALUES (1)");
    dm.SQLMain.Commit();
    // One committed row of T, as REC_EXIST counts it.
    EXPECT_EQ(dm.REC_EXIST("T", Variant(), Variant(), 0), 1);
    dm.SQLMain.Close();
    dm.SQLLookup.Close();

    // A server that is not there: the engine's text, then the end.
    dialogs.Clear();
    auto bad = ParseCommandLine({"DB_NAME=localhost/1:/x/A.FDB", "ST_NAME=localhost/1:/x/B.FDB"});
    EXPECT_FALSE(StartConnection(bad, dm));
    EXPECT_EQ(dialogs.Texts().last(), kTerminated);
}

}  // namespace
