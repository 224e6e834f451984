#pragma once
// Where the Velmora FTP server is, its two accounts, and the connection check.
#include <QString>

namespace oxr {

class TFtpClient;

// The server's address comes from the environment variable OXR2_FTP_SERVER,
// "host" or "host:port" (port 21 when left out). Without it the register looks
// for 127.0.0.1:2121, where scripts/ftpserver.sh starts the test server.
struct TFtpAddress {
    QString host;
    int port = 21;
};
TFtpAddress VelmoraFtpServer();
inline constexpr const char* kFtpServerVariable = "OXR2_FTP_SERVER";

// The two accounts (scripts/ftpserver.py creates the same two).
// Static data and program updates:
inline const QString kStaticUser = QStringLiteral("PerdugoKelvan");
inline const QString kStaticPassword = QStringLiteral("h9TK?3za");
// Uploads of registers, control lists, replacements and requests:
inline const QString kUploadUser = QStringLiteral("QZW");
inline const QString kUploadPassword = QStringLiteral("#8wmd2PX");

// Points the client at the Velmora server with an account; the caller connects.
// OXR2_FTP_CAFILE, when set, names the certificate file (PEM) the server's
// certificate must be vouched for by; TLS is then required (TFtpClient::CaFile).
inline constexpr const char* kFtpCaFileVariable = "OXR2_FTP_CAFILE";
void SetVelmoraAccount(TFtpClient& ftp, const QString& user, const QString& password);

// True when the Velmora server accepts a connection within a few seconds.
// Never throws.
bool IsConnectedToInternet();

}  // namespace oxr
