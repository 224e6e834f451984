#include "DbFixture.h"
#include "KeySource.h"
#include "Schemas.h"
#include "uSchemaUpgrade.h"

#include <QFileInfo>
#include <QProcess>

using namespace oxr;

namespace {

QStringList tablesOf(FbDatabase& db) {
    QStringList r;
    for (auto& row :
         db.Exec("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0").rows)
        r << row[0].toString();
    return r;
}

class Schemas : public test::DbTest {};

TEST_F(Schemas, EveryTableIsPresentWithAPrimaryKey) {
    QStringList present = tablesOf(dm.SQLMain);
    for (const QString& t : RegisterTables()) {
        EXPECT_TRUE(present.contains(t)) << t.toStdString();
        auto pk = dm.SQLMain.Exec(
            "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = :T "
            "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
            {{"T", t}});
        EXPECT_EQ(pk.rows[0][0].toInt(), 1) << t.toStdString();
    }
    EXPECT_EQ(present.size(), RegisterTables().size());
    EXPECT_EQ(tablesOf(dm.SQLLookup).size(), StaticTables().size());
    for (FbDatabase* db : {&dm.SQLMain, &dm.SQLLookup})
        EXPECT_EQ(db->Exec("SELECT MON$SQL_DIALECT FROM MON$DATABASE").rows[0][0].toInt(), 1);
}

// The static tables take what the update's run files bring: no unique index
// that could refuse a row, and an index on each column the program reads by.
TEST_F(Schemas, StaticTablesHaveNoUniqueKeyAndIndexTheColumnsTheProgramReadsBy) {
    for (const QString& t : StaticTables())
        EXPECT_TRUE(tablesOf(dm.SQLLookup).contains(t)) << t.toStdString();
    EXPECT_EQ(dm.SQLLookup
                  .Exec("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 AND RDB$UNIQUE_FLAG = 1")
                  .rows[0][0]
                  .toInt(),
              0);
    const char* readBy[][2] = {
        {"LIT_CTRL", "UPD_RUN"},     {"LIT_LSKEEP", "LSKEEP_KEY"},    {"LIT_LSKEEP", "LSKEEP_EDI"},
        {"LIT_LSKEEP", "FULL_NAME"}, {"LIT_LSKEEP", "ID_NO"},         {"LIT_ESTAB", "ESTAB_CDE"},
        {"LIT_ESTAB", "ESTAB_EDI"},  {"LIT_ESTABTYPE", "ESTAB_TYPE"}, {"LIT_DISTRICT", "DISTRICT_NO"},
        {"LIT_SB", "SB_CDE"},        {"LIT_HERD", "HERD_ID"},         {"LIT_HERD", "LSKEEP_KEY"},
        {"LIT_HERD", "ESTAB_CDE"},   {"LIT_SBAREA", "SB_AREA"},       {"LIT_BREED", "ANML_TYPE"},
        {"LIT_CLASS", "ANML_TYPE"},  {"LIT_PRODTNTYPE", "ANML_TYPE"},
    };
    for (const auto& [table, column] : readBy) {
        const auto n = dm.SQLLookup.Exec(
            "SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
            "I.RDB$INDEX_NAME "
            "WHERE I.RDB$RELATION_NAME = :T AND S.RDB$FIELD_NAME = :C AND S.RDB$FIELD_POSITION = 0",
            {{"T", table}, {"C", column}});
        EXPECT_GE(n.rows[0][0].toInt(), 1) << table << "." << column;
    }
}

// The start-up upgrades must find their changes already in place: each one
// fails (index or column exists) and the tag table is not rebuilt.
TEST_F(Schemas, StartupUpgradesFindNothingToDo) {
    for (const char* ddl :
         {"CREATE INDEX IDX_RFID_TRN ON RFID_TRN(READ_DATE)", "ALTER TABLE ANIMAL ADD DAM_NO INTEGER",
          "CREATE INDEX IDX_ANIMAL1 ON ANIMAL(DAM_NO);"})
        EXPECT_THROW(dm.SQLMain.Exec(ddl), FbError) << ddl;
    TSQLQuery q("Q", &dm.SQLMain);
    q.SQL
        << "SELECT RDB$FIELD_LENGTH / 4 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
           "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'TAG_REPL' AND RF.RDB$FIELD_NAME IN ('OLD_TAG', "
           "'NEW_TAG')";
    q.Open();
    for (; !q.Eof(); q.Next()) EXPECT_EQ(q.Field(0).toInt(), 9);
    EXPECT_NO_THROW(dm.SQLLookup.Exec("ALTER TABLE LIT_SBAREA ALTER COLUMN AREA_DESC TYPE CHAR(50);"));
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), QStringList());
}

