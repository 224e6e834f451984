// Observations from the reader and spreadsheet lines brought into the
// register of the demo herds: layouts, refusals and their error file.
#include "MaintenanceFixture.h"
#include "uGlobFunc.h"
#include "uImportRegistrations.h"

#include <QDir>
#include <QFile>

#include <deque>
#include <optional>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Herd H0001: keeper K100001 on E1001 (2001) with brand ARV1; E1002 is 2002.
class ImportRegistrationsTest : public test::MaintenanceTest {
protected:
    // Keeper K100001 is linked to 100001. Two camps of E1001 and the classes Cow and Calf supply
    // the names the lines use, and animals 1 to 3 are active, gone and on another establishment.
    ImportRegistrationsTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 0))) {
        Link("K100001", 100001);
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1001', "
            "'Camp one', 'Camp1')");
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (2, 'E1001', "
            "'Camp two', 'Camp2')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (1, 1, 'Cow', "
            "'Cow')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (2, 1, 'Calf', "
            "'Calf')");
        animal(1, "100000011", "E1001", 2001, "A");
        animal(2, "100000022", "E1001", 2001, "I");  // gone: may not come back
        animal(3, "100000033", "E1002", 2002, "A");  // on another establishment
    }
    // Every fixture animal has keeper K100001, brand ARV1 (3001), camp 1 and class 1, so a line
    // naming Camp2 or Calf is a change.
    void animal(int no, const char* tag, const char* estab, int estabEdi, const char* active) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, SUB_HERD_NO, ANIMAL_CLASS) "
            "VALUES (:N, :T, :E, :EE, 'K100001', 100001, 'ARV1', 3001, :A, 'A', 1, 1, 1, 1)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"EE", estabEdi}, {"A", active}});
    }
    // A basic observation: tag, herd, class, time, weight, old tag, comment and the herd's codes.
    static QByteArray basic(const QString& tag, const char* herd, const char* cls, const char* time,
                            const char* weight, const char* codes = "E1001;K100001;ARV1",
                            const QString& oldTag = {}) {
        // The fields, in order: tag, herd, class, the fixed date 14/03/2026, time, weight, old tag
        // and an empty comment. The codes follow, three fields by default, and a trailing
        // semicolon comes before CR LF.
        return tag.toLatin1() + ';' + herd + ';' + cls + ";14/03/2026;" + time + ';' + weight + ';' +
               oldTag.toLatin1() + ";;" + codes + ";\r\n";
    }
    // Every row the import may touch, as text.
    QString snapshot() {
        QString s;
        // Four tables, each ordered by its key, so two snapshots are equal only when all of their
        // rows are equal.
        for (const char* sql :
             {"SELECT ANIMAL_NO, TAG_NO, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_EDI, TAG_DATE, ANIMAL_ACTIVE, "
              "SUB_HERD_NO, ANIMAL_CLASS, VID, REMARK, DAM_NO, BIRTH_DATE FROM ANIMAL ORDER BY ANIMAL_NO",
              "SELECT ANIMAL_NO, TRN_SEQ, TRN_TYPE FROM ANIMAL_TRN ORDER BY ANIMAL_NO, TRN_SEQ",
              "SELECT ANML_NO, READ_DATE, WGHT, REMARK FROM RFID_TRN ORDER BY ANML_NO, READ_DATE",
              "SELECT OLD_TAG, NEW_TAG, ANIMAL_NO FROM TAG_REPL ORDER BY OLD_TAG"})
            for (const auto& r : Sql(QString::fromLatin1(sql)).rows) {
                for (const Variant& v : r) s += v.toString() + u'|';
                s += u'\n';
            }
        return s;
    }
    // The history rows of an animal: "type from>to fromDescr>toDescr", in order.
    QStringList history(int animalNo) {
        QStringList out;
        for (const auto& r : Sql("SELECT TRN_TYPE, FROM_REF, TO_REF, FROM_DESCR, TO_DESCR FROM ANIMAL_TRN "
                                 "WHERE ANIMAL_NO = :N ORDER BY TRN_SEQ",
                                 {{"N", animalNo}})
                                 .rows)
            out << r[0].toString() + ' ' + r[1].toString() + '>' + r[2].toString() + ' ' + r[3].toString() +
                       '>' + r[4].toString();
        return out;
    }
    QString write(const QString& name, const QByteArray& data) { return tmp.write(name, data); }
    // Reads the reader file from tmp and applies herd and class changes without asking. The import
    // goes into herd EDI 4001 with breed 3, and excel selects the spreadsheet layout.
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
    // Returns the first row, or an empty vector when the query returns none.
    std::vector<Variant> row(const QString& sql) {
        const auto rows = Sql(sql).rows;
        return rows.empty() ? std::vector<Variant>{} : rows[0];
    }
    // Constructed with 14 March 2026, 10:00, the same day as the date field of every line.
    ScopedNow today;
};

