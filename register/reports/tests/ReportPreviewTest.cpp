// The preview window offscreen: it shows every page of the report.
#include "ReportFixture.h"
#include "fReportPreview.h"

#include <QPrintPreviewWidget>

namespace oxr::test {
namespace {

class ReportPreview : public ReportTest {};

TEST_F(ReportPreview, ShowsEveryPage) {
    StaticData();
    // 130 animals take the list past one page.
    for (int i = 1; i <= 130; ++i) AddAnimal(QString::number(200000000 + i));
    TRvSystem rv(dm);
    rv.Request = ActiveAnimalsOfE1();
    ASSERT_TRUE(rv.Prepare());
    // The page count of the same report written as a PDF is the reference for the preview.
    const int pages = static_cast<int>(Render(rv).size());
    ASSERT_GE(pages, 2);

    TfrmReportPreview preview(rv);
    preview.show();
    auto* widget = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    // updatePreview forces a paint, so the page count and Failure() reflect a completed drawing.
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), pages);
    EXPECT_TRUE(preview.Failure().isEmpty());
    EXPECT_EQ(preview.windowTitle(), "ACTIVE ANIMALS");
}

}  // namespace
}  // namespace oxr::test
