// Observations from the reader and spreadsheet lines brought into the
// register of the demo herds: layouts, refusals and their error file.
#include "MaintenanceFixture.h"
#include "uGlobFunc.h"
#include "uImportRegistrations.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Herd H0001: keeper K100001 on E1001 (2001) with brand ARV1; E1002 is 2002.
class ImportRegistrationsTest : public test::MaintenanceTest {
protected:
    ImportRegistrationsTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 0))) {
        Link("K100001", 100001);
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1001', "
            "'Camp one', 'Camp1')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (1, 1, 'Cow', "
            "'Cow')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (2, 1, 'Calf', "
            "'Calf')");
        animal(1, "100000011", "E1001", 2001, "A");
        animal(2, "100000022", "E1001", 2001, "I");  // gone: may not come back
        animal(3, "100000033", "E1002", 2002, "A");  // on another establishment
    }
    void animal(int no, const char* tag, const char* estab, int estabEdi, const char* active) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, SUB_HERD_NO, ANIMAL_CLASS) "
            "VALUES (:N, :T, :E, :EE, 'K100001', 100001, 'ARV1', 3001, :A, 'A', 1, 1, 1, 1)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"EE", estabEdi}, {"A", active}});
    }
    QString write(const QString& name, const QByteArray& data) {
        const QString path = QDir(tmp.path()).absoluteFilePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
        return path;
    }
    TRegistrationImportInput input(bool excel) {
        TRegistrationImportInput in{dm};
        in.folder = tmp.path();
        in.ImportFromExcel = excel;
        in.fileOnly = true;
        in.breed = 3;
        in.herdEdi = 4001;
        in.HerdLink = TLinkOption::Apply;
        in.ClassLink = TLinkOption::Apply;
        return in;
    }
    std::vector<Variant> row(const QString& sql) {
        const auto rows = Sql(sql).rows;
        return rows.empty() ? std::vector<Variant>{} : rows[0];
    }
    ScopedNow today;
};

TEST_F(ImportRegistrationsTest, ReaderObservationsOfEachLayout) {
    const QByteArray good = GenCheckDigit(1234567).toLatin1();
    const QByteArray bad = good.left(7) + QByteArray::number((good.right(1).toInt() + 1) % 10);
    write("RDX.$$$$",
          "100000044;Camp1;Cow;14/03/2026;08:00:00;412.7;;new one;E1001;K100001;ARV1;\r\n"
          "100000011;Camp1;Calf;14/03/2026;08:01:00;300;;;E1001;K100001;ARV1;\r\n"
          "100000022;Camp1;Cow;14/03/2026;08:02:00;0;;;E1001;K100001;ARV1;\r\n"
          "100000033;Camp1;Cow;14/03/2026;08:03:00;0;;;E1001;K100001;ARV1;\r\n"
          "0" +
              good + ";Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K100001;ARV1;\r\n" + bad +
              ";Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K100001;ARV1;\r\n"
              "100000055;Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K999999;ARV1;\r\n"
              "100000044;Camp1;Cow;14/03/2026;08:00:00;420;;again;E1001;K100001;ARV1;\r\n"
              "100000066;Camp1;Cow;14/03/2026;08:05:00;250;V-66;ARV1;01/01/"
              "2025;c;rem;;;E1001;K100001;100000044;\r\n");
    QStringList opened;
    TRegistrationImportInput in = input(false);
    in.openFile = [&](const QString& p) { opened << p; };
    dialogs.answers = {mrYes};
    const TRegistrationImportResult r = ImportRegistrations(in);
    ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.refused, 4);
    EXPECT_TRUE(
        dialogs.Texts().contains("A total of 3 new tagged and 1 existing animals in 2 classes have been "
                                 "detected!\r\rDo you want to continue with the import?"));

    const QString errors = QDir(tmp.path()).absoluteFilePath("import_errors.txt");
    EXPECT_EQ(opened, QStringList{errors});
    EXPECT_EQ(
        QString::fromLatin1(ReadAll(errors)).toStdString(),
        QString::fromLatin1(ReadAll(test::SourceDir() + "/register/exchange/tests/golden/import_errors.txt"))
            .toStdString());

    // The new animal, its leading zero dropped, and the extended line's details.
    EXPECT_EQ(Count("ANIMAL"), 6);
    EXPECT_EQ(
        row("SELECT ESTAB_EDI, SUB_HERD_NO, ANIMAL_CLASS, ANML_BREED, QTY, SRC_REF FROM ANIMAL WHERE TAG_NO "
            "= '100000044'")[5]
            .toString(),
        "14-Mar-2026");
    EXPECT_EQ(
        row("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = '" + QString::fromLatin1(good) + "'")[0].toInt(), 1);
    const auto ext =
        row("SELECT A.VID, A.REMARK, D.TAG_NO, A.BIRTH_DATE FROM ANIMAL A JOIN ANIMAL D ON A.DAM_NO = "
            "D.ANIMAL_NO WHERE A.TAG_NO = '100000066'");
    ASSERT_FALSE(ext.empty());
    EXPECT_EQ(ext[0].toString(), "V-66");
    EXPECT_EQ(ext[2].toString(), "100000044");
    EXPECT_EQ(ext[3].toDate(), QDate(2025, 1, 1));
    // The existing animal changed class, with its history row.
    EXPECT_EQ(row("SELECT ANIMAL_CLASS FROM ANIMAL WHERE ANIMAL_NO = 1")[0].toInt(), 2);
    EXPECT_EQ(row("SELECT COUNT(*) FROM ANIMAL_TRN WHERE ANIMAL_NO = 1 AND TRN_TYPE = 2")[0].toInt(), 1);
    // Two readings at one time: one weighing with the second weight.
    const auto w =
        Sql("SELECT R.WGHT, R.REMARK FROM RFID_TRN R JOIN ANIMAL A ON A.ANIMAL_NO = R.ANML_NO WHERE "
            "A.TAG_NO = '100000044'")
            .rows;
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0][0].toInt(), 420);
}

TEST_F(ImportRegistrationsTest, SpreadsheetRegistersNewAnimalsOfTheChosenHerdOnly) {
    TRegistrationImportInput in = input(true);
    in.file = write("animals.csv", "100000077,Camp1,Cow,14/03/2026\r\n100000011,Camp1,Calf,14/03/2026\r\n");
    dialogs.answers = {mrYes};
    const TRegistrationImportResult r = ImportRegistrations(in);
    ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.updated, 0);
    EXPECT_TRUE(dialogs.Texts().contains("Existing animals will be ignored"));
    const auto a =
        row("SELECT ESTAB_CDE, LSKEEP_EDI, SB_EDI, ANML_BREED, QTY FROM ANIMAL WHERE TAG_NO = '100000077'");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0].toString(), "E1001");
    EXPECT_EQ(a[1].toInt(), 100001);
    EXPECT_EQ(a[2].toInt(), 3001);
    EXPECT_EQ(a[3].toInt(), 3);
    EXPECT_EQ(a[4].toInt(), 1);
    EXPECT_EQ(row("SELECT ANIMAL_CLASS FROM ANIMAL WHERE ANIMAL_NO = 1")[0].toInt(), 1);
    EXPECT_EQ(Count("RFID_TRN"), 0);
}

TEST_F(ImportRegistrationsTest, KcrIdentifier) {
    EXPECT_EQ(KcrIdentifier("9", "12"), "09-0012");
    EXPECT_EQ(KcrIdentifier("26", ""), "26-0000");
}

}  // namespace
