/*
 * Base fixture for the report tests. It fixes the program version printed in report headings and
 * inserts static and per-test rows through Sql. New ANIMAL and REGISTER numbers are the table's
 * current row count plus one, so deleting rows makes numbering restart. Render saves a report
 * through TRvSystem::SaveAsPdf into the test folder and reads it back with pdftotext -layout, one
 * string per page.
 */
#include "ReportFixture.h"

#include "uVersion.h"

#include <QFile>
#include <QProcess>

namespace oxr::test {

ReportTest::ReportTest() {
    SetProgramVersion({"Herdvane", "OXR2", "OXR Register", "2.0.0.0", "(c)"});
}

ReportTest::~ReportTest() {
    // Clearing the version keeps it from leaking into tests that do not use this fixture.
    SetProgramVersion({});
}

void ReportTest::StaticData() {
    // The keeper's name is stored with surrounding spaces.
    Sql("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME) VALUES ('K1', 1, ' Jan Boer  ')", {}, 1);
    Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E1', 101, 'Green Farm')", {}, 1);
    Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E2', 102, 'Hill Farm')", {}, 1);
    Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H1', 11, 'K1', "
        "'E1', 'SB1')",
        {}, 1);
    Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H2', 12, 'K1', "
        "'E1', 'SB1')",
        {}, 1);
    Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H3', 13, 'K1', "
        "'E2', 'SB2')",
        {}, 1);
    Sql("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (1, 1, 'Nguni')", {}, 1);
    Sql("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (2, 1, 'Brahman')", {}, 1);
    Sql("INSERT INTO LIT_CLASS (ANML_CLASS, ANML_TYPE, CLASS_DESC) VALUES (1, 1, 'Cow')", {}, 1);
    Sql("INSERT INTO LIT_PRODTNTYPE (PRODTN_TYPE, ANML_TYPE, PRODTN_TYPE_DESC) VALUES (1, 1, 'Beef')", {}, 1);
    Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)");
    Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', 'Camp North')");
    Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (2, 'E1', 'Camp South')");
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, RPT_GRP, ANML_CLASS) VALUES (1, 1, 'Cows', "
        "'Adult', 1)");
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, RPT_GRP, ANML_CLASS) VALUES (2, 1, "
        "'Bulls', 'Adult', 1)");
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, RPT_GRP, ANML_CLASS) VALUES (3, 1, "
        "'Calves', 'Young', 1)");
}

int ReportTest::AddAnimal(const QString& tag, int breed, int localClass, int subHerd) {
    // The new ANIMAL_NO is the row count plus one: after three animals the next is 4, and its VID
    // and SRC_REF become "V4" and "R4".
    const int no = Count(QStringLiteral("ANIMAL")) + 1;
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ANIMAL_STAT, ANIMAL_ACTIVE, ANIMAL_TYPE, ANIMAL_CLASS, "
        "ANML_BREED, PRODTN_TYPE, SUB_HERD_NO, LSKEEP_KEY, LSKEEP_EDI, ESTAB_CDE, ESTAB_EDI, SRC_REF) "
        "VALUES (:NO, :TAG, :VID, 'A', 'A', 1, :CLS, :BREED, 1, :SUB, 'K1', 1, 'E1', 101, :REF)",
        {{"NO", no},
         {"TAG", tag},
         {"VID", QStringLiteral("V%1").arg(no)},
         {"CLS", localClass},
         {"BREED", breed},
         {"SUB", subHerd},
         {"REF", QStringLiteral("R%1").arg(no)}});
    return no;
}

int ReportTest::AddRegister(const QString& type, const QString& permit, const QDateTime& date, int herdEdi,
                            const QString& refEstab) {
    const int no = Count(QStringLiteral("REGISTER")) + 1;
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, HERD_EDI, PERMIT_NO, DEP_DATE, "
        "REF_ESTAB_CDE) VALUES (:NO, :TYPE, 'O', :HERD, :EDI, :PERMIT, :DAT, :REF)",
        {{"NO", no},
         {"TYPE", type},
         {"HERD", QStringLiteral("H%1").arg(herdEdi - 10)},
         {"EDI", herdEdi},
         {"PERMIT", permit},
         {"DAT", date},
         {"REF", refEstab}});
    return no;
}

void ReportTest::AddMovement(int animalNo, int registerNo, const QString& type, int seq,
                             const Variant& death) {
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, DEATH, "
        "POST_MORTUM, "
        "REMARKS) VALUES (:A, :S, 1, :T, :R, :D, :PM, :RM)",
        {{"A", animalNo},
         {"S", seq},
         {"T", type},
         {"R", registerNo},
         {"D", death},
         {"PM", death.isNull() ? Variant() : Variant("Bloat")},
         {"RM", death.isNull() ? Variant() : Variant("Found dead")}});
}

QStringList ReportTest::PdfPages(const QString& path) {
    QProcess p;
    // "-" sends the text to standard output. -layout keeps columns apart with spaces, which the
    // tests' regular expressions rely on.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // On a timeout (30 s) or an error exit, a non-fatal failure is recorded and an empty list
    // returned, so callers' page-count assertions fail.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The text ends in a form feed after the last page, which leaves an empty last element;
    // dropping it gives one element per page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QStringList ReportTest::Render(TRvSystem& rv, const QString& name) {
    const QString path = tmp.file(name);
    // A failed save is recorded with its reason and yields no pages.
    if (!rv.SaveAsPdf(path)) {
        ADD_FAILURE() << "report failed: " << rv.Error().toStdString();
        return {};
    }
    return PdfPages(path);
}

TActiveAnimalsReport ReportTest::ActiveAnimalsOfE1() {
    TActiveAnimalsReport r;
    // Keeper EDI 1 and establishment EDI 101 are those of K1 and E1 in StaticData and AddAnimal.
    r.filter.lsKeepEdi = 1;
    r.filter.estabEdi = 101;
    return r;
}

int Occurrences(const QString& text, const QString& what) {
    return static_cast<int>(text.count(what));
}

}  // namespace oxr::test
