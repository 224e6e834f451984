// The register documents and the active animals list, rendered to PDF and read
// back: lines of three, declarations and totals, and what every page carries.
#include "ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace oxr::test {
namespace {

class RegisterReports : public ReportTest {
protected:
    // Every register test starts with keeper K1, herds H1 to H3, establishments E1 and E2, and the
    // breeds and classes in place.
    RegisterReports() { StaticData(); }

    // The document of report `type` (2 arrival, 3 departure, 4 inventory, 5 termination).
    TRvSystem Register(int type, int registerNo) {
        TRvSystem rv(dm);
        TRegisterDocInput doc;
        doc.registerNo = registerNo;
        doc.permitNo = QStringLiteral("P77");
        doc.movementDate = QDate(2024, 3, 1);
        doc.herdEdi = 11;
        doc.herdId = QStringLiteral("H1");
        doc.keeperKey = QStringLiteral("K1");
        doc.estabCde = QStringLiteral("E1");
        // The two leading characters pad the string so that the report number indexes the register
        // letter directly: 2 gives "A", 3 "D", 4 "I" and 5 "T".
        rv.Request = RegisterDocument(QStringLiteral("??ADIT").mid(type, 1), doc);
        return rv;
    }
    // A register of `n` animals with tags 200000001 upwards.
    int RegisterOf(const QString& type, int n) {
        const int reg = AddRegister(type, QStringLiteral("P77"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        // Each animal gets a single movement (sequence 1) onto register `reg`, of the same type as
        // the register.
        for (int i = 1; i <= n; ++i) AddMovement(AddAnimal(QString::number(200000000 + i)), reg, type);
        return reg;
    }
};

// Three animals fit on a line, so four animals give one full line and one line holding the fourth.
// The heading's date and version come from the fixture's ScopedNow and SetProgramVersion.
TEST_F(RegisterReports, DepartureOfFourAnimalsPrintsALineOfThreeAndOneOfOne) {
    TRvSystem rv = Register(3, RegisterOf(QStringLiteral("D"), 4));
    const QStringList pages = Render(rv);
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains("OXR Register (2.0.0.0) 05/03/2024 14:07"));
    EXPECT_TRUE(p.contains("Vazivuvazaz er Odarozedur Ezodovav"));
    EXPECT_TRUE(p.contains("Departure Register for Bovines"));
    EXPECT_TRUE(p.contains("Enter ALL the ear tag numbers of cattle arriving"));
    EXPECT_TRUE(p.contains("Permit Number: P77"));
    EXPECT_TRUE(p.contains("Departure Date: 01-Mar-2024"));
    EXPECT_TRUE(p.contains("Herd ID: H1"));
    EXPECT_TRUE(p.contains(QRegularExpression(
        "200000001 +B +Cow +Nguni +200000002 +B +Cow +Nguni +200000003 +B +Cow +Nguni *\n")));
    EXPECT_TRUE(p.contains(QRegularExpression("\n *200000004 +B +Cow +Nguni *\n")));
    EXPECT_TRUE(p.contains("I declare that I have removed the cattle as detailed above."));
    EXPECT_TRUE(p.contains("Name:......"));
    EXPECT_TRUE(p.contains("Total Animals: 4"));
    EXPECT_TRUE(p.contains("Page 1"));
}

// The inventory document has no date box and no instructions. The departure case with no animals
// still prints one page and "Total Animals: 0".
TEST_F(RegisterReports, KindsOfRegisterDocument) {
    struct Case {
        int report;
        QString type;
        int animals;
        QString title, dateBox, declaration;
        bool instructions;
    } cases[] = {
        {2, "A", 2, "Arrival Register for Bovines", "Date of Arrival: 01-Mar-2024",
         "I declare that I have received the cattle", true},
        {4, "I", 1, "Inventory Register for Bovines with Official Ear Tags", "",
         "I declare that all information that I have recorded above is true and correct.", false},
        {3, "D", 0, "Departure Register for Bovines", "Departure Date: 01-Mar-2024",
         "I declare that I have removed the cattle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        TRvSystem rv = Register(c.report, RegisterOf(c.type, c.animals));
        const QStringList pages = Render(rv);
        ASSERT_EQ(pages.size(), 1);
        const QString& p = pages[0];
        EXPECT_TRUE(p.contains(c.title));
        EXPECT_TRUE(p.contains("Tag No"));
        // Either date label appears exactly when the case expects a date box.
        EXPECT_EQ(p.contains("Date of Arrival") || p.contains("Departure Date"), !c.dateBox.isEmpty());
        if (!c.dateBox.isEmpty()) {
            EXPECT_TRUE(p.contains(c.dateBox));
        }
        EXPECT_EQ(p.contains("Enter ALL the ear tag numbers"), c.instructions);
        EXPECT_TRUE(p.contains(c.declaration));
        EXPECT_TRUE(p.contains(QStringLiteral("Total Animals: %1").arg(c.animals)));
    }
}

TEST_F(RegisterReports, TerminationReasonsComeFromTableDeath) {
    // Code 2 exists in both DEATH and OTHER; only the DEATH text may reach the report.
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('DEATH', 2, 'Lightning')");
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('OTHER', 2, 'Wrong table')");
    const int reg = AddRegister("T", "T1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    AddMovement(AddAnimal("200000001"), reg, "T", 1, 2);
    // Reason 9 has no CDETAB row, and the report prints NULL in its place.
    AddMovement(AddAnimal("200000002"), reg, "T", 1, 9);  // no such reason
    TRvSystem rv = Register(5, reg);
    const QStringList pages = Render(rv);
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains("Livestock Termination Register for Bovines with Official Ear Tags"));
    EXPECT_TRUE(p.contains("To be completed in case of death or loss"));
    EXPECT_TRUE(p.contains(QRegularExpression("\n *Jan Boer *\n")));
    EXPECT_TRUE(p.contains("Green Farm"));
    EXPECT_TRUE(p.contains("Register Date: 01-Mar-2024"));
    EXPECT_TRUE(p.contains(QRegularExpression("200000001 +Lightning +Bloat +Found dead")));
    // AddMovement fills post mortem "Bloat" and remarks "Found dead" whenever a death reason is
    // given.
    EXPECT_TRUE(p.contains(QRegularExpression("200000002 +NULL +Bloat +Found dead")));
    EXPECT_FALSE(p.contains("Wrong table"));
    EXPECT_TRUE(p.contains("Total Animals: 2"));
}

// Every column heading and every one-letter production type prints whole,
// however narrow its column; a text too long for its cell shows that it was
// shortened.
TEST_F(RegisterReports, HeadingsAndCodesPrintWholeAndLongTextsEndInAnEllipsis) {
    // The production type column shows one letter: "Beef" gives B and "DAIRY" gives D for the
    // second animal.
    Sql("INSERT INTO LIT_PRODTNTYPE (PRODTN_TYPE, ANML_TYPE, PRODTN_TYPE_DESC) VALUES (2, 1, 'DAIRY')", {}, 1);
    struct Case {
        int report;
        const char* type;
    };
    for (const Case& c : {Case{2, "A"}, Case{3, "D"}, Case{4, "I"}}) {
        SCOPED_TRACE(c.report);
        const int reg = RegisterOf(QString::fromLatin1(c.type), 2);
        Sql("UPDATE ANIMAL SET PRODTN_TYPE = 2 WHERE TAG_NO = '200000002'");
        TRvSystem rv = Register(c.report, reg);
        const QStringList pages = Render(rv);
        ASSERT_EQ(pages.size(), 1);
        const QString& p = pages[0];
        EXPECT_TRUE(p.contains(QRegularExpression(
            "Tag No +P +Class +Breed +Tag No +P +Class +Breed +Tag No +P +Class +Breed *\n")))
            << p.toStdString();
        EXPECT_TRUE(p.contains(QRegularExpression("200000001 +B +Cow +Nguni +200000002 +D +Cow +Nguni *\n")))
            << p.toStdString();
        // Emptying both tables makes AddAnimal's count-based numbering start at 1 again, so the
        // next case reuses the same tags and ANIMAL_NOs.
        Sql("DELETE FROM ANIMAL_TRN");
        Sql("DELETE FROM ANIMAL");
    }

    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('DEATH', 2, 'Lightning')");
    const int reg = AddRegister("T", "T1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    AddMovement(AddAnimal("200000001"), reg, "T", 1, 2);
    const QString findings = QStringLiteral(
        "Swollen rumen, froth in the trachea and the oesophagus, no sign of injury or of a snake bite");
    const QString comments = QStringLiteral(
        "Found dead at the water point of the north camp on the morning after the storm, reported to "
        "the state veterinarian the same day");
    // The statement has no WHERE clause, so it updates the single ANIMAL_TRN row left after the
    // loop's deletes.
    Sql("UPDATE ANIMAL_TRN SET POST_MORTUM = :P, REMARKS = :R", {{"P", findings}, {"R", comments}});
    TRvSystem rv = Register(5, reg);
    const QStringList pages = Render(rv);
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains(
        QRegularExpression("Tag No +Reason +Post Mortem findings +Signature of Vet +Comments *\n")))
        << p.toStdString();
    const QRegularExpressionMatch row =
        QRegularExpression("200000001 +Lightning +(Swollen rumen[^\n]*?) +(Found dead[^\n]*?) *\n").match(p);
    ASSERT_TRUE(row.hasMatch()) << p.toStdString();
    for (const QString& shown : {row.captured(1), row.captured(2)}) {
        SCOPED_TRACE(shown.toStdString());
        // A shortened cell ends in the ellipsis character U+2026. A length above 20 shows the text
        // was cut to fit, not blanked.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_GT(shown.size(), 20);
    }
}

// What every page of a long report must carry, and that no row is lost or
// doubled at a break.
void ExpectPaged(const QStringList& pages, const QString& title, const QStringList& rows,
                 const QString& total) {
    // Page i carries "Page i+1". The total appears on the last page only.
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains("OXR Register (2.0.0.0)"));
        EXPECT_TRUE(pages[i].contains(title));
        EXPECT_TRUE(pages[i].contains("Tag No"));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)));
        EXPECT_EQ(pages[i].contains(total), i == pages.size() - 1);
    }
    // Each row text must occur exactly once across all pages, so a row dropped or repeated at a
    // page break fails.
    const QString all = pages.join('\f');
    for (const QString& r : rows) EXPECT_EQ(Occurrences(all, r), 1) << r.toStdString();
}

