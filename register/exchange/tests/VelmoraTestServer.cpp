/*
 * Starts the Python FTP test server for one test in a temporary root and learns the port it chose,
 * and can write files into its static-data account. The helpers around it make a self-signed
 * certificate for its TLS mode and point the register at a server address for one scope, restoring
 * the environment variable afterwards. The server is started with this program's process id, and
 * the destructor kills it.
 */
#include "VelmoraTestServer.h"

#include "TestSupport.h"
#include "VelmoraServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace oxr::test {

VelmoraTestServer::VelmoraTestServer(int throttle, double confirmDelay, const QString& tlsCertificate) {
    QStringList args{SourceDir() + QStringLiteral("/scripts/ftpserver.py"),
                     QStringLiteral("--root"),
                     root_.path(),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--watch-pid"),
                     QString::number(QCoreApplication::applicationPid())};
    // The options are only added when they ask for something, so the defaults (0, 0, empty) run
    // the server at full speed, with no confirmation delay and without TLS.
    if (throttle > 0) args << QStringLiteral("--throttle") << QString::number(throttle);
    if (confirmDelay > 0) args << QStringLiteral("--confirm-delay") << QString::number(confirmDelay);
    if (!tlsCertificate.isEmpty()) args << QStringLiteral("--tls-cert") << tlsCertificate;
    // The server's error output goes to the test's own, so only its standard output is read for
    // the port line.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's python3, which has python3-pyftpdlib.
    proc_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!proc_.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start the FTP test server";
        return;
    }
    // The first line of its output is the port it listens on.
    while (!proc_.canReadLine() && proc_.waitForReadyRead(10000)) {}
    // The loop above stops when a whole line is buffered or when 10 s pass with no new output. In
    // the second case the partial or empty line parses to 0, which the check below reports.
    port_ = proc_.readLine().trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << "the FTP test server reported no port";
}

VelmoraTestServer::~VelmoraTestServer() {
    Kill();
}

// Nothing is done when the process has already ended. Otherwise it is killed without a shutdown
// and awaited for up to 10 s, so a test can simulate a dropped server and the destructor can call
// this again.
void VelmoraTestServer::Kill() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.kill();
    proc_.waitForFinished(10000);
}

// The file is created or truncated under StaticDir(). A short write counts as a failure just like
// an open that fails.
void VelmoraTestServer::PutStatic(const QString& name, const QByteArray& data) const {
    QFile f(StaticDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
}

// openssl writes the key and the certificate to path.key and path.crt. They are then joined,
// certificate first, into the single PEM file at path that the server's --tls-cert option takes.
bool MakeSelfSignedCertificate(const QString& path) {
    const QString key = path + QStringLiteral(".key"), cert = path + QStringLiteral(".crt");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    // A timeout, a crash and a non-zero exit all give false before any file is read.
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return false;
    QFile k(key), c(cert), pem(path);
    if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly) || !pem.open(QIODevice::WriteOnly))
        return false;
    // An empty result, or a write that fails, gives false.
    return pem.write(c.readAll() + k.readAll()) > 0;
}

// Whether the variable was set is kept apart from its value, because qgetenv returns an empty
// array both for an unset variable and for one set to an empty value.
ScopedFtpServerAddress::ScopedFtpServerAddress(const QString& address)
    : previous_(qgetenv(kFtpServerVariable)), had_(qEnvironmentVariableIsSet(kFtpServerVariable)) {
    qputenv(kFtpServerVariable, address.toUtf8());
}

// A variable that was unset before is removed again instead of being set to an empty value.
ScopedFtpServerAddress::~ScopedFtpServerAddress() {
    if (had_)
        qputenv(kFtpServerVariable, previous_);
    else
        qunsetenv(kFtpServerVariable);
}

}  // namespace oxr::test
