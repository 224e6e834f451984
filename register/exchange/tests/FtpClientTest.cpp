// The FTP client against the Velmora test server: both accounts, every
// operation the exchange functions use, and transfers that break off.
#include "FtpClient.h"
#include "TestSupport.h"
#include "VelmoraServer.h"
#include "VelmoraTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every byte value, line ends of both kinds and a Ctrl-Z: a text-mode
// transfer would change some of them.
QByteArray binaryPattern(int size) {
    QByteArray b;
    b.reserve(size);
    for (int i = 0; i < size; ++i) b.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    b.append("\r\n\n\r\x1a");
    return b;
}

class FtpClientTest : public ::testing::Test {
protected:
    void Login(TFtpClient& ftp, const QString& user, const QString& password) {
        ftp.Host = QStringLiteral("127.0.0.1");
        ftp.Port = server.Port();
        ftp.Username = user;
        ftp.Password = password;
        ftp.Connect();
    }

    TempFolder tmp;
    VelmoraTestServer server;
};

TEST_F(FtpClientTest, LoginIsRefusedWithAWrongPasswordAndOperationsNeedAConnection) {
    TFtpClient ftp;
    EXPECT_THROW(Login(ftp, kStaticUser, QStringLiteral("wrong")), EFtpError);
    EXPECT_FALSE(ftp.Connected());
    EXPECT_THROW(ftp.Get(QStringLiteral("CONTROL.TXT"), tmp.file(QStringLiteral("c.txt"))), EFtpError);

    // The client takes the new account at the next connect.
    Login(ftp, kStaticUser, kStaticPassword);
    EXPECT_TRUE(ftp.Connected());
    ftp.Disconnect();
    EXPECT_FALSE(ftp.Connected());
    ftp.Disconnect();  // a second disconnect is harmless
}

TEST_F(FtpClientTest, GetIsBinaryAndOverwritesTheLocalFile) {
    const QByteArray data = binaryPattern(200000);
    server.PutStatic(QStringLiteral("1.OXR"), data);
    server.PutStatic(QStringLiteral("CONTROL.TXT"), "1||1\r\n");
    writeFile(tmp.file(QStringLiteral("1.OXR")),
              "an older copy that is longer than the new one ......................");

    TFtpClient ftp;
    Login(ftp, kStaticUser, kStaticPassword);
    std::vector<qint64> work;
    ftp.OnWork = [&](qint64 n) { work.push_back(n); };
    ftp.Get(QStringLiteral("1.OXR"), tmp.file(QStringLiteral("1.OXR")), true);
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("1.OXR"))), data);
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work.back(), data.size());
    EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));

    // Several transfers over the one connection; without overwrite an existing file is an error.
    ftp.Get(QStringLiteral("CONTROL.TXT"), tmp.file(QStringLiteral("Control.Txt")));
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("Control.Txt"))), QByteArray("1||1\r\n"));
    EXPECT_THROW(ftp.Get(QStringLiteral("CONTROL.TXT"), tmp.file(QStringLiteral("1.OXR")), false), EFtpError);
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("1.OXR"))), data);
}

TEST_F(FtpClientTest, AFailedGetLeavesTheLocalFileAsItWas) {
    writeFile(tmp.file(QStringLiteral("2.OXR")), "good copy");
    TFtpClient ftp;
    Login(ftp, kStaticUser, kStaticPassword);
    EXPECT_THROW(ftp.Get(QStringLiteral("2.OXR"), tmp.file(QStringLiteral("2.OXR"))),
                 EFtpError);  // not on the server
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("2.OXR"))), QByteArray("good copy"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"2.OXR"});  // no temporary file left
    // The connection is still usable after a refused transfer.
    server.PutStatic(QStringLiteral("3.OXR"), "three");
    ftp.Get(QStringLiteral("3.OXR"), tmp.file(QStringLiteral("3.OXR")));
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("3.OXR"))), QByteArray("three"));
}

