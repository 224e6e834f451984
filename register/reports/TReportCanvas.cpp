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
}

void TReportCanvas::ClearTabs() {
    tabs_.clear();
    nextTab_ = 0;
}

void TReportCanvas::SetTab(double pos, int justify, double width, TBoxLines lines) {
    tabs_.push_back({pos, justify, width, lines});
}

QString TReportCanvas::clipped(const QString& text, double widthPx) {
    if (widthPx <= 0) return {};
    if (metrics_->horizontalAdvance(text) <= widthPx) return text;
    // The longest prefix that fits.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (metrics_->horizontalAdvance(text.left(mid)) <= widthPx)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

void TReportCanvas::drawText(double xPx, const QString& text) {
    painter_.drawText(QPointF(xPx, py(y_)), text);
}

void TReportCanvas::PrintTab(const QString& text) {
    if (nextTab_ >= tabs_.size()) return;  // more cells than tabs: nothing to print in
    const TTabStop& t = tabs_[nextTab_++];
    const double left = px(t.pos), right = px(t.pos + t.width);
    if (t.lines != TBoxLines::None) {
        const double top = py(y_ - LineHeight() * kBoxAscent);
        const double bottom = py(y_ + LineHeight() * (1 - kBoxAscent));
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
    const QString s = clipped(text, right - left - 2 * pad);
    if (s.isEmpty()) return;
    double x = left + pad;
    if (t.justify == pjRight)
        x = right - pad - metrics_->horizontalAdvance(s);
    else if (t.justify != pjLeft)
        x = (left + right - metrics_->horizontalAdvance(s)) / 2;
    drawText(x, s);
}

void TReportCanvas::PrintLeft(const QString& text, double x) {
    drawText(px(x), text);
}

void TReportCanvas::PrintCenter(const QString& text, double x) {
    drawText(px(x) - metrics_->horizontalAdvance(text) / 2, text);
}

void TReportCanvas::NewLine() {
    y_ += LineHeight();
    nextTab_ = 0;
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
}

}  // namespace oxr
