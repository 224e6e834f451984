#include "TReportCanvas.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPen>

#include <cmath>

namespace oxr {

namespace {
// Text keeps this far from a cell's box lines: little, since the register
// documents' columns are cut to the width of their texts (a nine-digit tag
// at 9 points in 0.65 inches, one letter in 0.1 inches).
constexpr double kCellPad = 0.005;
// A cell's box reaches this share of the line height above the baseline; the
// rest lies below it.
constexpr double kBoxAscent = 0.8;
// A text too wide for its cell is set down to this share of the font's size;
// one that would need less is shortened instead, so body text stays
// readable. A code of up to kCodeLength characters is always set to fit: a
// part of it means nothing.
constexpr double kMinShrink = 0.6;
constexpr qsizetype kCodeLength = 3;
// A text set smaller keeps this much more room on each side (inches): it
// fills its cell, and would otherwise touch the next cell's text.
constexpr double kShrunkPad = 0.008;
// A line above a cell keeps this far below the descenders of the line above (inches).
constexpr double kLineGap = 0.01;
}  // namespace

TReportCanvas::TReportCanvas(QPaintDevice& device, std::function<bool()> newPage)
    : device_(device), newPage_(std::move(newPage)) {
    if (!painter_.begin(&device_))
        throw TReportError(QStringLiteral("The report cannot be drawn on this device."));
    dpiX_ = device_.logicalDpiX();
    dpiY_ = device_.logicalDpiY();
    pageWidth_ = device_.width() / dpiX_;
    pageHeight_ = device_.height() / dpiY_;
    // On a paged device with margins the painter's origin is the margin's
    // corner; the report measures from the paper's corner.
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(&device_)) {
        const QRectF paper = paged->pageLayout().fullRectPixels(static_cast<int>(dpiX_));
        const QRectF paint = paged->pageLayout().paintRectPixels(static_cast<int>(dpiX_));
        painter_.translate(paper.left() - paint.left(), paper.top() - paint.top());
        pageWidth_ = paper.width() / dpiX_;
        pageHeight_ = paper.height() / dpiY_;
    }
    painter_.setPen(QPen(Qt::black, std::max(1.0, dpiX_ / 150.0)));
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSizeF(10);
    applyFont();
}

TReportCanvas::~TReportCanvas() {
    if (painter_.isActive()) painter_.end();
}

void TReportCanvas::applyFont() {
    painter_.setFont(font_);
    metrics_ = std::make_unique<QFontMetricsF>(font_, &device_);
}

void TReportCanvas::SetFont(const QString& name, double size) {
    font_.setFamily(name);
    font_.setPointSizeF(size);
    applyFont();
}

void TReportCanvas::SetFontSize(double size) {
    if (font_.pointSizeF() == size) return;
    font_.setPointSizeF(size);
    applyFont();
}

void TReportCanvas::SetBold(bool bold) {
    if (font_.bold() == bold) return;
    font_.setBold(bold);
    applyFont();
}

void TReportCanvas::GotoXY(double x, double y) {
    x_ = x;
    y_ = y;
    nextTab_ = 0;
    aboveBottom_ = lineBottom_ = 0;
}

void TReportCanvas::ClearTabs() {
    tabs_.clear();
    nextTab_ = 0;
}

void TReportCanvas::SetTab(double pos, int justify, double width, TBoxLines lines) {
    tabs_.push_back({pos, justify, width, lines});
}

void TReportCanvas::drawText(double xPx, const QString& text, const QFontMetricsF& metrics) {
    painter_.drawText(QPointF(xPx, py(y_)), text);
    lineBottom_ = std::max(lineBottom_, y_ + metrics.descent() / dpiY_);
}

void TReportCanvas::PrintTab(const QString& text) {
    if (nextTab_ >= tabs_.size()) return;  // more cells than tabs: nothing to print in
    const TTabStop& t = tabs_[nextTab_++];
    const double left = px(t.pos), right = px(t.pos + t.width);
    if (t.lines != TBoxLines::None) {
        double top = py(y_ - LineHeight() * kBoxAscent);
        const double bottom = py(y_ + LineHeight() * (1 - kBoxAscent));
        // A line above the cell never runs through the text of the line above,
        // whatever font that line was printed in.
        if (t.lines != TBoxLines::Bottom) top = std::min(bottom, std::max(top, py(aboveBottom_ + kLineGap)));
        if (t.lines == TBoxLines::All || t.lines == TBoxLines::Top)
            painter_.drawLine(QPointF(left, top), QPointF(right, top));
        if (t.lines == TBoxLines::All || t.lines == TBoxLines::Bottom)
            painter_.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        if (t.lines == TBoxLines::All) {
            painter_.drawLine(QPointF(left, top), QPointF(left, bottom));
            painter_.drawLine(QPointF(right, top), QPointF(right, bottom));
        }
    }
    if (text.isEmpty()) return;
    const double pad = px(kCellPad);
    const double room = right - left - 2 * pad;
    if (room <= 0) return;
    QString s = text;
    QFont font = font_;
    std::unique_ptr<QFontMetricsF> smaller;
    const QFontMetricsF* metrics = metrics_.get();
    const double width = metrics_->horizontalAdvance(text);
    if (width > room) {
        const double shrunkRoom = std::max(room / 2, room - 2 * px(kShrunkPad));
        double scale = shrunkRoom / width;
        if (scale >= kMinShrink || text.size() <= kCodeLength) {
            // Widths do not shrink quite in proportion (hinting, rounding):
            // a few steps down until it fits.
            for (int step = 0; step < 8; ++step) {
                font.setPointSizeF(font_.pointSizeF() * scale);
                smaller = std::make_unique<QFontMetricsF>(font, &device_);
                if (smaller->horizontalAdvance(text) <= shrunkRoom) break;
                scale *= 0.97;
            }
            metrics = smaller.get();
            painter_.setFont(font);
        } else {
            s = metrics_->elidedText(text, Qt::ElideRight, room);
            if (s.isEmpty()) return;
        }
    }
    const double inset = pad + (smaller ? px(kShrunkPad) : 0);
    double x = left + inset;
    if (t.justify == pjRight)
        x = right - inset - metrics->horizontalAdvance(s);
    else if (t.justify != pjLeft)
        x = (left + right - metrics->horizontalAdvance(s)) / 2;
    drawText(x, s, *metrics);
    if (smaller) painter_.setFont(font_);
}

void TReportCanvas::PrintLeft(const QString& text, double x) {
    drawText(px(x), text, *metrics_);
}

void TReportCanvas::PrintCenter(const QString& text, double x) {
    drawText(px(x) - metrics_->horizontalAdvance(text) / 2, text, *metrics_);
}

void TReportCanvas::NewLine() {
    y_ += LineHeight();
    nextTab_ = 0;
    aboveBottom_ = lineBottom_;
    lineBottom_ = 0;
}

int TReportCanvas::LinesLeft() const {
    const double left = (pageHeight_ - y_) / LineHeight() - 1;
    return left <= 0 ? 0 : static_cast<int>(std::floor(left + 1e-9));
}

void TReportCanvas::NewPage() {
    bool ok = false;
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(&device_))
        ok = paged->newPage();
    else if (newPage_)
        ok = newPage_();
    if (!ok) throw TReportError(QStringLiteral("The report cannot start page %1.").arg(page_ + 1));
    ++page_;
    x_ = 0;
    y_ = 0;
    nextTab_ = 0;
    aboveBottom_ = lineBottom_ = 0;
}

}  // namespace oxr
