/*
 * Wraps one libcurl easy handle as an FTP client that keeps its login connection between requests.
 * Connect logs in with a body-less request. ChangeDir resolves the new folder locally, checks it
 * on the server, and only then stores it in dir_, from which Get, Put and Delete build their URLs.
 * Every request goes through perform, which sets the common options, runs the transfer, resets the
 * options and turns a failure into EFtpError. The Curl struct holds the handle plus the
 * per-transfer pointers that the C callbacks reach through their user argument. Each operation
 * sets its own options before perform and clears its pointers afterwards.
 */
#include "FtpClient.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <curl/curl.h>
#include <exception>
#include <mutex>

namespace oxr {

// out and in are set only for the duration of one Get or Put; the callbacks treat null as "no
// transfer".
struct TFtpClient::Curl {
    CURL* h = nullptr;
    char err[CURL_ERROR_SIZE] = {};
    QIODevice* out = nullptr;  // Get: the temporary file
    QIODevice* in = nullptr;   // Put: the local file
    const std::function<void(qint64)>* onWork = nullptr;
    // Starting at -1 makes the first report, even at 0 bytes, reach OnWork.
    qint64 lastWork = -1;
    std::exception_ptr callbackError;  // thrown by OnWork; rethrown after the transfer stopped
};

namespace {

// curl_global_init must run before the first handle is made, and call_once runs it at most once
// per process even when clients are made on several threads.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning fewer bytes than curl passed in makes curl abort the transfer with a write error; a
// short disk write does the same.
size_t writeData(char* data, size_t size, size_t n, void* user) {
    auto* c = static_cast<TFtpClient::Curl*>(user);
    const qint64 len = static_cast<qint64>(size * n);
    if (!c->out || c->out->write(data, len) != len) return 0;  // curl stops with a write error
    return static_cast<size_t>(len);
}

// A read of 0 at end of file tells curl the upload is complete. A read error aborts the transfer.
size_t readData(char* buffer, size_t size, size_t n, void* user) {
    auto* c = static_cast<TFtpClient::Curl*>(user);
    if (!c->in) return CURL_READFUNC_ABORT;
    const qint64 got = c->in->read(buffer, static_cast<qint64>(size * n));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// curl calls this often with unchanged counts, so OnWork is called only when the byte count moves.
// A download reports dlnow and an upload ulnow, whichever is positive. A nonzero return makes curl
// abort the transfer.
int progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* c = static_cast<TFtpClient::Curl*>(user);
    const qint64 work = dlnow > 0 ? dlnow : ulnow;
    if (work == c->lastWork || !c->onWork || !*c->onWork) return 0;
    c->lastWork = work;
    try {
        (*c->onWork)(work);
    } catch (...) {
        // No exception may cross the C library: stop the transfer, rethrow later.
        c->callbackError = std::current_exception();
        return 1;
    }
    return 0;
}

// A server folder joined with a relative or login-folder-based name; ".." and
// "." are resolved here, since the URL path is sent to the server as CWD steps.
QString joinDir(const QString& current, const QString& name) {
    // A name starting with '/' starts from the login folder, so the current path is dropped. For
    // example, current "in/new" with "../old" gives "in/old", and "/out" gives "out". A ".." at
    // the top does nothing.
    QStringList parts = name.startsWith(QLatin1Char('/'))
                            ? QStringList()
                            : current.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// A CR or LF would end the FTP command line and start another command on the server.
bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

}  // namespace

TFtpClient::TFtpClient() : c_(new Curl) {
    globalInit();
    c_->h = curl_easy_init();
}

TFtpClient::~TFtpClient() {
    if (c_->h) curl_easy_cleanup(c_->h);
    delete c_;
}

QString TFtpClient::url(const QString& dir, const QString& file) const {
    QString host = Host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString u = QStringLiteral("ftp://") + host + QLatin1Char(':') + QString::number(Port) + QLatin1Char('/');
    for (const QString& p : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        u += QString::fromLatin1(QUrl::toPercentEncoding(p)) + QLatin1Char('/');
    if (!file.isEmpty()) u += QString::fromLatin1(QUrl::toPercentEncoding(file));
    return u;
}

void TFtpClient::requireConnected() const {
    if (!connected_) throw EFtpError(QStringLiteral("Not connected."));
}

// Runs one request on the handle, which keeps the control connection of the
// previous one when host and account are the same.
void TFtpClient::perform(const QString& what) {
    // curl_easy_reset below clears every option after each request. So the URL and the callback
    // options set by the caller count for this one request only.
    CURL* h = c_->h;
    c_->err[0] = 0;
    c_->lastWork = -1;
    c_->callbackError = nullptr;
    // Takes the address of the member, so a handler assigned to OnWork after construction is still
    // used.
    c_->onWork = &OnWork;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, c_->err);
    curl_easy_setopt(h, CURLOPT_USERNAME, Username.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, Password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // never a proxy from the environment
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ConnectTimeout));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(IdleTimeout));
    // The transfer is aborted when it moves less than 1 byte per second for IdleTimeout seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(IdleTimeout));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);  // binary
    // Without a CA file, TLS is tried but plain FTP is accepted and the certificate is not
    // checked. With a CA file, TLS is required and both the peer and the host name are verified
    // against that file only.
    if (CaFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_CAINFO, CaFile.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    // "-" lets curl choose the local address for active-mode data connections.
    if (!Passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, c_);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_reset(h);  // options only; the connection stays
    // An exception from OnWork is rethrown before curl's own code, so the caller sees the
    // handler's exception rather than curl's abort.
    if (c_->callbackError) std::rethrow_exception(c_->callbackError);
    if (rc != CURLE_OK) {
        const QString detail =
            c_->err[0] ? QString::fromUtf8(c_->err) : QString::fromUtf8(curl_easy_strerror(rc));
        throw EFtpError(what + QStringLiteral(": ") + detail.trimmed());
    }
}

void TFtpClient::Connect() {
    // Reconnecting closes the old session first, so settings changed since then take effect.
    if (connected_) Disconnect();
    // A request without a body logs in and stops: the connection stays open.
    curl_easy_setopt(c_->h, CURLOPT_URL, url({}, {}).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_NOBODY, 1L);
    perform(QStringLiteral("Connect to %1:%2").arg(Host).arg(Port));
    // Set only after the login succeeded; a throw from perform leaves the client not connected.
    connected_ = true;
    dir_.clear();
}

void TFtpClient::Disconnect() {
    // Cleaning the handle up sends QUIT and closes the connection.
    if (c_->h) curl_easy_cleanup(c_->h);
    // A fresh handle keeps the object usable for a later Connect.
    c_->h = curl_easy_init();
    connected_ = false;
    dir_.clear();
}

void TFtpClient::ChangeDir(const QString& ADirName) {
    requireConnected();
    // dir_ changes only after the server accepted the folder; a failed change keeps the old
    // folder.
    const QString target = joinDir(dir_, ADirName);
    curl_easy_setopt(c_->h, CURLOPT_URL, url(target, {}).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_NOBODY, 1L);
    perform(QStringLiteral("Change folder to ") + ADirName);
    dir_ = target;
}

void TFtpClient::Get(const QString& ASourceFile, const QString& ADestFile, bool ACanOverwrite) {
    requireConnected();
    if (!ACanOverwrite && QFile::exists(ADestFile))
        throw EFtpError(QStringLiteral("File exists: ") + ADestFile);
    // QSaveFile writes to a temporary file and replaces ADestFile only on commit.
    QSaveFile out(ADestFile);
    if (!out.open(QIODevice::WriteOnly))
        throw EFtpError(QStringLiteral("Cannot write ") + ADestFile + QStringLiteral(": ") +
                        out.errorString());
    c_->out = &out;
    curl_easy_setopt(c_->h, CURLOPT_URL, url(dir_, ASourceFile).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(c_->h, CURLOPT_WRITEDATA, c_);
    try {
        perform(QStringLiteral("Get ") + ASourceFile);
    } catch (...) {
        c_->out = nullptr;
        out.cancelWriting();  // the temporary file goes, ADestFile stays as it was
        throw;
    }
    c_->out = nullptr;
    // A failed rename after a complete download is still reported as a failure.
    if (!out.commit())
        throw EFtpError(QStringLiteral("Cannot write ") + ADestFile + QStringLiteral(": ") +
                        out.errorString());
}

void TFtpClient::Put(const QString& ASourceFile, const QString& ADestFile, bool AAppend) {
    requireConnected();
    QFile in(ASourceFile);
    if (!in.open(QIODevice::ReadOnly))
        throw EFtpError(QStringLiteral("Cannot read ") + ASourceFile + QStringLiteral(": ") +
                        in.errorString());
    c_->in = &in;
    curl_easy_setopt(c_->h, CURLOPT_URL, url(dir_, ADestFile).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_UPLOAD, 1L);
    // With append, the upload adds to the end of an existing server file instead of replacing it.
    curl_easy_setopt(c_->h, CURLOPT_APPEND, AAppend ? 1L : 0L);
    // The local file's size is passed to curl so it knows how many bytes the upload carries.
    curl_easy_setopt(c_->h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(in.size()));
    curl_easy_setopt(c_->h, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(c_->h, CURLOPT_READDATA, c_);
    try {
        perform(QStringLiteral("Put ") + ADestFile);
    } catch (...) {
        c_->in = nullptr;
        throw;
    }
    c_->in = nullptr;
}

void TFtpClient::Delete(const QString& AFileName) {
    requireConnected();
    if (AFileName.isEmpty() || hasLineBreak(AFileName))
        throw EFtpError(QStringLiteral("Invalid file name: ") + AFileName);
    // Quote commands run before the folder change, post-quote commands after
    // it: DELE goes after the change into the current folder.
    curl_slist* cmds = curl_slist_append(nullptr, (QStringLiteral("DELE ") + AFileName).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_URL, url(dir_, {}).toUtf8().constData());
    curl_easy_setopt(c_->h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c_->h, CURLOPT_POSTQUOTE, cmds);
    try {
        perform(QStringLiteral("Delete ") + AFileName);
    } catch (...) {
        curl_slist_free_all(cmds);
        throw;
    }
    // The command list is freed only after perform, since curl uses it during the request; the
    // reset in perform has already dropped curl's pointer to it.
    curl_slist_free_all(cmds);
}

}  // namespace oxr