// Eleven lines: new 100000044; existing 100000011 moving to Calf; gone 100000022; 100000033 of
// E1002; a valid tag with a leading zero; the same tag with a wrong check digit; all zeros; no
// tag; keeper K999999, which is not linked; 100000044 again at the same time; and an extended line
// whose dam is 100000044. That gives 3 inserted, 1 updated and 6 refused, with the repeat merged
// rather than refused.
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
              "000000000;Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K100001;ARV1;\r\n"
              ";Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K100001;ARV1;\r\n"
              "100000055;Camp1;Cow;14/03/2026;08:04:00;0;;;E1001;K999999;ARV1;\r\n"
              "100000044;Camp1;Cow;14/03/2026;08:00:00;420;;again;E1001;K100001;ARV1;\r\n"
              "100000066;Camp1;Cow;14/03/2026;08:05:00;250;V-66;ARV1;01/01/"
              "2025;c;rem;;;E1001;K100001;100000044;\r\n");
    QStringList opened;
    TRegistrationImportInput in = input(false);
    in.openFile = [&](const QString& p) { opened << p; };
    // The single queued answer accepts the import question.
    dialogs.answers = {mrYes};
    const TRegistrationImportResult r = ImportRegistrations(in);
    ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.refused, 6);
    // Before any write, the question counts 3 new and 1 existing animals over the 2 classes, Cow
    // and Calf.
    EXPECT_TRUE(
        dialogs.Texts().contains("A total of 3 new tagged and 1 existing animals in 2 classes have been "
                                 "detected!\r\rDo you want to continue with the import?"));

    // Refused lines go to import_errors.txt in the folder. That file is opened once through
    // openFile and compared byte for byte with the golden copy.
    const QString errors = QDir(tmp.path()).absoluteFilePath("import_errors.txt");
    EXPECT_EQ(opened, QStringList{errors});
    EXPECT_EQ(
        QString::fromLatin1(ReadAll(errors)).toStdString(),
        QString::fromLatin1(ReadAll(test::SourceDir() + "/register/exchange/tests/golden/import_errors.txt"))
            .toStdString());

    // The new animal, its leading zero dropped, and the extended line's details.
    EXPECT_EQ(Count("ANIMAL"), 6);
    // Column 5 of this select is SRC_REF; the other selected columns are not compared.
    EXPECT_EQ(
        row("SELECT ESTAB_EDI, SUB_HERD_NO, ANIMAL_CLASS, ANML_BREED, QTY, SRC_REF FROM ANIMAL WHERE TAG_NO "
            "= '100000044'")[5]
            .toString(),
        "14-Mar-2026");
    EXPECT_EQ(
        row("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = '" + QString::fromLatin1(good) + "'")[0].toInt(), 1);
    // The dam resolves to 100000044, an animal inserted earlier in the same file, so a dam may be
    // found among rows written during this import.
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

// Lines are comma separated with four fields. 100000011 already exists and is ignored, so its
// class stays 1. The new animal takes the establishment, keeper EDI and brand EDI of herd 4001,
// breed 3 and quantity 1, and no weighing row is written.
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

// The first part is padded to two digits and the second to four, and an empty number gives 0000: 9
// and 12 give 09-0012.
TEST_F(ImportRegistrationsTest, KcrIdentifier) {
    EXPECT_EQ(KcrIdentifier("9", "12"), "09-0012");
    EXPECT_EQ(KcrIdentifier("26", ""), "26-0000");
}

