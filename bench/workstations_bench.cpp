// Workstations on one register through the test server: the soak test's
// worker day, `rounds` times, by 1, 2, 4 and 8 processes at once on new
// databases each time. Prints the records written per second, the ratio to
// one process (the reference, measured in the same run), the conflicts (write
// tasks not saved: failed, or refused for what another process wrote) per
// thousand write tasks, the CPU time of workers and server per record and the
// cores they kept busy (the machine's other load shows there), and the check
// that no reported write is lost, no key or static row is there twice and
// gfix finds the databases whole.
//
// workstations_bench [rounds [processes...]]   (default 3 rounds; 1 2 4 8 processes)
#include "SoakSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

using namespace oxr::soak;

namespace {

// CPU seconds the workers (reaped children) and the server process have used.
double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double ProcessCpu(const QString& pidFile) {
    QFile pid(pidFile), stat;
    if (!pid.open(QIODevice::ReadOnly)) return 0;
    stat.setFileName(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.readAll()).trimmed()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    // Fields 14 and 15 (utime, stime) after the command, which ends with ")".
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? (f[11].toDouble() + f[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK))
                         : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    TTestServer server(QStringLiteral(OXR_SOURCE_DIR), dir.filePath("server"), 40000 + getpid() % 9000);
    if (!server.Started()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    std::printf(
        "workstation benchmark: %d round(s) of the worker day per process, test server on 127.0.0.1\n",
        rounds);
    std::printf("%-9s %6s %8s %8s %8s %7s %9s %8s %9s  %s\n", "processes", "tasks", "records", "seconds",
                "rec/s", "x one", "confl/1k", "cpu ms/rec", "cpu cores", "checks");
    double one = 0;
    bool allWhole = true;
    std::vector<int> counts = {1, 2, 4, 8};
    if (argc > 2) {
        counts.clear();
        for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, atoi(argv[i])));
    }
    for (int workers : counts) {
        const QString folder = dir.filePath(QStringLiteral("run%1").arg(workers));
        QDir().mkpath(folder);
        const QString reg = folder + "/OXRKBV.FDB", st = folder + "/STATIC.FDB";
        const TSite site{server.Connection(reg), server.Connection(st)};
        QString error;
        TPlan plan;
        plan.runFile = PrepareSite(reg, st, folder + "/run", &error);
        if (plan.runFile.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        plan.workerPath = QStringLiteral(OXR2_SOAKWORKER_PATH);
        plan.site = site;
        plan.folder = folder;
        plan.workers = workers;
        plan.rounds = rounds;
        plan.deadlineSeconds = 600;
        const QString serverPid = dir.filePath("server/server.pid");
        const double cpuBefore = ChildrenCpu() + ProcessCpu(serverPid);
        const TRun run = RunWorkers(plan);
        const double cpu = ChildrenCpu() + ProcessCpu(serverPid) - cpuBefore;
        const TVerdict v = Verify(site, run.ops);
        QStringList problems = run.problems + v.problems + GfixProblems(site);
        const double rate = run.seconds > 0 ? v.rows / run.seconds : 0;
        if (workers == 1) one = rate;
        std::printf("%-9d %6d %8d %8.2f %8.1f %7.2f %9.1f %8.2f %9.2f  %s\n", workers, v.tasks, v.rows,
                    run.seconds, rate, one > 0 ? rate / one : 0.0,
                    v.tasks > 0 ? 1000.0 * (v.failed + v.refused) / v.tasks : 0.0,
                    v.rows > 0 ? 1000.0 * cpu / v.rows : 0.0, run.seconds > 0 ? cpu / run.seconds : 0.0,
                    problems.isEmpty() ? "no lost write, no duplicate, gfix clean"
                                       : qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
        std::map<QString, std::pair<qint64, int>> perKind;  // total ms, tasks
        for (const TOp& op : run.ops) {
            perKind[op.kind].first += op.ms;
            ++perKind[op.kind].second;
        }
        QStringList means;
        for (const auto& [kind, t] : perKind)
            means << QStringLiteral("%1 %2").arg(kind).arg(t.first / t.second);
        std::printf("    ms per task: %s\n", qPrintable(means.join(QStringLiteral(", "))));
        for (const QString& p : problems.mid(0, 10)) std::printf("    %s\n", qPrintable(p));
        std::fflush(stdout);
        allWhole = allWhole && problems.isEmpty();
    }
    std::printf("targets: 2 processes >= 1.60 x one; 4 and 8 >= 2.00 x one\n");
    return allWhole ? 0 : 1;
}
