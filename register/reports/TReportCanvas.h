#pragma once
// The surface every report draws on: positions in inches from the page's top
// left corner, fonts in points, tab tables with justification and box lines,
// and the text line as the unit of page breaks. It paints on any paint device;
// a paged device (PDF writer, printer) starts its own pages, any other device
// gets them through the newPage function.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPaintDevice;

namespace oxr {

// A report that cannot go on (no painter, no new page, a read that failed).
class TReportError : public std::runtime_error {
public:
    explicit TReportError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

// Justification codes as the report procedures pass them: 1 left, 2 right, any other centred.
enum TPrintJustify : int { pjLeft = 1, pjRight = 2, pjCenter = 3 };

// The box lines a tab draws around each cell printed in it.
enum class TBoxLines { None, All, Bottom, Top };

struct TTabStop {
    double pos = 0;  // inches from the left edge
    int justify = pjLeft;
    double width = 0;  // inches
    TBoxLines lines = TBoxLines::None;
};

class TReportCanvas {
public:
    // newPage starts the next page of a device that is not paged; it returns
    // false when there is none.
    explicit TReportCanvas(QPaintDevice& device, std::function<bool()> newPage = {});
    ~TReportCanvas();
    TReportCanvas(const TReportCanvas&) = delete;
    TReportCanvas& operator=(const TReportCanvas&) = delete;

    double PageWidth() const { return pageWidth_; }    // inches
    double PageHeight() const { return pageHeight_; }  // inches
    int CurrentPage() const { return page_; }

    void SetFont(const QString& name, double size);
    void SetFontSize(double size);
    void SetBold(bool bold);
    double FontSize() const { return font_.pointSizeF(); }

    double XPos() const { return x_; }
    double YPos() const { return y_; }  // the baseline of the current line
    void GotoXY(double x, double y);

    void ClearTabs();
    void SetTab(double pos, int justify, double width, TBoxLines lines = TBoxLines::None);
    // Prints in the next tab of the line and moves on to the one after. A text
    // wider than its cell never runs past it: a short one (a heading, a code)
    // is set smaller until it fits, a long one is shortened with an ellipsis.
    void PrintTab(const QString& text);
    void PrintLeft(const QString& text, double x);
    void PrintCenter(const QString& text, double x);

    double LineHeight() const { return font_.pointSizeF() * 1.2 / 72.0; }
    void NewLine();
    // Whole lines of the current font still fitting below the current line.
    int LinesLeft() const;
    void NewPage();

private:
    double px(double inches) const { return inches * dpiX_; }
    double py(double inches) const { return inches * dpiY_; }
    void applyFont();
    void drawText(double xPx, const QString& text, const QFontMetricsF& metrics);

    QPaintDevice& device_;
    std::function<bool()> newPage_;
    QPainter painter_;
    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
    double dpiX_ = 72, dpiY_ = 72;
    double pageWidth_ = 0, pageHeight_ = 0;
    double x_ = 0, y_ = 0;
    // How far below the page's top the text of this line and of the line
    // above reaches (their descenders), in inches.
    double lineBottom_ = 0, aboveBottom_ = 0;
    int page_ = 1;
    std::vector<TTabStop> tabs_;
    size_t nextTab_ = 0;
};

}  // namespace oxr