// Each case adds an animal in camp 1 and class 1 with the old keeper KOLD (77) and brand OLD1
// (88), then reads it in Camp2 as Calf at 08:00. Keeper and brand are always brought to K100001
// and ARV1 with history rows, while herd and class follow their link options.
TEST_F(ImportRegistrationsTest, ExistingAnimalsFollowTheLinkOptionsAndKeepTheirHistory) {
    using L = TLinkOption;
    const QString move = "Move animal %1 from  Camp1 to Camp2?",
                  change = "Change animal %1 from  Cow to Calf?";
    // Rows in the format history() returns: type, from>to references, from>to descriptions. Here
    // types 4 and 5 are keeper and brand, and types 2 and 3 are class and herd.
    const QString keeper = "4 77>100001 KOLD>K100001", brand = "5 88>3001 OLD1>ARV1";
    const QString classRow = "2 1>2 Cow>Calf", herdRow = "3 1>2 Camp1>Camp2";
    struct Case {
        const char* name;
        L herdLink, classLink;
        std::deque<int> confirms;  // the herd's question, then the class's
        bool asked;
        // herd and cls: the camp number and class number the animal ends with.
        int herd, cls;
        QStringList history;
    };
    const std::vector<Case> cases = {
        {"ignore both", L::Ignore, L::Ignore, {}, false, 1, 1, {keeper, brand}},
        {"apply both", L::Apply, L::Apply, {}, false, 2, 2, {classRow, herdRow, keeper, brand}},
        {"confirm: herd yes, class no",
         L::Confirm,
         L::Confirm,
         {mrYes, mrNo},
         true,
         2,
         1,
         {herdRow, keeper, brand}},
        {"confirm: herd no, class yes",
         L::Confirm,
         L::Confirm,
         {mrNo, mrYes},
         true,
         1,
         2,
         {classRow, keeper, brand}},
        {"ignore herd, apply class", L::Ignore, L::Apply, {}, false, 1, 2, {classRow, keeper, brand}},
    };
    // Numbers 11 to 15 stay clear of the fixture's animals 1 to 3 and give each case its own tag,
    // from 200000011 upward.
    int no = 10;
    for (const Case& c : cases) {
        ++no;
        const QString tag = QString::number(200000000 + no);
        // Keeper and brand changed since: those always leave their rows.
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, SUB_HERD_NO, ANIMAL_CLASS, TAG_DATE) "
            "VALUES (:N, :T, 'E1001', 2001, 'KOLD', 77, 'OLD1', 88, 'A', 'A', 1, 1, 1, 1, '01-02-2025')",
            {{"N", no}, {"T", tag}});
        write("RDX.$$$$", basic(tag, "Camp2", "Calf", "08:00:00", "300"));
        TRegistrationImportInput in = input(false);
        in.HerdLink = c.herdLink;
        in.ClassLink = c.classLink;
        dialogs.Clear();
        dialogs.answers = {mrYes};
        // The first answer accepts the import; the confirm answers follow in the order the
        // questions are asked.
        dialogs.answers.insert(dialogs.answers.end(), c.confirms.begin(), c.confirms.end());
        const TRegistrationImportResult r = ImportRegistrations(in);
        ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
            << c.name << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(r.updated, 1) << c.name;
        // Both questions appear only under Confirm; neither Ignore nor Apply asks them.
        EXPECT_EQ(dialogs.Texts().contains(move.arg(tag)), c.asked) << c.name;
        EXPECT_EQ(dialogs.Texts().contains(change.arg(tag)), c.asked) << c.name;
        EXPECT_EQ(dialogs.unanswered, 0) << c.name;
        const auto a =
            row("SELECT SUB_HERD_NO, ANIMAL_CLASS, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, SB_EDI, TAG_DATE "
                "FROM ANIMAL WHERE ANIMAL_NO = " +
                QString::number(no));
        EXPECT_EQ(a[0].toInt(), c.herd) << c.name;
        EXPECT_EQ(a[1].toInt(), c.cls) << c.name;
        EXPECT_EQ(a[2].toString() + a[3].toString() + a[4].toString() + a[5].toString(),
                  "K100001100001ARV13001")
            << c.name;
        // TAG_DATE becomes the day and time of the reading, 14 March 2026 08:00, replacing the
        // 2025 date.
        EXPECT_EQ(a[6].toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(8, 0))) << c.name;
        EXPECT_EQ(history(no), c.history) << c.name;
        // The weighing of 300 is written under every link option; -1 would mean there is no
        // weighing row.
        EXPECT_EQ(
            row("SELECT COALESCE(MAX(WGHT), -1) FROM RFID_TRN WHERE ANML_NO = " + QString::number(no))[0]
                .toInt(),
            300)
            << c.name;
    }
    // Nothing changed: no question and no history.
    dialogs.Clear();
    // Animal 1 is already in Camp1 as Cow, so the update changes neither herd nor class and writes
    // no history.
    dialogs.answers = {mrYes};
    write("RDX.$$$$", basic("100000011", "Camp1", "Cow", "09:00:00", "0"));
    const TRegistrationImportResult r = ImportRegistrations(input(false));
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(dialogs.unanswered, 0);
    EXPECT_EQ(history(1), QStringList());
}