TEST_F(RegisterReports, LongRegisterRepeatsHeadingsOnEveryPage) {
    // Two hundred departures run past one page, so the headings must repeat.
    TRvSystem rv = Register(3, RegisterOf(QStringLiteral("D"), 200));
    QStringList tags;
    for (int i = 1; i <= 200; ++i) tags << QString::number(200000000 + i);
    ExpectPaged(Render(rv), "Departure Register for Bovines", tags, "Total Animals: 200");
}

TEST_F(RegisterReports, ActiveAnimalsOverSeveralPages) {
    QStringList tags;
    for (int i = 1; i <= 130; ++i) {
        tags << QString::number(200000000 + i);
        AddAnimal(tags.last());
    }
    // A breed the static database lacks, an overlong and a non-ASCII text.
    const int odd = AddAnimal("300000001", 99);
    Sql("UPDATE ANIMAL SET SRC_REF = 'Ünïcødé ref', VID = :V WHERE ANIMAL_NO = :N",
        {{"V", QString(30, QLatin1Char('X'))}, {"N", odd}});
    TRvSystem rv(dm);
    TActiveAnimalsReport list = ActiveAnimalsOfE1();
    list.estabText = QStringLiteral("Green Farm");
    list.classText = QStringLiteral("All Classes");
    list.campText = QStringLiteral("All Camps");
    rv.Request = list;
    const QStringList pages = Render(rv);
    ExpectPaged(pages, "ACTIVE ANIMALS", tags, "Total");
    const QString all = pages.join('\f');
    EXPECT_TRUE(all.contains("Selection: Green Farm, All Classes, All Camps"));
    EXPECT_TRUE(all.contains(QRegularExpression("200000001 +V1 +Nguni +Cows +Camp North +R1")));
    EXPECT_TRUE(all.contains(QRegularExpression("300000001 +X+… *NULL +Cows +Camp North +Ünïcødé ref")));
    EXPECT_FALSE(all.contains(QString(30, QLatin1Char('X')))) << "an overlong VID is shortened to its column";
    // 130 ordinary animals plus the odd one give 131.
    EXPECT_TRUE(pages.last().contains(QRegularExpression("Total +131")));
}

