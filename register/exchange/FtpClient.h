#pragma once
// The register's FTP client (the main window's IdFTP1): one control connection
// to one server, kept open between operations, passive mode, binary transfers.
// Every failure throws EFtpError; the callers turn it into their messages.
#include "ExchangeProgress.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace oxr {

class EFtpError : public std::runtime_error {
public:
    explicit EFtpError(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Set before Connect; a change takes effect at the next Connect.
    QString Host = QStringLiteral("127.0.0.1");
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    int ConnectTimeout = 30;  // seconds to reach the server and log in
    int IdleTimeout = 60;     // seconds without a byte or a reply before an operation is abandoned

    // Bytes moved so far by the running transfer (from 0 for each transfer).
    std::function<void(qint64 AWorkCount)> OnWork;

    // Connects and logs in; the login folder becomes the current folder.
    void Connect();
    // Closes the connection. Never throws.
    void Disconnect();
    bool Connected() const { return connected_; }

    // Server folder, relative to the login folder ("" is the login folder).
    // "/x" starts from the login folder, ".." goes up one. Throws when the
    // folder does not exist on the server.
    void ChangeDir(const QString& ADirName);
    QString CurrentDir() const { return dir_; }

    // Fetches a server file of the current folder into ADestFile, always from
    // its start. The data goes to a temporary file beside ADestFile that
    // replaces it only when the transfer completed, so a failed transfer never
    // destroys a good local copy. Without ACanOverwrite an existing ADestFile
    // is an error.
    void Get(const QString& ASourceFile, const QString& ADestFile, bool ACanOverwrite = true);
    // Sends ASourceFile under ADestFile in the current folder; AAppend adds
    // to a server file of that name (APPE), otherwise it is replaced (STOR).
    void Put(const QString& ASourceFile, const QString& ADestFile, bool AAppend = false);
    // Deletes a file of the current folder on the server.
    void Delete(const QString& AFileName);

    struct Curl;  // the library handle and the state its callbacks share

private:
    QString url(const QString& dir, const QString& file) const;
    void requireConnected() const;
    void perform(const QString& what);

    Curl* c_;
    QString dir_;
    bool connected_ = false;
};

// True while an FTP transfer should move the gauge by its byte count (uploads
// and program updates); the static data update clears it, so the gauge counts
// files there.
extern bool InternalShow;

// The FTP client's progress event (IdFTP1.OnWork): moves the gauge to the
// byte count while InternalShow is set and the gauge is visible.
void IdFTP1Work(IExchangeProgress& progress, qint64 AWorkCount);

}  // namespace oxr