TEST_F(ImportRegistrationsTest, NewAndExistingAnimalsCarryTheirDetails) {
    // Extended: 6 VID, 7 brand, 8 birth date, 9 comment, 10 remark, 12 old tag, 13 to 14 codes, 15 dam.
    auto extended = [](const char* tag, const char* vid, const char* dob, const char* remark,
                       const char* dam) {
        return QByteArray(tag) + ";Camp1;Cow;14/03/2026;08:00:00;0;" + vid + ";ARV1;" + dob + ";;" + remark +
               ";;;E1001;K100001;" + dam + ";\r\n";
    };
    animal(4, "100000044", "E1001", 2001, "A");
    // Old tag 90000001 was replaced by 100000011 on animal 1, so a dam given by that old tag
    // resolves to animal 1.
    Sql("INSERT INTO TAG_REPL (OLD_TAG, ANIMAL_NO, NEW_TAG, REPL_DATE) VALUES ('90000001', 1, '100000011', "
        "'02-01-2026')");
    // 200000002's birth date is not a real day and is stored as none. Dams 0 and ABC are dropped
    // without a message, while a dam equal to the animal itself or unknown to the database gets
    // one.
    write("RDX.$$$$", extended("200000001", "V1", "01/01/2025", "R1", "100000011") +
                          extended("200000002", "", "31/02/2025", "", "90000001") +  // dam replaced
                          extended("200000003", "", "", "", "200000003") +
                          extended("200000004", "", "", "", "55555555") +
                          extended("200000005", "", "", "", "0") + extended("200000006", "", "", "", "ABC") +
                          extended("100000044", "V44", "02/03/2024", "R44", "100000011"));
    dialogs.answers = {mrYes};
    const TRegistrationImportResult r = ImportRegistrations(input(false));
    ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    // Six new tags plus 100000044, the animal added above, which takes the extended details as an
    // update.
    EXPECT_EQ(r.inserted, 6);
    EXPECT_EQ(r.updated, 1);
    struct Expected {
        const char* tag;
        QString vid, remark, dam;
        QDate birth;
    };
    const std::vector<Expected> expected = {
        {"200000001", "V1", "R1", "100000011", QDate(2025, 1, 1)},
        {"200000002", "", "", "100000011", {}},
        {"200000003", "", "", "", {}},
        {"200000004", "", "", "", {}},
        {"200000005", "", "", "", {}},
        {"200000006", "", "", "", {}},
        {"100000044", "V44", "R44", "100000011", QDate(2024, 3, 2)},
    };
    for (const Expected& e : expected) {
        const auto a =
            row(QStringLiteral("SELECT A.VID, A.REMARK, D.TAG_NO, A.BIRTH_DATE FROM ANIMAL A LEFT JOIN "
                               "ANIMAL D ON D.ANIMAL_NO = A.DAM_NO WHERE A.TAG_NO = '%1'")
                    .arg(QLatin1String(e.tag)));
        ASSERT_FALSE(a.empty()) << e.tag;
        EXPECT_EQ(a[0].toString(), e.vid) << e.tag;
        EXPECT_EQ(a[1].toString(), e.remark) << e.tag;
        EXPECT_EQ(a[2].toString(), e.dam) << e.tag;
        EXPECT_EQ(a[3].toDate(), e.birth) << e.tag;
    }
    const QStringList texts = dialogs.Texts();
    EXPECT_TRUE(texts.contains("Invalid Dam captured for: 200000003 - cannot link to itself!"));
    EXPECT_TRUE(
        texts.contains("Invalid Dam captured for: 200000004 - Dam unknown to OXR, link not possible"));
    EXPECT_EQ(texts.filter("Invalid Dam").size(), 2);

    // KCR: field 5 the number within the year, field 7 the year; no weight is read.
    write("RDX.$$$$",
          "200000011;Camp1;Cow;14/03/2026;08:00:00;12;;9;E1001;K100001;ARV1;\r\n"
          "100000011;Camp1;Cow;14/03/2026;08:01:00;7;;26;E1001;K100001;ARV1;\r\n"
          "200000012;Camp1;Cow;14/03/2026;08:02:00;5;;;E1001;K100001;ARV1;\r\n");
    dialogs.Clear();
    dialogs.answers = {mrYes};
    // KCR reading: 12 and 9 give VID 09-0012, and for the existing 100000011, 7 and 26 give
    // 26-0007. A line with no year gets no VID. Those fields set neither the weight nor the
    // remark, which stay 0 and empty.
    TRegistrationImportInput kcr = input(false);
    kcr.kcr = true;
    ASSERT_EQ(ImportRegistrations(kcr).outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    // The join requires each tag to have a weighing row, even though no weight is read.
    for (const auto& [tag, vid] : std::vector<std::pair<QString, QString>>{
             {"200000011", "09-0012"}, {"100000011", "26-0007"}, {"200000012", ""}}) {
        const auto a =
            row("SELECT A.VID, R.WGHT, R.REMARK FROM ANIMAL A JOIN RFID_TRN R ON R.ANML_NO = "
                "A.ANIMAL_NO WHERE A.ANIMAL_ACTIVE = 'A' AND A.TAG_NO = '" +
                tag + "'");
        ASSERT_FALSE(a.empty()) << tag.toStdString();
        EXPECT_EQ(a[0].toString(), vid) << tag.toStdString();
        EXPECT_EQ(a[1].toInt(), 0) << tag.toStdString();
        EXPECT_EQ(a[2].toString(), "") << tag.toStdString();
    }
}

// A line's own herd must resolve, with every identifier, or the line is refused
// whatever it is; refused and unwritten animals get no weighing.
TEST_F(ImportRegistrationsTest, NoLineWritesWithoutItsHerdAndNoWeighingWithoutItsAnimal) {
    // Tag 100000077 exists only as a registered tag (status 'T') with no herd, and the import
    // refuses it.
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) VALUES (7, '100000077', "
        "'T', "
        "1, 1)");
    // Five lines, four of them refused for different reasons; the last line, 200000003, is the
    // only one that writes.
    write("RDX.$$$$",
          basic("100000011", "Camp2", "Calf", "08:00:00", "301", "E1001;K999999;ARV1") +  // unknown keeper
              basic("200000001", "Camp1", "Cow", "08:01:00", "302", "E1003;K100001;") +  // herd without brand
              basic("100000077", "Camp1", "Cow", "08:02:00", "303") +                    // a registered tag
              basic("200000002", "Camp1", "Cow", "08:03:00", "304", "E1001;K100001;ARV1", "100000055") +
              basic("200000003", "Camp1", "Cow", "08:04:00", "305"));
    const QString before = snapshot();
    dialogs.answers = {mrNo, mrYes};  // not as a new animal after the failed replacement; import
    const TRegistrationImportResult r = ImportRegistrations(input(false));
    ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.updated, 0);
    // Four refusals and one weighing, 305; the weights 301 to 304 of the refused lines must not
    // appear.
    EXPECT_EQ(r.refused, 4);
    EXPECT_EQ(r.weighings, 1);
    const QStringList texts = dialogs.Texts();
    for (const char* t :
         {"New Animal: 100000011 cannot be processed!\r\rAn invalid combination of Livestock "
          "Keeper (K999999) and Stockbrand (ARV1) have been selected on the reader for "
          "Establishment (E1001)\r\rFind and rectify the record on the reader and try again.",
          "New Animal: 200000001 cannot be processed!\r\rAn invalid combination of Livestock "
          "Keeper (K100001) and Stockbrand () have been selected on the reader for "
          "Establishment (E1003)\r\rFind and rectify the record on the reader and try again.",
          "100000077 has been registered as a tag and cannot be imported, please apply the tag "
          "manualy!!",
          "Animal: 100000055 does not exist! Tag replacement not allowed!"})
        EXPECT_TRUE(texts.contains(t)) << t;
    // No refused line may leave an animal with an EDI of -1.
    EXPECT_EQ(
        row("SELECT COUNT(*) FROM ANIMAL WHERE ESTAB_EDI = -1 OR LSKEEP_EDI = -1 OR SB_EDI = -1")[0].toInt(),
        0);
    const auto w =
        Sql("SELECT A.TAG_NO, R.WGHT FROM RFID_TRN R LEFT JOIN ANIMAL A ON A.ANIMAL_NO = R.ANML_NO").rows;
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0][0].toString(), "200000003");
    EXPECT_EQ(w[0][1].toInt(), 305);
    // Only that animal was added; the others are as they were.
    EXPECT_EQ(Count("ANIMAL"), 5);
    // Removing the one new animal and its weighing must give back the starting snapshot exactly.
    Sql("DELETE FROM RFID_TRN");
    Sql("DELETE FROM ANIMAL WHERE TAG_NO = '200000003'");
    EXPECT_EQ(snapshot(), before);
}

