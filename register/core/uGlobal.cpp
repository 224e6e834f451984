#include "uGlobal.h"

#include <QDir>

#include <sys/stat.h>

namespace oxr {

bool TStartOptions::HasParam(const QString& word) const {
    for (const QString& p : params)
        if (p.compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TStartOptions ParseCommandLine(const QStringList& params) {
    TStartOptions o;
    o.params = params;
    if (params.size() == 2 && params[0].contains(QStringLiteral("DB_NAME=")) &&
        params[1].contains(QStringLiteral("ST_NAME="))) {
        o.multiUser = true;
        auto value = [](const QString& p) { return p.mid(p.indexOf(QLatin1Char('=')) + 1, 100).trimmed(); };
        o.mainDb = value(params[0]);
        o.staticDb = value(params[1]);
    }
    if (!params.isEmpty()) {
        o.noCheckDigit = params[0] == QStringLiteral("NOCHECKDIGIT");
        o.kcr = params[0].toUpper() == QStringLiteral("KCR");
    }
    return o;
}

namespace {
TStartOptions& current() {
    static TStartOptions o;
    return o;
}
}  // namespace

const TStartOptions& StartOptions() {
    return current();
}
void SetStartOptions(const TStartOptions& options) {
    current() = options;
}

QString DataFolder() {
    QString env = qEnvironmentVariable("OXR2_DATA");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/oxr2");
}

unsigned UsePrivateFileMode() {
    return static_cast<unsigned>(::umask(kPrivateUmask));
}

}  // namespace oxr