// A database made before the key indexes gets each of them, descending and on
// the key GEN_KEY reads, once; keys stay what they were.
TEST_F(Schemas, StartupUpgradeGivesEveryGenKeyColumnADescendingIndexOnce) {
    QStringList all;
    for (const KeyIndex& k : RegisterKeyIndexes()) {
        dm.SQLMain.Exec(QStringLiteral("DROP INDEX ") + k.name);
        all << k.name;
    }
    EXPECT_TRUE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({41, "1"}), 0));
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), all);
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), QStringList());

    struct Case {
        QString table, key;
    } cases[] = {{"ANIMAL", "ANIMAL_NO"}, {"ANIMAL_TRN", "TRN_SEQ"},   {"REGISTER", "REGISTER_NO"},
                 {"UP_LOAD_RUN", "RUN"},  {"SUB_HERD", "SUB_HERD_NO"}, {"ANML_CLASS", "CLASS_NO"}};
    for (const Case& c : cases) {
        // The key is the last segment of a descending index of its table.
        ResultSet r = dm.SQLMain.Exec(
            "SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
            "I.RDB$INDEX_NAME "
            "WHERE I.RDB$RELATION_NAME = :T AND I.RDB$INDEX_TYPE = 1 AND S.RDB$FIELD_NAME = :K "
            "AND S.RDB$FIELD_POSITION = I.RDB$SEGMENT_COUNT - 1",
            {{"T", c.table}, {"K", c.key}});
        EXPECT_EQ(r.rows[0][0].toInt(), 1) << c.table.toStdString();
    }
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 42);
    EXPECT_EQ(dm.GEN_KEY("ANIMAL_TRN", "TRN_SEQ", "ANIMAL_NO", 41, 0), 1);
}

// A new database has a sequence for every key GEN_KEY and the animal store
// number; a database of an older version gets them at the start-up upgrade,
// past the keys it holds, once; an upgrade never lowers one.
TEST_F(Schemas, KeySequencesComeWithTheSchemaAndTheUpgradeSetsThemPastTheKeys) {
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), QStringList());
    QStringList all;
    for (const KeySequence& k : KeySequences()) {
        dm.SQLMain.Exec(QStringLiteral("DROP SEQUENCE ") + k.sequence);
        all << k.sequence;
    }
    dm.SQLMain.ClearStatementCache();
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO) VALUES (41, '1')");
    Sql("INSERT INTO REGISTER (REGISTER_NO) VALUES (7)");
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), all);
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), QStringList());
    auto current = [&](const char* seq) {
        return Sql(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(seq)).rows[0][0].toInt();
    };
    EXPECT_EQ(current("SEQ_ANIMAL_NO"), 41);
    EXPECT_EQ(current("SEQ_REGISTER_NO"), 7);
    EXPECT_EQ(current("SEQ_SUB_HERD_NO"), 0);
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 42);
    Sql("DELETE FROM ANIMAL");
    UpgradeRegisterDatabase(dm.SQLMain);
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 43);
}

// The placeholder index comes with the upgrade once a tag's surplus
// placeholders are gone; a surplus placeholder that holds more than the tag
// stays, and keeps the index away until it is dealt with.
TEST_F(Schemas, TheUpgradeGivesPlaceholdersTheirUniqueIndexAfterDroppingBarePlaceholderCopies) {
    dm.SQLMain.Exec(QStringLiteral("DROP INDEX ") + kPlaceholderIndex);
    dm.SQLMain.ClearStatementCache();
    const QString insert = "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, TAG_TYPE, REMARK) "
                           "VALUES (:N, :T, 'T', 1, :R)";
    Sql(insert, {{"N", 1}, {"T", "01000017"}, {"R", Variant()}});
    Sql(insert, {{"N", 2}, {"T", "01000017"}, {"R", Variant()}});
    Sql(insert, {{"N", 3}, {"T", "01000025"}, {"R", Variant()}});
    Sql(insert, {{"N", 4}, {"T", "01000025"}, {"R", "kept"}});
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, TAG_TYPE) VALUES (5, '01000025', 'A', 1)");
    EXPECT_FALSE(UpgradeRegisterDatabase(dm.SQLMain).contains(kPlaceholderIndex));
    auto keys = [&] {
        QStringList k;
        for (const auto& r : Sql("SELECT ANIMAL_NO FROM ANIMAL ORDER BY ANIMAL_NO").rows) k << r[0].toString();
        return k.join(',');
    };
    EXPECT_EQ(keys(), "1,3,4,5");
    Sql("DELETE FROM ANIMAL WHERE ANIMAL_NO = 3");
    EXPECT_EQ(UpgradeRegisterDatabase(dm.SQLMain), QStringList{kPlaceholderIndex});
    EXPECT_EQ(keys(), "1,4,5");
    EXPECT_ANY_THROW(Sql(insert, {{"N", 6}, {"T", "01000017"}, {"R", Variant()}}));
}