// Each accepted line's keeper, herd and class are checked, not one line's for all.
TEST_F(ImportRegistrationsTest, ValidationChecksEveryLinesKeeperHerdAndClass) {
    // Each file has a failing first line and a valid last one. The import stops before writing and
    // shows one message: the head followed by every problem found.
    const QString head =
        "Sorry, the dataset was not created with a compatible version RDX application!\r\rThe "
        "import cannot continue. Check the following problems:";
    const QByteArray last = basic("200000009", "Camp1", "Cow", "09:00:00", "0");
    struct Case {
        const char* name;
        QByteArray first;
        QString problems;
    };
    const std::vector<Case> cases = {
        {"keeper not served", basic("200000001", "Camp1", "Cow", "08:00:00", "0", "E1002;K100002;BRN7"),
         "\r\rLivestock Keeper Key K100002 is not valid on this OXR database!"},
        // From here on K100002 is served; Camp1 is a herd of E1001 only.
        {"herd of another establishment",
         basic("200000001", "Camp1", "Cow", "08:00:00", "0", "E1002;K100002;BRN7"),
         "\r\rOXR Herd: Camp1 not found!"},
        {"herds all listed",
         basic("200000001", "Pen9", "Cow", "08:00:00", "0") +
             basic("200000002", "Pen8", "Cow", "08:00:00", "0"),
         "\r\rOXR Herd: Pen9 not found!\r\rOXR Herd: Pen8 not found!"},
        {"unknown class", basic("200000001", "Camp1", "Heifer", "08:00:00", "0"),
         "\r\rOXR Animal Class: Heifer not found!"},
    };
    const QString before = snapshot();
    for (const Case& c : cases) {
        // K100002 is linked once, before the second case, and stays linked for the rest of the
        // loop.
        if (c.problems.contains("Herd: Camp1")) Link("K100002", 100002);
        write("RDX.$$$$", c.first + last);
        dialogs.Clear();
        const TRegistrationImportResult r = ImportRegistrations(input(false));
        EXPECT_EQ(r.outcome, TRegistrationImportResult::Outcome::NotRun) << c.name;
        EXPECT_EQ(dialogs.Messages(), QStringList{head + c.problems}) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// Three runs, each aborted at a different kind of write: the second new animal, the class-change
// history row of 100000044, and the weighing of 300 from the replacing line.
TEST_F(ImportRegistrationsTest, AFailedWriteMidwayLeavesTheDatabaseAsItWas) {
    Sql("CREATE EXCEPTION E_REFUSED 'refused by the test'");
    // A new animal, a replacement, an existing animal changing class, weighings.
    const QByteArray file =
        basic("200000001", "Camp1", "Cow", "08:00:00", "412") +
        basic("200000002", "Camp1", "Cow", "08:01:00", "300", "E1001;K100001;ARV1", "100000011") +
        basic("200000003", "Camp1", "Cow", "08:02:00", "250");
    animal(4, "100000044", "E1001", 2001, "A");
    const QByteArray existing = basic("100000044", "Camp1", "Calf", "08:03:00", "200");
    const std::vector<std::pair<const char*, const char*>> triggers = {
        {"the second animal", "ANIMAL BEFORE INSERT AS BEGIN IF (NEW.TAG_NO = '200000003') THEN"},
        {"a history row", "ANIMAL_TRN BEFORE INSERT AS BEGIN IF (NEW.TRN_TYPE = 2) THEN"},
        {"a weighing", "RFID_TRN BEFORE INSERT AS BEGIN IF (NEW.WGHT = 300) THEN"},
    };
    const QString before = snapshot();
    for (const auto& [name, trigger] : triggers) {
        // The trigger is the head plus a common tail that raises E_REFUSED. It is dropped at the
        // end of each run so that the next run can create its own.
        Sql(QStringLiteral("CREATE TRIGGER T_REFUSE FOR %1 EXCEPTION E_REFUSED; END")
                .arg(QLatin1String(trigger)));
        write("RDX.$$$$", file + existing);
        dialogs.Clear();
        dialogs.answers = {mrYes};
        const TRegistrationImportResult r = ImportRegistrations(input(false));
        EXPECT_EQ(r.outcome, TRegistrationImportResult::Outcome::RolledBack) << name;
        // After the rollback the counts report nothing written, matching the unchanged snapshot.
        EXPECT_EQ(r.inserted + r.updated + r.weighings, 0) << name;
        EXPECT_EQ(snapshot(), before) << name;
        ASSERT_FALSE(dialogs.Texts().isEmpty()) << name;
        const QString last = dialogs.Texts().last();
        EXPECT_TRUE(last.startsWith("Post Error! Rollback occurred!\r\r")) << name << last.toStdString();
        EXPECT_TRUE(last.contains("refused by the test")) << name << last.toStdString();
        EXPECT_TRUE(dialogs.Texts().filter("Import completed").isEmpty()) << name;
        EXPECT_FALSE(dm.SQLMain.InTransaction()) << name;
        Sql("DROP TRIGGER T_REFUSE");
    }
}

// Each case fails one start condition and must give NotRun, a single message starting with the
// expected text, and no change to the data.
TEST_F(ImportRegistrationsTest, NothingStartsWithoutAWholeFileOrWithATransactionOpen) {
    const QByteArray good = basic("200000001", "Camp1", "Cow", "08:00:00", "0");
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // none: no reader file at all
        bool transactionOpen;
        QString message;  // the start of the one message
    };
    // The reader file is RDX.$$$$ in the input folder, and the messages name it by this full path.
    const QString path = QDir(tmp.path()).absoluteFilePath("RDX.$$$$");
    const std::vector<Case> cases = {
        {"no file", std::nullopt, false, "The reader file " + path + " does not exist!"},
        {"last line cut", good + "200000002;Camp1;Cow;14/03/2026;08:0", false,
         "The reader file " + path + " is incomplete"},
        {"line short of its layout", good + "200000002;Camp1;Cow;14/03/2026;08:00:00;0;\r\n", false,
         "Line 2 of the reader file " + path + " is incomplete"},
        {"extended line short of its layout",
         good + "200000002;Camp1;Cow;14/03/2026;08:00:00;0;V;ARV1;;;;;;E1001;\r\n", false,
         "Line 2 of the reader file " + path + " is incomplete"},
        {"transaction open", good, true, "Cannot Post! Transaction exist!"},
    };
    for (const Case& c : cases) {
        // Each case starts with no reader file, so the no-file case really has none and every
        // other case reads only its own file.
        QFile::remove(path);
        if (c.file) write("RDX.$$$$", *c.file);
        const QString before = snapshot();
        dialogs.Clear();
        dialogs.answers = {mrYes};
        // The transaction opened here must stop the import from posting. It is rolled back right
        // after, so the next case starts without one.
        if (c.transactionOpen) dm.SQLMain.StartTransaction();
        const TRegistrationImportResult r = ImportRegistrations(input(false));
        if (c.transactionOpen) dm.SQLMain.Rollback();
        EXPECT_EQ(r.outcome, TRegistrationImportResult::Outcome::NotRun) << c.name;
        ASSERT_EQ(dialogs.Texts().size(), 1) << c.name << dialogs.Texts().join('\n').toStdString();
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(c.message)) << c.name << dialogs.Texts()[0].toStdString();
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// The old tag may be read before or after the line that replaces it: one
// animal, updated once, the replacement recorded either way.
TEST_F(ImportRegistrationsTest, AReplacedTagReadInTheSameFileIsOneAnimal) {
    const QByteArray oldLine = basic("100000011", "Camp1", "Cow", "08:00:00", "300");
    const QByteArray replacing =
        basic("200000001", "Camp1", "Cow", "08:01:00", "310", "E1001;K100001;ARV1", "100000011");
    struct Case {
        const char* name;
        QByteArray file;
        int refused;
        QStringList weighings;
    };
    // Old tag first: 100000011 is updated with 300, then renamed, which adds 310. Replacement
    // first: the rename comes first, so the later old-tag line is refused and only 310 is weighed.
    const std::vector<Case> cases = {
        {"old tag first", oldLine + replacing, 0, {"300", "310"}},
        {"replacement first", replacing + oldLine, 1, {"310"}},
    };
    for (const Case& c : cases) {
        // Each case restores animal 1's tag and clears the replacements and weighings left by the
        // case before.
        Sql("UPDATE ANIMAL SET TAG_NO = '100000011' WHERE ANIMAL_NO = 1");
        Sql("DELETE FROM TAG_REPL");
        Sql("DELETE FROM RFID_TRN");
        write("RDX.$$$$", c.file);
        dialogs.Clear();
        dialogs.answers = {mrYes};
        const TRegistrationImportResult r = ImportRegistrations(input(false));
        ASSERT_EQ(r.outcome, TRegistrationImportResult::Outcome::Committed)
            << c.name << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(r.inserted, 0) << c.name;
        EXPECT_EQ(r.updated, 1) << c.name;
        EXPECT_EQ(r.refused, c.refused) << c.name;
        EXPECT_EQ(row("SELECT TAG_NO FROM ANIMAL WHERE ANIMAL_NO = 1")[0].toString(), "200000001") << c.name;
        // Column 0 is OLD_TAG; the replacement is recorded in both orders.
        EXPECT_EQ(row("SELECT OLD_TAG, NEW_TAG, ANIMAL_NO FROM TAG_REPL")[0].toString(), "100000011")
            << c.name;
        // Neither tag creates a new animal.
        EXPECT_EQ(Count("ANIMAL"), 3) << c.name;
        QStringList weights;
        for (const auto& w : Sql("SELECT WGHT FROM RFID_TRN WHERE ANML_NO = 1 ORDER BY READ_DATE").rows)
            weights << w[0].toString();
        EXPECT_EQ(weights, c.weighings) << c.name;
        EXPECT_EQ(
            dialogs.Texts().contains("100000011 was replaced by another tag in this import - it cannot be "
                                     "registered/updated again!!"),
            c.refused == 1)
            << c.name;
    }
}

}  // namespace