// The VIDs and latest readings come from the listed animals' rows alone: an
// animal gone between them, with its own VID and a later reading, lends
// neither.
TEST_F(RegisterReports, LastSeenColumnWhenNotObserved) {
    const int seen = AddAnimal("200000001");
    const int gone = AddAnimal("200000003");
    const int unseen = AddAnimal("200000002");
    // The inactive animal's ANIMAL_NO lies between the two listed ones, so a lookup that strayed
    // to a neighbouring row would pick up its VID or its 2024 reading.
    ASSERT_TRUE(seen < gone && gone < unseen);
    Sql("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I', VID = 'GONE' WHERE ANIMAL_NO = :N", {{"N", gone}});
    Sql("UPDATE ANIMAL SET VID = 'V-UNSEEN' WHERE ANIMAL_NO = :N", {{"N", unseen}});
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2023-05-07 10:00:00')", {{"N", seen}});
    // The seen animal has two readings, and the later one, 2023-05-07, must print as 2023/5/7.
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2022-01-01 10:00:00')", {{"N", seen}});
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2024-08-09 10:00:00')", {{"N", gone}});
    TRvSystem rv(dm);
    TActiveAnimalsReport list = ActiveAnimalsOfE1();
    list.filter.action = obsNotObserved;  // on a day when neither was read
    list.filter.eventDate = QDate(2024, 3, 5);
    rv.Request = list;
    const QStringList pages = Render(rv);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Last Seen"));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("200000001 .* 2023/5/7")));
    // An animal with no reading at all shows "Unknown".
    EXPECT_TRUE(pages[0].contains(QRegularExpression("200000002 +V-UNSEEN .* Unknown")));
    EXPECT_FALSE(pages[0].contains("200000003"));
    EXPECT_FALSE(pages[0].contains("GONE"));
    EXPECT_FALSE(pages[0].contains("2024/8/9"));
}

