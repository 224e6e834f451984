#pragma once
// The parts both tag windows are built from: the bold header over the window
// and the fixed note beside the range fields.
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace oxr {

// A bold label a little larger than the window's text ("lblHeader").
QLabel* NewTagHeader(QWidget* parent);
// A read-only note ("memNote") showing `lines` one each, unwrapped as written.
QPlainTextEdit* NewTagNote(QWidget* parent, const QStringList& lines);

}  // namespace oxr
