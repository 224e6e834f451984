#pragma once
// The parts both tag windows are built from: the fixed note beside the range
// fields, the list of unapplied runs and the tag fields.
#include <QList>
#include <QStringList>

#include <span>

#include "TagRanges.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace oxr {

// A read-only note ("memNote") showing `lines` one each, unwrapped as written.
QPlainTextEdit* NewTagNote(QWidget* parent, std::span<const char* const> lines);
// The "From:" / "To:" list of runs ("lvTags").
QTreeWidget* NewTagRunList(QWidget* parent);
// Shows `runs` in a list made by NewTagRunList, nothing selected.
void ShowTagRuns(QTreeWidget* list, const QList<TTagRun>& runs);
// A field taking up to 8 digits or blanks.
QLineEdit* NewTagEdit(QWidget* parent, const char* objectName);

}  // namespace oxr
