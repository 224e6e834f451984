/*
 * Works out where the exchange FTP server is from an environment variable, points an FTP client at
 * it with a given account, and tests whether a TCP connection to it can be opened.
 * VelmoraFtpServer is the only place the address is worked out. SetVelmoraAccount and
 * IsConnectedToInternet both call it again on each use, so a changed variable takes effect on the
 * next call. The test tries each resolved address in turn with a non-blocking connect, and all of
 * them share one overall deadline.
 */
#include "VelmoraServer.h"

#include "FtpClient.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace oxr {

// Examples: "srv:2100" gives srv and 2100; "[::1]:990" gives ::1 and 990; "::1" has several colons
// and no bracket, so it is all host with port 21; "srv:abc" or "srv:70000" keep srv and fall back
// to port 21.
TFtpAddress VelmoraFtpServer() {
    TFtpAddress a{QStringLiteral("127.0.0.1"), 2121};
    const QString v = qEnvironmentVariable(kFtpServerVariable).trimmed();
    // The value is trimmed first, so a variable that holds only spaces counts as unset and gives
    // the default.
    if (v.isEmpty()) return a;
    // "host:port"; a bare IPv6 address has several colons and no port.
    const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = v.startsWith(QLatin1Char('['));
    // A colon at index 0, as in ":21", fails colon > 0, so the whole text becomes the host. For
    // "[::1]" the last colon is not right after ']', so it is also taken whole.
    if (colon > 0 &&
        (bracketed ? v.at(colon - 1) == QLatin1Char(']') : v.indexOf(QLatin1Char(':')) == colon)) {
        bool ok = false;
        const int port = v.mid(colon + 1).toInt(&ok);
        a.host = v.left(colon);
        a.port = ok && port > 0 && port < 65536 ? port : 21;
    } else {
        a.host = v;
        a.port = 21;
    }
    // The brackets are removed so that getaddrinfo receives a bare IPv6 literal.
    if (a.host.startsWith(QLatin1Char('[')) && a.host.endsWith(QLatin1Char(']')))
        a.host = a.host.mid(1, a.host.size() - 2);
    return a;
}

void SetVelmoraAccount(TFtpClient& ftp, const QString& user, const QString& password) {
    const TFtpAddress a = VelmoraFtpServer();
    ftp.Host = a.host;
    ftp.Port = a.port;
    ftp.Username = user;
    ftp.Password = password;
    // Passive mode is always set, and CaFile stays empty when its variable is unset.
    ftp.Passive = true;
    ftp.CaFile = qEnvironmentVariable(kFtpCaFileVariable).trimmed();
}

namespace {

// A TCP connection to host:port within `timeoutMs`, closed at once.
bool reachable(const QString& host, int port, int timeoutMs) {
    addrinfo hints{};
    // AF_UNSPEC lets both IPv4 and IPv6 results be tried.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // A name that does not resolve returns false before any socket is opened.
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &list) != 0)
        return false;
    bool ok = false;
    // One deadline covers every address. If the first one uses 2.5 s of 3 s, the next gets 0.5 s.
    // Once the time is spent, a pending connect is not waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (addrinfo* ai = list; ai && !ok; ai = ai->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS instead of waiting for the
        // system's own timeout.
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd, POLLOUT, 0};
            // Writability means the connect has finished, with or without success; SO_ERROR tells
            // which.
            if (left > 0 && poll(&p, 1, static_cast<int>(left)) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
        }
        // Each socket is closed whatever the outcome; nothing is sent.
        close(fd);
    }
    freeaddrinfo(list);
    return ok;
}

}  // namespace

bool IsConnectedToInternet() {
    try {
        const TFtpAddress a = VelmoraFtpServer();
        return reachable(a.host, a.port, 3000);
    } catch (...) {
        return false;
    }
}

}  // namespace oxr
