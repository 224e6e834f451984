// The preview window offscreen: it shows every page of the report.
#include "ReportFixture.h"
#include "fReportPreview.h"

#include <QFile>
#include <QPrintPreviewWidget>

namespace oxr::test {
namespace {

class ReportPreview : public ReportTest {};

TEST_F(ReportPreview, ShowsEveryPage) {
    StaticData();
    for (int i = 1; i <= 130; ++i) AddAnimal(QString::number(200000000 + i));
    TRvSystem rv(dm);
    rv.Request = ActiveAnimalsOfE1();
    ASSERT_TRUE(rv.Prepare());
    const int pages = static_cast<int>(Render(rv).size());
    ASSERT_GE(pages, 2);

    TfrmReportPreview preview(rv);
    preview.show();
    auto* widget = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), pages);
    EXPECT_TRUE(preview.Failure().isEmpty());
    EXPECT_EQ(preview.windowTitle(), "ACTIVE ANIMALS");
}

// Save as PDF offers the report's title as the name and adds the extension
// to a name typed without it.
TEST_F(ReportPreview, SaveAsPdfOffersTheTitleAndAddsTheExtension) {
    StaticData();
    AddAnimal(QStringLiteral("200000001"));
    TRvSystem rv(dm);
    rv.Request = ActiveAnimalsOfE1();
    ASSERT_TRUE(rv.Prepare());
    TfrmReportPreview preview(rv);
    dialogs.inputs = {tmp.file("animals"), tmp.file("second.PDF")};
    preview.SaveAsPdf();
    preview.SaveAsPdf();
    ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.shown[0].text, "Save as PDF|ACTIVE ANIMALS.pdf");
    EXPECT_TRUE(QFile::exists(tmp.file("animals.pdf")));
    EXPECT_FALSE(QFile::exists(tmp.file("animals")));
    EXPECT_TRUE(QFile::exists(tmp.file("second.PDF")));
    EXPECT_FALSE(QFile::exists(tmp.file("second.PDF.pdf")));
}

}  // namespace
}  // namespace oxr::test
