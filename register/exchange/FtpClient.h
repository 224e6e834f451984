#pragma once
// The register's FTP client (the main window's IdFTP1): one control connection
// to one server, kept open between operations, passive mode, binary transfers.
// Every failure throws EFtpError; the callers turn it into their messages.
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
    // TLS: taken whenever the server offers it (AUTH TLS), else the session
    // stays in clear as before. The server's certificate is not checked then:
    // whoever can stand in for the server can also strip the offer, so a check
    // would only refuse servers with a certificate of their own and protect
    // nothing more; what the offer buys is that the passwords and files do not
    // cross the network readable. With CaFile (PEM) set, TLS is required and
    // the server must present a certificate that file vouches for, with the
    // host's name or address in it.
    QString CaFile;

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

}  // namespace oxr
