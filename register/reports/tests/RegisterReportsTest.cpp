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
    RegisterReports() { StaticData(); }

    TRvSystem Register(int type, int registerNo) {
        FillRegister(registerNo);
        TRvSystem rv(dm);
        rv.ReportToPrint = type;
        rv.RegisterDoc.registerNo = registerNo;
        rv.RegisterDoc.permitNo = QStringLiteral("P77");
        rv.RegisterDoc.movementDate = QDate(2024, 3, 1);
        rv.RegisterDoc.herdEdi = 11;
        rv.RegisterDoc.herdId = QStringLiteral("H1");
        rv.RegisterDoc.keeperKey = QStringLiteral("K1");
        rv.RegisterDoc.estabCde = QStringLiteral("E1");
        return rv;
    }
    // A register of `n` animals with tags 200000001 upwards.
    int RegisterOf(const QString& type, int n) {
        const int reg = AddRegister(type, QStringLiteral("P77"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        for (int i = 1; i <= n; ++i) AddMovement(AddAnimal(QString::number(200000000 + i)), reg, type);
        return reg;
    }
};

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
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('DEATH', 2, 'Lightning')");
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('OTHER', 2, 'Wrong table')");
    const int reg = AddRegister("T", "T1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    AddMovement(AddAnimal("200000001"), reg, "T", 1, 2);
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
    EXPECT_TRUE(p.contains(QRegularExpression("200000002 +Bloat +Found dead")));
    EXPECT_FALSE(p.contains("Wrong table"));
    EXPECT_TRUE(p.contains("Total Animals: 2"));
}

// What every page of a long report must carry, and that no row is lost or
// doubled at a break.
void ExpectPaged(const QStringList& pages, const QString& title, const QStringList& rows,
                 const QString& total) {
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains("OXR Register (2.0.0.0)"));
        EXPECT_TRUE(pages[i].contains(title));
        EXPECT_TRUE(pages[i].contains("Tag No"));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)));
        EXPECT_EQ(pages[i].contains(total), i == pages.size() - 1);
    }
    const QString all = pages.join('\f');
    for (const QString& r : rows) EXPECT_EQ(Occurrences(all, r), 1) << r.toStdString();
}

TEST_F(RegisterReports, LongRegisterRepeatsHeadingsOnEveryPage) {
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
    FillActiveAnimals();
    TRvSystem rv(dm);
    rv.ReportToPrint = 1;
    rv.ActiveAnimals = {QStringLiteral("Green Farm"), QStringLiteral("All Classes"),
                        QStringLiteral("All Camps"), false};
    const QStringList pages = Render(rv);
    ExpectPaged(pages, "ACTIVE ANIMALS", tags, "Total");
    const QString all = pages.join('\f');
    EXPECT_TRUE(all.contains("Selection: Green Farm, All Classes, All Camps"));
    EXPECT_TRUE(all.contains(QRegularExpression("200000001 +V1 +Nguni +Cows +Camp North +R1")));
    EXPECT_TRUE(all.contains(QRegularExpression("300000001 +X+ *NULL +Cows +Camp North +Ünïcødé ref")));
    EXPECT_FALSE(all.contains(QString(30, QLatin1Char('X')))) << "an overlong VID is clipped to its column";
    EXPECT_TRUE(pages.last().contains(QRegularExpression("Total +131")));
}

// The VIDs and latest readings come from the listed animals' rows alone: an
// animal gone between them, with its own VID and a later reading, lends
// neither.
TEST_F(RegisterReports, LastSeenColumnWhenNotObserved) {
    const int seen = AddAnimal("200000001");
    const int gone = AddAnimal("200000003");
    const int unseen = AddAnimal("200000002");
    ASSERT_TRUE(seen < gone && gone < unseen);
    Sql("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I', VID = 'GONE' WHERE ANIMAL_NO = :N", {{"N", gone}});
    Sql("UPDATE ANIMAL SET VID = 'V-UNSEEN' WHERE ANIMAL_NO = :N", {{"N", unseen}});
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2023-05-07 10:00:00')", {{"N", seen}});
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2022-01-01 10:00:00')", {{"N", seen}});
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (:N, '2024-08-09 10:00:00')", {{"N", gone}});
    FillActiveAnimals();
    TRvSystem rv(dm);
    rv.ReportToPrint = 1;
    rv.ActiveAnimals.notObserved = true;
    const QStringList pages = Render(rv);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Last Seen"));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("200000001 .* 2023/5/7")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("200000002 +V-UNSEEN .* Unknown")));
    EXPECT_FALSE(pages[0].contains("200000003"));
    EXPECT_FALSE(pages[0].contains("GONE"));
    EXPECT_FALSE(pages[0].contains("2024/8/9"));
}

TEST_F(RegisterReports, AFailedPdfLeavesTheOldFileAndSaysWhy) {
    TRvSystem rv = Register(3, RegisterOf(QStringLiteral("D"), 1));
    // A folder in the file's place, a folder that does not exist.
    QDir(tmp.path()).mkdir("taken.pdf");
    EXPECT_FALSE(rv.SaveAsPdf(tmp.file("taken.pdf")));
    EXPECT_TRUE(rv.Error().contains("taken.pdf")) << rv.Error().toStdString();
    EXPECT_FALSE(rv.SaveAsPdf(tmp.file("no/such/folder/x.pdf")));
    EXPECT_TRUE(rv.Error().contains("x.pdf"));

    // A report that cannot be read leaves the good file alone.
    tmp.write("old.pdf", "old");
    TRvSystem broken(dm);
    broken.ReportToPrint = 3;
    dm.QueryReport.Close();
    dm.QueryReport.SQL = QStringList{"SELECT TAG_NO FROM ANIMAL"};  // lacks the columns it prints
    dm.QueryReport.Open();
    EXPECT_FALSE(broken.SaveAsPdf(tmp.file("old.pdf")));
    EXPECT_EQ(tmp.read("old.pdf"), "old");

    TRvSystem none(dm);
    none.ReportToPrint = 9;
    EXPECT_FALSE(none.SaveAsPdf(tmp.file("nine.pdf")));
    EXPECT_FALSE(QFile::exists(tmp.file("nine.pdf")));
}

}  // namespace
}  // namespace oxr::test
