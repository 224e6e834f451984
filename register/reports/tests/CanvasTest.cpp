// The canvas on a device that is not paged: pages come from the caller, lines
// run out at the foot, and a cell never prints beyond its tab.
#include "TReportCanvas.h"

#include <QImage>
#include <gtest/gtest.h>

namespace oxr {
namespace {

QImage Page() {
    QImage img(850, 1100, QImage::Format_RGB32);  // 8.5 x 11 inches at 100 dpi
    img.setDotsPerMeterX(3937);
    img.setDotsPerMeterY(3937);
    img.fill(Qt::white);
    return img;
}

// Columns of `img` between x0 and x1 holding any dark pixel.
bool Ink(const QImage& img, int x0, int x1) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (qGray(img.pixel(x, y)) < 128) return true;
    return false;
}

TEST(ReportCanvas, PagesLinesAndClippedCells) {
    QImage img = Page();
    int pagesAsked = 0;
    {
        TReportCanvas c(img, [&] {
            ++pagesAsked;
            return true;
        });
        EXPECT_NEAR(c.PageWidth(), 8.5, 0.01);
        EXPECT_NEAR(c.PageHeight(), 11.0, 0.01);
        c.SetFont(QStringLiteral("Arial"), 12);  // 0.2 inch lines
        c.GotoXY(0, 10.0);
        EXPECT_EQ(c.LinesLeft(), 4);
        c.NewLine();
        EXPECT_EQ(c.LinesLeft(), 3);

        c.GotoXY(0, 1.0);
        c.ClearTabs();
        c.SetTab(1.0, pjLeft, 1.0, TBoxLines::None);
        c.PrintTab(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
        c.NewPage();
        EXPECT_EQ(c.CurrentPage(), 2);
    }
    EXPECT_EQ(pagesAsked, 1);
    EXPECT_TRUE(Ink(img, 100, 200));
    EXPECT_FALSE(Ink(img, 201, 850)) << "the cell's text ran past its tab";
}

// The line closing a table sits below the descenders of its last row, though
// the row was printed smaller than the closing line's font.
TEST(ReportCanvas, LineAboveACellClearsTheDescendersOfTheRowAbove) {
    QImage img = Page();
    {
        TReportCanvas c(img, [] { return true; });
        c.GotoXY(0, 2.0);
        c.ClearTabs();
        c.SetTab(1.0, pjLeft, 3.0, TBoxLines::None);
        c.SetFont(QStringLiteral("Arial"), 9);
        c.PrintTab(QStringLiteral("gjpqy"));
        c.NewLine();
        c.SetFontSize(10);
        c.ClearTabs();
        c.SetTab(1.0, pjLeft, 3.0, TBoxLines::Top);
        c.PrintTab({});
    }
    // The line: the rows dark across the right of the cell, where no text is.
    int lineTop = -1, lineBottom = -1;
    for (int y = 150; y < 300; ++y) {
        if (qGray(img.pixel(350, y)) >= 128) continue;
        if (lineTop < 0) lineTop = y;
        lineBottom = y;
    }
    ASSERT_GT(lineTop, 0);
    int lowestInk = -1;
    for (int y = 150; y < 300; ++y) {
        if (y >= lineTop && y <= lineBottom) continue;
        for (int x = 100; x < 160; ++x)
            if (qGray(img.pixel(x, y)) < 128) lowestInk = y;
    }
    ASSERT_GT(lowestInk, 0);
    EXPECT_LT(lowestInk, lineTop) << "the line runs through the descenders";
}

TEST(ReportCanvas, NoNextPageIsAnError) {
    QImage img = Page();
    TReportCanvas c(img);
    EXPECT_THROW(c.NewPage(), TReportError);
}

}  // namespace
}  // namespace oxr
