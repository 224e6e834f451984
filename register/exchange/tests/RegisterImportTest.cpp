// Departures and arrivals captured on the reader, entered on the open
// registers of the demo herds: refusals listed, one outcome per file.
#include "MaintenanceFixture.h"
#include "uGlobFunc.h"
#include "uRegisterImport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Herd H0001: keeper K100001 on Arvelo Downs (E1001) with brand ARV1.
// Herd H0002 is Brannock Feedlot (E1002).
class RegisterImportTest : public test::MaintenanceTest {
protected:
    // Registers of type D take departures and A arrivals; status O is open, as the refusal of PA2
    // (status P) as not open shows. Register 3 is open but its herd is missing from the reference
    // data.
    RegisterImportTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 0))) {
        Link("K100001", 100001);
        reg(1, "D", "O", "H0001", "PD1");
        reg(2, "D", "P", "H0001", "PD2");
        reg(3, "D", "O", "H9999", "PD3");  // its herd is not in the reference data
        reg(10, "A", "O", "H0001", "PA1");
        reg(11, "A", "P", "H0001", "PA2");
        animal(1, "100000011", "E1001", 2001);
        animal(2, "100000022", "E1001", 2001);
        animal(3, "100000033", "E1001", 2001);  // carries the old tag of a replacement
        animal(4, "100000055", "E1002", 2002);
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1001', "
            "'Camp one', 'Camp1')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (1, 1, 'Cow', "
            "'Cow')");
    }

    void reg(int no, const char* type, const char* stat, const char* herd, const char* permit) {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:N, :T, "
            ":S, :H, :P)",
            {{"N", no}, {"T", type}, {"S", stat}, {"H", herd}, {"P", permit}});
    }
    // Every animal is active and belongs to keeper K100001 and brand ARV1; only the tag and
    // establishment vary.
    void animal(int no, const char* tag, const char* estab, int estabEdi) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, TAG_DATE, ANIMAL_CLASS) "
            "VALUES (:N, :T, :E, :EE, 'K100001', 100001, 'ARV1', 3001, 'A', 'A', 1, 1, '01-02-2025', 1)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"EE", estabEdi}});
    }

    // Always rewrites RDX.$$$$ in the temporary folder from the start; a failed open ends only
    // this helper through ASSERT_TRUE.
    void writeReaderFile(const QByteArray& data) {
        QFile f(QDir(tmp.path()).absoluteFilePath(QStringLiteral("RDX.$$$$")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // Reads from the temporary folder; the callback always answers 2, which the arrival test later
    // finds as the new animal's ANML_BREED.
    TRegisterImportInput input() {
        return {dm, tmp.path(), true, {}, [] { return std::optional<int>(2); }, {}};
    }

    // Every row the imports may touch, as text.
    QString snapshot() {
        QString s;
        for (const char* sql :
             {"SELECT ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ESTAB_CDE, ANML_BREED, SUB_HERD_NO, ANIMAL_CLASS "
              "FROM ANIMAL "
              "ORDER BY ANIMAL_NO",
              "SELECT ANIMAL_NO, TRN_SEQ, REGISTER_NO, REGISTER_TYPE FROM ANIMAL_TRN ORDER BY ANIMAL_NO, "
              "TRN_SEQ",
              "SELECT ANML_NO, READ_DATE, WGHT, REMARK FROM RFID_TRN ORDER BY ANML_NO, READ_DATE",
              "SELECT OLD_TAG, NEW_TAG, ANIMAL_NO FROM TAG_REPL ORDER BY OLD_TAG"})
            for (const auto& row : Sql(QString::fromLatin1(sql)).rows) {
                // Fields end in | and rows in a newline, so two snapshots differ if any compared
                // value does.
                for (const Variant& v : row) s += v.toString() + u'|';
                s += u'\n';
            }
        return s;
    }

    ScopedNow today;
};

// Nine readings, five of them PD1 lines with a tag, matching the 5 in the question. Three are
// entered: animals 1 and 2, and the new tag 100000044 taking over animal 3's old tag. The six
// others are refused: the PD2, PD9 and PD3 lines, a tag of herd H0002, an unknown tag and an empty
// one.
const QByteArray kDepartures =
    "PD1;100000011;14/03/2026;08:00:00;412.7;;first;\r\n"
    "PD1;100000044;14/03/2026;08:01:00;300;100000033;;\r\n"
    "PD1;100000022;14/03/2026;08:02:00;350;;;\r\n"
    "PD2;100000011;14/03/2026;08:03:00;0;;;\r\n"
    "PD9;100000011;14/03/2026;08:03:00;0;;;\r\n"
    "PD3;100000011;14/03/2026;08:04:00;0;;;\r\n"
    "PD1;100000055;14/03/2026;08:05:00;0;;;\r\n"
    "PD1;100000066;14/03/2026;08:06:00;0;;;\r\n"
    "PD1;;14/03/2026;08:07:00;0;;;\r\n";

TEST_F(RegisterImportTest, DeparturesGoOnlyOnOpenRegistersAndAReImportWritesNothing) {
    writeReaderFile(kDepartures);
    dialogs.answers = {mrYes, mrNo};  // the question; do not open errors.txt
    const TRegisterImportResult r = bbrMenuIportNewRegisters(input());
    ASSERT_EQ(r.outcome, TRegisterImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    // Weighings come from the three entered lines, 412.7 stored as 412.
    EXPECT_EQ(r.linked, 3);
    EXPECT_EQ(r.replaced, 1);
    EXPECT_EQ(r.weighings, 3);
    EXPECT_EQ(r.refused, 6);
    const QStringList texts = dialogs.Texts();
    EXPECT_TRUE(
        texts.contains("A total of 5 tags linked to available permits have been detected!\r\rDo you want to "
                       "continue with the "
                       "import?"));
    EXPECT_EQ(texts.last(),
              "Import completed. Please make sure to check the register!\r\rAnimals put on registers: 3\r"
              "Weighings written: 3\rReadings refused: 6\rTags replaced: 1");
    // errors.txt must match the golden file byte for byte.
    EXPECT_EQ(QString::fromLatin1(ReadAll(QDir(tmp.path()).absoluteFilePath("errors.txt"))).toStdString(),
              QString::fromLatin1(
                  ReadAll(test::SourceDir() + "/register/exchange/tests/golden/departure-errors.txt"))
                  .toStdString());

    // Only the open register of herd H0001 got its animals, the replaced tag included.
    EXPECT_EQ(Count("ANIMAL_TRN"), 3);
    // All three land on register 1; none go on register 2, which is not open.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = 1").rows[0][0].toInt(), 3);
    EXPECT_EQ(Sql("SELECT TAG_NO, ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = 3").rows[0][0].toString(),
              "100000044");
    EXPECT_EQ(Sql("SELECT NEW_TAG FROM TAG_REPL WHERE OLD_TAG = '100000033'").rows.size(), 1u);
    EXPECT_EQ(Sql("SELECT WGHT, REMARK FROM RFID_TRN WHERE ANML_NO = 1").rows[0][0].toInt(), 412);
    // The three departed animals are no longer active, leaving only animal 4.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A'").rows[0][0].toInt(), 1);

    // The same file again writes nothing and leaves every compared row unchanged.
    const QString before = snapshot();
    dialogs.Clear();
    dialogs.answers = {mrYes, mrNo};
    const TRegisterImportResult again = bbrMenuIportNewRegisters(input());
    EXPECT_EQ(again.outcome, TRegisterImportResult::Outcome::Committed);
    EXPECT_EQ(again.linked, 0);
    EXPECT_EQ(again.weighings, 0);
    EXPECT_EQ(again.replaced, 0);
    EXPECT_EQ(snapshot(), before);
    // The replacement the first import recorded passes in silence.
    for (const QString& t : dialogs.Texts()) {
        EXPECT_FALSE(t.contains("Tag replacement not allowed")) << t.toStdString();
        EXPECT_FALSE(t.contains("not replaced with")) << t.toStdString();
    }
}

// Both 100000077 readings share one time, so the second (210, again) replaces the first and counts
// as changed; PA2 is not open and no herd is called Nowhere, giving the two refusals.
TEST_F(RegisterImportTest, ArrivalsLinkNewAnimalsAndTheLastReadingOfATimeWins) {
    writeReaderFile(
        "PA1;100000077;Cow;Camp1;14/03/2026;09:00:00;200;;;\r\n"
        "PA1;100000077;Cow;Camp1;14/03/2026;09:00:00;210;;again;\r\n"
        "PA2;100000088;Cow;Camp1;14/03/2026;09:01:00;250;;;\r\n"
        "PA1;100000099;Cow;Nowhere;14/03/2026;09:02:00;250;;;\r\n");
    dialogs.answers = {mrYes, mrNo};
    const TRegisterImportResult r = bbrMenuIportArrivalRegisters(input());
    ASSERT_EQ(r.outcome, TRegisterImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.linked, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.refused, 2);
    EXPECT_EQ(r.errors, QStringList({"100000088 -> Permit PA2 is not an open Arrival Register!",
                                     "100000099 -> OXR Herd: Nowhere not found!"}));
    const auto animal =
        Sql("SELECT ANIMAL_NO, ANML_BREED, SUB_HERD_NO, ANIMAL_ACTIVE FROM ANIMAL WHERE TAG_NO = '100000077'")
            .rows;
    ASSERT_EQ(animal.size(), 1u);
    EXPECT_EQ(animal[0][1].toInt(), 2);
    // Sub-herd 1 is the one whose short description is Camp1.
    EXPECT_EQ(animal[0][2].toInt(), 1);
    const auto weighings =
        Sql("SELECT WGHT, REMARK FROM RFID_TRN WHERE ANML_NO = :N", {{"N", animal[0][0]}}).rows;
    ASSERT_EQ(weighings.size(), 1u);
    EXPECT_EQ(weighings[0][0].toInt(), 210);
    EXPECT_EQ(weighings[0][1].toString(), "again");
    // The linked arrival goes on register 10, the open one.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = 10").rows[0][0].toInt(), 1);

    const QString before = snapshot();
    dialogs.Clear();
    dialogs.answers = {mrYes, mrNo};
    const TRegisterImportResult again = bbrMenuIportArrivalRegisters(input());
    EXPECT_EQ(again.outcome, TRegisterImportResult::Outcome::Committed);
    EXPECT_EQ(again.linked, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RegisterImportTest, AFailedWriteMidwayLeavesTheDatabaseAsItWas) {
    // The trigger refuses the 350 weighing, the third reading of the file, so the failure comes in
    // the middle of the import and nothing of it may remain.
    Sql("CREATE EXCEPTION E_REFUSED 'weighing refused by the test'");
    Sql("CREATE TRIGGER T_REFUSE FOR RFID_TRN BEFORE INSERT AS BEGIN IF (NEW.WGHT = 350) THEN EXCEPTION "
        "E_REFUSED; END");
    writeReaderFile(kDepartures);
    const QString before = snapshot();
    dialogs.answers = {mrYes, mrNo};
    const TRegisterImportResult r = bbrMenuIportNewRegisters(input());
    EXPECT_EQ(r.outcome, TRegisterImportResult::Outcome::RolledBack);
    EXPECT_EQ(snapshot(), before);
    // The last message reports the rollback with the database's own exception text.
    const QString last = dialogs.Texts().last();
    EXPECT_TRUE(last.startsWith("Post Error! Rollback occurred!\r\r")) << last.toStdString();
    EXPECT_TRUE(last.contains("weighing refused by the test")) << last.toStdString();
    for (const QString& t : dialogs.Texts())
        EXPECT_FALSE(t.startsWith("Import completed")) << t.toStdString();
    // No transaction may be left open after the rollback.
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

TEST_F(RegisterImportTest, ACutReaderFileIsRefusedWhole) {
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Each file is refused whole before anything is written, even though its first line is sound.
    const std::vector<Case> cases = {
        {"last line without CR LF",
         "PD1;100000011;14/03/2026;08:00:00;400;;;\r\nPD1;100000022;14/03/2026;08:0"},
        {"last field without its separator",
         "PD1;100000011;14/03/2026;08:00:00;400;;;\r\nPD1;100000022;1;2;3;4;5\r\n"},
        {"line short of its layout",
         "PD1;100000011;14/03/2026;08:00:00;400;;;\r\nPD1;100000022;14/03/2026;\r\n"},
    };
    for (const Case& c : cases) {
        writeReaderFile(c.data);
        dialogs.Clear();
        dialogs.answers = {mrYes, mrNo};
        const QString before = snapshot();
        const TRegisterImportResult r = bbrMenuIportNewRegisters(input());
        EXPECT_EQ(r.outcome, TRegisterImportResult::Outcome::NotRun) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        ASSERT_FALSE(dialogs.Texts().isEmpty()) << c.name;
        EXPECT_TRUE(dialogs.Texts().last().contains("Nothing was imported.")) << c.name;
    }
}

}  // namespace