// Every report reads its rows itself from its request: what the data
// module's shared queries hold plays no part and is left as it was.
TEST_F(RegisterReports, EveryReportReadsItsOwnRowsAndLeavesTheSharedQueriesAlone) {
    const int reg = RegisterOf(QStringLiteral("D"), 4);
    const QStringList unrelated{"SELECT 1 AS ONE FROM RDB$DATABASE"};
    // Each shared query is left open on a one-row result, and after every report it must still
    // hold that SQL and that row.
    for (TSQLQuery* q : {&dm.QueryN(1), &dm.QueryN(5), &dm.QueryReport}) {
        q->Close();
        q->SQL = unrelated;
        q->Open();
    }
    TRegisterDocInput doc;
    doc.registerNo = reg;
    doc.herdEdi = 11;
    const TReportSelection march{101, QStringLiteral("Green Farm"), QDate(2024, 3, 1), QDate(2024, 3, 1)};
    struct Case {
        TReportRequest request;
        int report, rows;
    };
    // Each case pairs a request with the report number it must map to and the data rows Prepare
    // must read.
    const Case cases[] = {
        {ActiveAnimalsOfE1(), 1, 4},
        {TDepartureRegisterReport{doc}, 3, 4},
        {TTerminationRegisterReport{doc}, 5, 4},
        {TAnimalSummaryReport{march}, 6, 2},  // one sub-herd and class, then one class
        {TRegisterSummaryReport{march}, 7, 1},
        {TMovementHistoryReport{QStringLiteral("200000001")}, 8, 1},
    };
    for (const Case& c : cases) {
        TRvSystem rv(dm);
        rv.Request = c.request;
        EXPECT_EQ(rv.ReportToPrint(), c.report);
        ASSERT_TRUE(rv.Prepare()) << c.report << ": " << rv.Error().toStdString();
        EXPECT_EQ(rv.RowCount(), c.rows) << c.report;
    }
    for (TSQLQuery* q : {&dm.QueryN(1), &dm.QueryN(5), &dm.QueryReport}) {
        EXPECT_EQ(q->SQL, unrelated);
        EXPECT_EQ(q->RecordCount(), 1);
    }
}

TEST_F(RegisterReports, AFailedPdfLeavesTheOldFileAndSaysWhy) {
    TRvSystem rv = Register(3, RegisterOf(QStringLiteral("D"), 1));
    // A folder in the file's place, a folder that does not exist.
    QDir(tmp.path()).mkdir("taken.pdf");
    // A directory stands at the target path, so writing fails and the error names the file.
    EXPECT_FALSE(rv.SaveAsPdf(tmp.file("taken.pdf")));
    EXPECT_TRUE(rv.Error().contains("taken.pdf")) << rv.Error().toStdString();
    EXPECT_FALSE(rv.SaveAsPdf(tmp.file("no/such/folder/x.pdf")));
    EXPECT_TRUE(rv.Error().contains("x.pdf"));

    // A report that cannot be read leaves the good file alone.
    tmp.write("old.pdf", "old");
    TRvSystem broken = Register(3, RegisterOf(QStringLiteral("D"), 1));
    // Dropping a column the report reads makes Prepare fail, so SaveAsPdf returns false before
    // touching old.pdf.
    Sql("ALTER TABLE ANIMAL DROP ANML_BREED");  // a column it prints is gone
    EXPECT_FALSE(broken.SaveAsPdf(tmp.file("old.pdf")));
    EXPECT_EQ(tmp.read("old.pdf"), "old");

    TRvSystem none(dm);  // no report asked for
    // An empty request maps to report 0, and no file may be created.
    EXPECT_FALSE(none.SaveAsPdf(tmp.file("nine.pdf")));
    EXPECT_FALSE(QFile::exists(tmp.file("nine.pdf")));
}

}  // namespace
}  // namespace oxr::test