TEST_F(FtpClientTest, UploadAccountPutsAppendsAndDeletesInItsImportFolder) {
    const QByteArray first = binaryPattern(70000);
    writeFile(tmp.file(QStringLiteral("a.OXM")), first);
    writeFile(tmp.file(QStringLiteral("b.OXM")), "second part\r\n");
    const QString onServer = server.UploadDir() + QStringLiteral("/Import/20260301120000_AB12CD341.OXM");

    TFtpClient ftp;
    Login(ftp, kUploadUser, kUploadPassword);
    EXPECT_THROW(ftp.ChangeDir(QStringLiteral("Export")), EFtpError);  // no such folder
    EXPECT_EQ(ftp.CurrentDir(), QString());
    ftp.ChangeDir(QStringLiteral("Import"));
    EXPECT_EQ(ftp.CurrentDir(), QStringLiteral("Import"));

    std::vector<qint64> work;
    ftp.OnWork = [&](qint64 n) { work.push_back(n); };
    ftp.Put(tmp.file(QStringLiteral("a.OXM")), QStringLiteral("20260301120000_AB12CD341.OXM"), true);
    EXPECT_EQ(readFile(onServer), first);
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work.back(), first.size());

    // Append adds to the server file; a plain put replaces it.
    ftp.Put(tmp.file(QStringLiteral("b.OXM")), QStringLiteral("20260301120000_AB12CD341.OXM"), true);
    EXPECT_EQ(readFile(onServer), first + "second part\r\n");
    ftp.Put(tmp.file(QStringLiteral("b.OXM")), QStringLiteral("20260301120000_AB12CD341.OXM"), false);
    EXPECT_EQ(readFile(onServer), QByteArray("second part\r\n"));

    // Delete works in the current folder, also after other transfers on the connection.
    ftp.Put(tmp.file(QStringLiteral("b.OXM")), QStringLiteral("x.LOCK"), true);
    ASSERT_TRUE(QFile::exists(server.UploadDir() + QStringLiteral("/Import/x.LOCK")));
    ftp.Delete(QStringLiteral("x.LOCK"));
    EXPECT_FALSE(QFile::exists(server.UploadDir() + QStringLiteral("/Import/x.LOCK")));
    EXPECT_THROW(ftp.Delete(QStringLiteral("x.LOCK")), EFtpError);
    EXPECT_THROW(ftp.Put(tmp.file(QStringLiteral("missing.OXM")), QStringLiteral("m.OXM"), true), EFtpError);

    // Back to the login folder, where the access list lies.
    QFile edi(server.UploadDir() + QStringLiteral("/OXR.EDI"));
    ASSERT_TRUE(edi.open(QIODevice::WriteOnly));
    edi.write("AB12CD34\r\n");
    edi.close();
    ftp.ChangeDir(QStringLiteral(".."));
    ftp.Get(QStringLiteral("OXR.EDI"), tmp.file(QStringLiteral("access.txt")));
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("access.txt"))), QByteArray("AB12CD34\r\n"));
}

TEST_F(FtpClientTest, StaticAccountCannotWrite) {
    writeFile(tmp.file(QStringLiteral("a.txt")), "x");
    TFtpClient ftp;
    Login(ftp, kStaticUser, kStaticPassword);
    EXPECT_THROW(ftp.Put(tmp.file(QStringLiteral("a.txt")), QStringLiteral("a.txt"), true), EFtpError);
}

TEST(FtpClientStop, ServerStoppedDuringADownloadLeavesTheOldFileAndNoPart) {
    TempFolder tmp;
    VelmoraTestServer server(256 * 1024);  // four seconds for the file below
    server.PutStatic(QStringLiteral("5.OXR"), binaryPattern(1024 * 1024));
    writeFile(tmp.file(QStringLiteral("5.OXR")), "good copy");

    TFtpClient ftp;
    ftp.Port = server.Port();
    ftp.Username = kStaticUser;
    ftp.Password = kStaticPassword;
    ftp.IdleTimeout = 20;
    ftp.Connect();
    qint64 seen = 0;
    ftp.OnWork = [&](qint64 n) {
        seen = n;
        if (n >= 64 * 1024) server.Kill();
    };
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(ftp.Get(QStringLiteral("5.OXR"), tmp.file(QStringLiteral("5.OXR"))), EFtpError);
    EXPECT_LT(t.elapsed(), 15000);  // the broken connection is noticed, not waited out
    EXPECT_GE(seen, 64 * 1024);
    EXPECT_EQ(readFile(tmp.file(QStringLiteral("5.OXR"))), QByteArray("good copy"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"5.OXR"});
    ftp.Disconnect();
}

