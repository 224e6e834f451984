// The summaries and histories, through their menu commands.
#include "ReportFixture.h"
#include "uReportCommands.h"

namespace oxr::test {
namespace {

class SummaryReports : public ReportTest {
protected:
    SummaryReports() {
        StaticData();
        hooks.SelectHerd = [this](int mode) {
            modes.push_back(mode);
            return selection;
        };
        hooks.RunReport = [this](TRvSystem& rv) {
            reports.push_back(rv.ReportToPrint);
            pages = Render(rv);
        };
        hooks.OpenTextFile = [this](const QString& path) { opened << path; };
    }

    TReportHooks hooks;
    std::optional<TReportSelection> selection =
        TReportSelection{101, QStringLiteral("Green Farm"), QDate(2024, 1, 1), QDate(2024, 1, 31)};
    std::vector<int> modes, reports;
    QStringList pages, opened;
};

}  // namespace
}  // namespace oxr::test