// A database made before the access key had its column gets it once, with
// the contact row's values kept; a new database already has it.
TEST_F(Schemas, AccessKeyColumnIsAddedOnceToAnOlderDatabase) {
    EXPECT_TRUE(UpgradeSysAddrOxrKey(dm.SQLMain));
    dm.SQLMain.Exec("ALTER TABLE SYS_ADDR DROP OXR_KEY");
    dm.SQLMain.ClearStatementCache();
    dm.SQLMain.Exec("INSERT INTO SYS_ADDR (ADDR_NO, NAME) VALUES (0, 'Ann')");
    for (int pass = 0; pass < 2; ++pass) {
        QString error;
        EXPECT_TRUE(UpgradeSysAddrOxrKey(dm.SQLMain, &error)) << error.toStdString();
    }
    EXPECT_TRUE(dm.UPD_REC("SYS_ADDR", "OXR_KEY", "0A1B2C3D", "ADDR_NO", 0, 0));
    const Variant row = dm.GET_REC("SYS_ADDR", "ADDR_NO", 0, Variant::List({"NAME", "OXR_KEY"}), 0);
    EXPECT_EQ(row[1], "Ann");
    EXPECT_EQ(row[2], "0A1B2C3D");
}

TEST_F(Schemas, ValuesOfTheRegisterFitTheirColumns) {
    // Dates go in as date values or as the database date texts.
    EXPECT_TRUE(dm.INS_REC(
        "ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO", "TAG_DATE", "BIRTH_DATE", "UPD_DATE_TIME"}),
        Variant::List({1, "012345678", QDate(2024, 1, 2), "03/04/2023", "12/31/2024 13:45:00"}), 0));
    Variant row = dm.GET_REC("ANIMAL", "ANIMAL_NO", 1, Variant::List({"BIRTH_DATE", "UPD_DATE_TIME"}), 0);
    EXPECT_EQ(row[1].toDate(), QDate(2023, 3, 4));
    EXPECT_EQ(row[2].toDateTime(), QDateTime(QDate(2024, 12, 31), QTime(13, 45)));
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 2);
    // A second replacement of the same old tag is refused by the key.
    EXPECT_TRUE(dm.INS_REC("TAG_REPL", Variant::List({"OLD_TAG", "NEW_TAG"}),
                           Variant::List({"012345678", "123456789"}), 0));
    EXPECT_FALSE(dm.INS_REC("TAG_REPL", Variant::List({"OLD_TAG", "NEW_TAG"}),
                            Variant::List({"012345678", "223456789"}), 0));
    // A reading is identified by animal and date.
    auto reading = Variant::List({"ANML_NO", "READ_DATE", "WGHT"});
    EXPECT_TRUE(dm.INS_REC("RFID_TRN", reading,
                           Variant::List({1, QDateTime(QDate(2024, 5, 1), QTime(8, 0)), 412.5}), 0));
    EXPECT_FALSE(dm.INS_REC("RFID_TRN", reading,
                            Variant::List({1, QDateTime(QDate(2024, 5, 1), QTime(8, 0)), 1.0}), 0));
}

TEST(NewDatabases, ToolMakesBothOnceAndNeverTouchesExistingOnes) {
    test::TempFolder tmp;
    const QString tool = QStringLiteral(OXR2_NEWDB_PATH);
    ASSERT_EQ(QProcess::execute(tool, {tmp.path()}), 0);
    ASSERT_TRUE(QFileInfo::exists(tmp.file("OXRKBV.FDB")));
    ASSERT_TRUE(QFileInfo::exists(tmp.file("STATIC.FDB")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("OXRKBV.FDB.part")));
    {
        FbDatabase db;
        db.database = tmp.file("OXRKBV.FDB");
        db.Open();
        db.Exec("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)");
    }
    ASSERT_EQ(QProcess::execute(tool, {tmp.path()}), 0);
    FbDatabase db;
    db.database = tmp.file("OXRKBV.FDB");
    db.Open();
    EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM LSKEEP").rows[0][0].toInt(), 1);
    EXPECT_THROW(CreateRegisterDatabase(tmp.file("OXRKBV.FDB")), FbError);
}

TEST(NewDatabases, ToolGivesTheCodeTableItsGenderAndDeathRows) {
    test::TempFolder tmp;
    ASSERT_EQ(QProcess::execute(QStringLiteral(OXR2_NEWDB_PATH), {tmp.path()}), 0);
    FbDatabase db;
    db.database = tmp.file("OXRKBV.FDB");
    db.Open();
    // Male on the lower code: the class window takes the first gender as "M".
    const ResultSet genders =
        db.Exec("SELECT CDE_NO, DESCR FROM CDETAB WHERE TAB_NO = 'GENDER' ORDER BY CDE_NO");
    ASSERT_EQ(genders.rows.size(), 2u);
    EXPECT_EQ(genders.rows[0][1].toString(), "Male");
    EXPECT_EQ(genders.rows[1][1].toString(), "Female");
    // Movements written without a reason carry 98.
    const ResultSet unknown = db.Exec("SELECT DESCR FROM CDETAB WHERE TAB_NO = 'DEATH' AND CDE_NO = 98");
    ASSERT_EQ(unknown.rows.size(), 1u);
    EXPECT_EQ(unknown.rows[0][0].toString(), "Unknown");
}

}  // namespace