// TLS is taken whenever the server offers it: this server refuses a client
// that stays in clear, so every transfer below went encrypted. The server's
// self-signed certificate is accepted unless the register was given a
// certificate file, which then must vouch for the server, and TLS is required.
TEST(FtpClientTls, TakenWhenOfferedAndCheckedOnlyAgainstAGivenCertificate) {
    TempFolder tmp;
    ASSERT_TRUE(MakeSelfSignedCertificate(tmp.file("server.pem")));
    ASSERT_TRUE(MakeSelfSignedCertificate(tmp.file("other.pem")));
    VelmoraTestServer tls(0, 0, tmp.file("server.pem"));
    VelmoraTestServer plain;
    const QByteArray data = binaryPattern(200000);
    tls.PutStatic("RUN.DAT", data);
    auto login = [](TFtpClient& ftp, const VelmoraTestServer& s, const QString& user, const QString& password,
                    const QString& caFile) {
        ftp.Host = QStringLiteral("127.0.0.1");
        ftp.Port = s.Port();
        ftp.Username = user;
        ftp.Password = password;
        ftp.CaFile = caFile;
        ftp.Connect();
    };

    for (const QString& caFile : {QString(), tmp.file("server.pem")}) {
        SCOPED_TRACE(caFile.toStdString());
        TFtpClient get, put;
        ASSERT_NO_THROW(login(get, tls, kStaticUser, kStaticPassword, caFile));
        get.Get(QStringLiteral("RUN.DAT"), tmp.file("run.dat"));
        EXPECT_EQ(readFile(tmp.file("run.dat")), data);
        ASSERT_NO_THROW(login(put, tls, kUploadUser, kUploadPassword, caFile));
        put.ChangeDir(QStringLiteral("Import"));
        put.Put(tmp.file("run.dat"), QStringLiteral("SENT.DAT"));
        EXPECT_EQ(readFile(tls.UploadDir() + "/Import/SENT.DAT"), data);
        QFile::remove(tls.UploadDir() + "/Import/SENT.DAT");
    }

    // A server in clear still works without a certificate file.
    TFtpClient clear;
    EXPECT_NO_THROW(login(clear, plain, kStaticUser, kStaticPassword, {}));
    // With one, a server it does not vouch for and a server in clear are refused.
    TFtpClient strict;
    EXPECT_THROW(login(strict, tls, kStaticUser, kStaticPassword, tmp.file("other.pem")), EFtpError);
    EXPECT_THROW(login(strict, plain, kStaticUser, kStaticPassword, tmp.file("server.pem")), EFtpError);

    // The register takes the certificate file from its environment.
    qputenv(kFtpCaFileVariable, tmp.file("server.pem").toUtf8());
    SetVelmoraAccount(strict, kStaticUser, kStaticPassword);
    qunsetenv(kFtpCaFileVariable);
    EXPECT_EQ(strict.CaFile, tmp.file("server.pem"));
    SetVelmoraAccount(strict, kStaticUser, kStaticPassword);
    EXPECT_EQ(strict.CaFile, QString());
}

TEST(FtpServerAddress, ComesFromTheEnvironmentWithADefault) {
    struct Case {
        const char* value;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {nullptr, "127.0.0.1", 2121},
        {"ftp.velmora.example", "ftp.velmora.example", 21},
        {" ftp.velmora.example:2100 ", "ftp.velmora.example", 2100},
        {"10.1.2.3:x", "10.1.2.3", 21},
        {"[::1]:2100", "::1", 2100},
        {"::1", "::1", 21},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ScopedFtpServerAddress> env;
        if (c.value)
            env = std::make_unique<ScopedFtpServerAddress>(QString::fromLatin1(c.value));
        else
            env = std::make_unique<ScopedFtpServerAddress>(QString());
        const TFtpAddress a = VelmoraFtpServer();
        EXPECT_EQ(a.host, QString::fromLatin1(c.host)) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(a.port, c.port) << (c.value ? c.value : "(unset)");
    }
}

TEST(FtpServerAddress, ConnectionCheckReachesTheConfiguredServer) {
    VelmoraTestServer server;
    {
        ScopedFtpServerAddress env(server.Address());
        EXPECT_TRUE(IsConnectedToInternet());
        server.Kill();
        EXPECT_FALSE(IsConnectedToInternet());
    }
    ScopedFtpServerAddress env(QString::fromLatin1(kNoServer));
    EXPECT_FALSE(IsConnectedToInternet());
}

}  // namespace
}  // namespace oxr::test
