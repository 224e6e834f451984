#pragma once
// Small register and static databases for the report tests, and a report
// rendered to PDF and read back as text (pdftotext -layout).
#include "DbFixture.h"
#include "TRvSystem.h"
#include "uGlobFunc.h"

namespace oxr::test {

class ReportTest : public DbTest {
protected:
    ReportTest();
    ~ReportTest() override;

    // Static data: herd "H1" (EDI 11) and "H2" (EDI 12) of keeper "K1" on
    // establishment "E1" (EDI 101, "Green Farm"); herd "H3" (EDI 13) on "E2"
    // (EDI 102, "Hill Farm"); breeds, classes and production types of animal type 1.
    void StaticData();
    // An active animal of keeper K1 on E1; returns its ANIMAL_NO.
    int AddAnimal(const QString& tag, int breed = 1, int localClass = 1, int subHerd = 1);
    int AddRegister(const QString& type, const QString& permit, const QDateTime& date, int herdEdi = 11,
                    const QString& refEstab = QStringLiteral("E2"));
    void AddMovement(int animalNo, int registerNo, const QString& type, int seq = 1,
                     const Variant& death = Variant());

    // Renders rv to a PDF in the test folder; the text of its pages, split at form feeds.
    QStringList Render(TRvSystem& rv, const QString& name = QStringLiteral("report.pdf"));
    // The text of a PDF file, each page an element.
    static QStringList PdfPages(const QString& path);

    // The active animals list of keeper K1 on establishment E1, every filter open.
    static TActiveAnimalsReport ActiveAnimalsOfE1();

    ScopedNow now{QDateTime(QDate(2024, 3, 5), QTime(14, 7))};
};

// Number of times `what` occurs in `text`.
int Occurrences(const QString& text, const QString& what);

}  // namespace oxr::test
