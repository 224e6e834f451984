#pragma once
// The Velmora test FTP server (scripts/ftpserver.py) on 127.0.0.1, started
// for one test and always stopped with it: the destructor kills it, and the
// server itself ends when this test program is gone.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace oxr::test {

class VelmoraTestServer {
public:
    // throttle: bytes per second for every transfer (0: full speed).
    // confirmDelay: seconds the server waits before it confirms a complete upload.
    // tlsCertificate: a PEM file with certificate and key; the server then
    // requires TLS on every connection (not with a throttle).
    explicit VelmoraTestServer(int throttle = 0, double confirmDelay = 0, const QString& tlsCertificate = {});
    ~VelmoraTestServer();
    VelmoraTestServer(const VelmoraTestServer&) = delete;
    VelmoraTestServer& operator=(const VelmoraTestServer&) = delete;

    bool Running() const { return proc_.state() != QProcess::NotRunning; }
    int Port() const { return port_; }
    QString Address() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }
    QString StaticDir() const { return root_.filePath(QStringLiteral("static")); }  // static-data account
    QString UploadDir() const { return root_.filePath(QStringLiteral("upload")); }  // upload account
    void PutStatic(const QString& name, const QByteArray& data) const;

    // Stops the server at once, as a crash or a cut line would.
    void Kill();

private:
    QTemporaryDir root_;
    QProcess proc_;
    int port_ = 0;
};

// Points the register at an address (OXR2_FTP_SERVER) while it lives.
class ScopedFtpServerAddress {
public:
    explicit ScopedFtpServerAddress(const QString& address);
    ~ScopedFtpServerAddress();

private:
    QByteArray previous_;
    bool had_;
};

// Makes a self-signed certificate for 127.0.0.1 with its key in one PEM file
// `path` (openssl); false when it could not.
bool MakeSelfSignedCertificate(const QString& path);

// An address where nothing listens: the register is offline.
inline const char* kNoServer = "127.0.0.1:1";

}  // namespace oxr::test
