/*
 * Checks the numbered SQL statement library in two ways. Text tests call BuildSQLStatements
 * directly and compare the exact lines that each statement number and IntParam give. Row tests
 * fill a small register and static data set, open statements through the data module's pooled
 * queries as the windows do, and compare the returned columns. The catalogue ties each number to
 * its name, its database and the IntParam values that change its text, and it is checked against
 * the library's own list of numbers.
 */
#include "DbFixture.h"
#include "uSQLStateMents.h"

#include <QDate>
#include <climits>

using namespace oxr;

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// Builds into a fresh list and joins it with newlines, so an unknown number or variant yields an
// empty string.
QString Text(int no, int intParam) {
    QStringList l;
    return BuildSQLStatements(l, no, intParam, 0).join('\n');
}

// Every statement with the database it belongs to and the IntParam values
// that make a different text (numbers written into the text get one example).
struct Catalogued {
    int no;
    const char* name;
    // 0 for the register database (SQLMain), 1 for the static one (SQLLookup), the same values
    // SQLStatementDatabase returns.
    int db;
    // One IntParam per distinct text; where a number is written straight into the text, such as a
    // register number, one example value is enough.
    std::vector<int> variants;
};
// Built once on first use and shared by every test.
const std::vector<Catalogued>& Catalogue() {
    static const std::vector<Catalogued> c = {
        {1, "Keeper_For_Estab", 1, {0}},
        {4, "Sb_Active", 1, {0}},
        {7, "Cde_Gender", 0, {0}},
        {8, "Breed_", 1, {1, 12}},
        {9, "Sb_Siu_Act", 0, {0, 3, -2}},
        {12, "Act_Anml", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
        {14, "Reg", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {18, "Register_Animals", 0, {17}},
        {20, "Animals_On_Register", 0, {17}},
        {21, "Term", 0, {0}},
        {27, "Anml_Class", 0, {1, 12, -1}},
        {29, "Sum_Animals", 0, {1, 2}},
        {30, "LsKeep", 1, {1, 2, 3, 4, 5}},
        {31, "HerdLink", 1, {123456}},
        {32, "SubHerds", 0, {0}},
        {33, "EstabLink", 1, {123456}},
        {35, "Velmora_Class", 1, {1}},
        {38, "ProdType_", 1, {1}},
    };
    return c;
}

class SqlLibrary : public test::DbTest {
protected:
    // Opens a statement the way the windows do: library lines into a pooled
    // query on the statement's connection, parameters bound by name.
    ResultSet Open(int no, int intParam, const Params& params = {}) {
        // Any result other than 1 runs on the register side, so the statement's own database
        // decides both the query and the connection.
        const bool onStatic = SQLStatementDatabase(no) == 1;
        TSQLQuery& q = onStatic ? dm.LQuery1 : dm.QueryN(1);
        // The connection is set on every call, so a pooled query left on the other database by
        // earlier code still runs where the statement belongs.
        q.SetConnection(onStatic ? &dm.SQLLookup : &dm.SQLMain);
        // BuildSQLStatements replaces the query's lines rather than appending to them; the reused
        // list in the text test shows this when variant 2 of statement 29 leaves none of variant
        // 1's lines.
        BuildSQLStatements(q.SQL, no, intParam, 0);
        for (const auto& [name, value] : params) q.SetParam(name, value);
        q.Open();
        // Rows are copied out before Close because the pooled query is reused by the next Open.
        ResultSet r = q.Rows();
        q.Close();
        return r;
    }

    // One column of the rows as text, in the order returned.
    static QStringList Column(const ResultSet& r, const QString& name) {
        // indexOf gives -1 for a missing column; the failure is recorded and column 0 is read
        // instead, so the loop never indexes out of range.
        const int c = static_cast<int>(r.columns.indexOf(name));
        EXPECT_GE(c, 0) << name.toStdString();
        QStringList out;
        for (const auto& row : r.rows) {
            const Variant& v = row.at(static_cast<size_t>(c < 0 ? 0 : c));
            // Null is spelled <null> so it differs from an empty string, and other values are
            // trimmed so padded values compare with plain text.
            out << (v.isNull() ? QStringLiteral("<null>") : v.toString().trimmed());
        }
        return out;
    }

    // The small register and static data every row test reads.
    void Fill() {
        // Class 3 has no report group, class 4 belongs to animal type 2 while every inserted
        // animal is type 1, and class 5 is carried only by inactive animal 7.
        auto cls = [&](int no, int type, const char* desc, const char* gend, Variant grp, int velmora) {
            Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, GEND, RPT_GRP, ANML_CLASS) "
                "VALUES (:N, :T, :D, :G, :R, :V)",
                {{"N", no}, {"T", type}, {"D", desc}, {"G", gend}, {"R", grp}, {"V", velmora}});
        };
        cls(1, 1, "Cows", "F", "Adult", 10);
        cls(2, 1, "Bulls", "M", "Adult", 11);
        cls(3, 1, "Calves", "F", Variant(), 12);
        cls(4, 2, "Ewes", "F", "Sheep", 20);
        cls(5, 1, "Oxen", "M", "Adult", 13);  // carried only by a departed animal

        // Sub herds 1 and 2 are on establishment E1 and sub herd 3 is on E2.
        for (auto [no, estab, desc] :
             {std::tuple{1, "E1", "Camp North"}, {2, "E1", "Camp South"}, {3, "E2", "River"}})
            Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (:N, :E, :D)",
                {{"N", no}, {"E", estab}, {"D", desc}});

        struct A {
            int no;
            const char* active;
            const char* stat;
            Variant cls;
            Variant sub;
            int estab;
            int sb;
            int keeper;
        };
        // Each row differs from animal 1 in one thing, so each filter variant drops a known set: 3
        // has tag status T, 4 no sub herd, 5 no class, 8 establishment 502, 9 keeper 200. Tags are
        // T plus the zero-padded number, so animal 7 gets T07.
        const A animals[] = {
            {1, "A", "A", 1, 1, 501, 701, 100},
            {2, "A", "A", 1, 2, 501, 701, 100},  // once on an inventory register
            {3, "A", "T", 2, 1, 501, 702, 100},  // tag not yet applied
            {4, "A", "A", 2, Variant(), 501, 701, 100},
            {5, "A", "A", Variant(), 1, 501, 701, 100},
            {6, "A", "A", 3, 1, 501, 701, 100},  // class without report group
            {7, "I", "A", 5, 1, 501, 701, 100},  // gone
            {8, "A", "A", 1, 3, 502, 701, 100},
            {9, "A", "N", 1, 1, 501, 701, 200},   // another keeper, same establishment
            {10, "A", "A", 4, 1, 501, 701, 100},  // class of another animal type
        };
        // Animal type, breed and production type are fixed at 1, 3 and 4 for every animal.
        for (const A& a : animals)
            Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, "
                "ANIMAL_CLASS, "
                "SUB_HERD_NO, ESTAB_EDI, SB_EDI, LSKEEP_EDI, ANML_BREED, PRODTN_TYPE, SRC_REF) "
                "VALUES (:N, :TAG, :ACT, :STAT, 1, :CLS, :SUB, :E, :SB, :K, 3, 4, 'src')",
                {{"N", a.no},
                 {"TAG", QStringLiteral("T%1").arg(a.no, 2, 10, QLatin1Char('0'))},
                 {"ACT", a.active},
                 {"STAT", a.stat},
                 {"CLS", a.cls},
                 {"SUB", a.sub},
                 {"E", a.estab},
                 {"SB", a.sb},
                 {"K", a.keeper}});

        auto trn = [&](int animal, int seq, const char* type, int reg, Variant death) {
            Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, DEATH, "
                "REMARKS) "
                "VALUES (:A, :S, 1, :T, :R, :D, 'r')",
                {{"A", animal}, {"S", seq}, {"T", type}, {"R", reg}, {"D", death}});
        };
        // Animal 2 sits on inventory register 30 before register 10, which is why variant 8 of
        // statement 12 drops it; register 10 ends up holding animals 1, 2 and 10.
        trn(2, 1, "I", 30, Variant());  // an old inventory
        trn(2, 2, "A", 10, Variant());
        trn(1, 1, "A", 10, Variant());
        trn(10, 1, "A", 10, Variant());
        trn(4, 1, "A", 11, Variant());
        // The only transaction with a death value, read back through register 12.
        trn(4, 2, "T", 12, 2);

        struct R {
            int no;
            const char* type;
            const char* herd;
            QDate dep;
            QDate permit;
            const char* permitNo;
        };
        // H1 holds registers 1 to 3 of type A and 4 of type D, and 5 sits on H2. Dates and permit
        // numbers give a different sequence for each order: by DEP_DATE 3, 1, 2; by PERMIT_DATE 2,
        // 1, 3; by PERMIT_NO 2 (P300), 3 (P200), 1 (P100).
        const R registers[] = {
            {1, "A", "H1", {2024, 3, 1}, {2024, 1, 10}, "P100"},
            {2, "A", "H1", {2024, 2, 1}, {2024, 2, 20}, "P300"},
            {3, "A", "H1", {2024, 4, 1}, {2023, 12, 1}, "P200"},
            {4, "D", "H1", {2024, 5, 1}, {2024, 5, 1}, "P400"},
            {5, "A", "H2", {2024, 6, 1}, {2024, 6, 1}, "P500"},
        };
        for (const R& r : registers)
            Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, DEP_DATE, PERMIT_DATE, "
                "PERMIT_NO) "
                "VALUES (:N, :T, 'O', :H, :D, :PD, :P)",
                {{"N", r.no},
                 {"T", r.type},
                 {"H", r.herd},
                 {"D", r.dep},
                 {"PD", r.permit},
                 {"P", r.permitNo}});

        // Static side.
        struct K {
            const char* key;
            int edi;
            const char* name;
            const char* id;
            const char* stat;
        };
        // K3 is inactive (status N) and shares the ID prefix 7001 with K1, so a search for active
        // keepers by that prefix can find only K1.
        for (const K& k : {K{"K1", 100, "SMITH JOHN", "7001015800081", "Y"},
                           K{"K2", 200, "SMITH ANNA", "8002020000000", "Y"},
                           K{"K3", 300, "SMALL TOM", "7001019999999", "N"}})
            Sql("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, ID_NO, LSKEEP_STAT) VALUES (:K, "
                ":E, :N, :I, :S)",
                {{"K", k.key}, {"E", k.edi}, {"N", k.name}, {"I", k.id}, {"S", k.stat}}, 1);
        Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME, ESTAB_TYPE, REGION_IND) "
            "VALUES ('E1', 501, 'Green Farm', 'FARM', 'R1')",
            {}, 1);
        Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME, ESTAB_TYPE, REGION_IND) "
            "VALUES ('E2', 502, 'River Farm', 'FARM', 'R2')",
            {}, 1);
        Sql("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('SB1', 701)", {}, 1);
        Sql("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('SB2', 702)", {}, 1);
        struct H {
            const char* id;
            int edi;
            const char* keeper;
            const char* estab;
            const char* sb;
        };
        // K1 holds H1 and H2 on E1 and H3 on E2, and K2 holds H4 on E1, so E1 has three herds, two
        // of them K1's, using SB1 and SB2.
        for (const H& h : {H{"H1", 801, "K1", "E1", "SB1"}, H{"H2", 802, "K1", "E1", "SB2"},
                           H{"H3", 803, "K1", "E2", "SB1"}, H{"H4", 804, "K2", "E1", "SB1"}})
            Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE, REGION_IND) "
                "VALUES (:H, :E, :K, :C, :S, 'HR')",
                {{"H", h.id}, {"E", h.edi}, {"K", h.keeper}, {"C", h.estab}, {"S", h.sb}}, 1);
        // Two type 1 breeds and one of type 2, so the type 1 list holds Angus and Nguni only.
        for (auto [breed, type, desc] : {std::tuple{1, 1, "Nguni"}, {2, 1, "Angus"}, {1, 2, "Merino"}})
            Sql("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (:B, :T, :D)",
                {{"B", breed}, {"T", type}, {"D", desc}}, 1);
    }
};

// A typo in any line, or a column the schema lacks, fails here: every
// statement and variant is prepared on a fresh database of its own kind.
TEST_F(SqlLibrary, EveryStatementAndVariantPreparesOnItsDatabase) {
    // Numbers are gathered in catalogue order and must equal SQLStatementNumbers, so a statement
    // added to the library fails here until it is catalogued.
    QList<int> numbers;
    for (const Catalogued& c : Catalogue()) {
        numbers << c.no;
        EXPECT_EQ(SQLStatementName(c.no), QString::fromLatin1(c.name));
        EXPECT_EQ(SQLStatementDatabase(c.no), c.db) << c.name;
        FbDatabase& db = c.db == 0 ? dm.SQLMain : dm.SQLLookup;
        for (int v : c.variants) {
            const QString sql = Text(c.no, v);
            ASSERT_FALSE(sql.isEmpty()) << c.name << " " << v;
            // A failure is recorded and the loop goes on, so one run reports every bad variant
            // together with its full text.
            try {
                db.Prepare(sql);
            } catch (const FbError& e) {
                ADD_FAILURE() << c.name << " variant " << v << ": " << e.message().toStdString() << "\n"
                              << sql.toStdString();
            }
        }
    }
    EXPECT_EQ(SQLStatementNumbers(), numbers);
}

TEST(SqlLibraryText, LinesAreWrittenAsStoredWithNumbersJoinedIn) {
    struct Case {
        int no;
        int param;
        QStringList lines;
    };
    // Whole line lists are compared, so spacing, line breaks and where the number is joined into a
    // line all count.
    const Case cases[] = {
        {8, 1, {"SELECT  * ", "FROM LIT_BREED ", "WHERE ANML_TYPE = 1", "ORDER BY BREED_DESC "}},
        {27, 1, {"SELECT * ", "FROM   ANML_CLASS ", "WHERE ANML_TYPE = 1ORDER BY CLASS_DESC "}},
        {35, 1, {"SELECT * FROM LIT_CLASS WHERE ANML_TYPE = 1"}},
        {20,
         42,
         {"SELECT DISTINCT ANIMAL_TRN.ANIMAL_NO ", "FROM ANIMAL_TRN  ",
          "WHERE (ANIMAL_TRN.REGISTER_NO = 42) "}},
        {9,
         0,
         {"SELECT ", "  DISTINCT ANML_CLASS.CLASS_NO, ", "  ANML_CLASS.CLASS_DESC ", "FROM ", "  ANIMAL ",
          "  INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) ",
          "WHERE ANIMAL.ANIMAL_ACTIVE = 'A' ", "  ORDER BY CLASS_DESC "}},
        {14,
         10,
         {"SELECT ", "  REGISTER.REGISTER_NO, REG_STAT, ", "  REGISTER.PERMIT_NO ", "FROM ", "  REGISTER ",
          "WHERE ", "  (REGISTER.REGISTER_TYPE = 'D') AND ", "  (REGISTER.HERD_ID = :HERD_ID) ",
          "ORDER BY REGISTER.PERMIT_NO DESCENDING "}},
        {14,
         4,
         {"SELECT ", "  REGISTER.REGISTER_NO, REG_STAT, ", "  REGISTER.DEP_DATE ", "FROM ", "  REGISTER ",
          "WHERE ", "  (REGISTER.REGISTER_TYPE = 'T') AND ", "  (REGISTER.HERD_ID = :HERD_ID) ",
          "ORDER BY REGISTER.DEP_DATE DESCENDING "}},
        {30,
         3,
         {"SELECT ", "  *  ", "FROM ", "LIT_LSKEEP ", "WHERE ", "  LIT_LSKEEP.FULL_NAME STARTING WITH :NAME ",
          "  AND ", "  LIT_LSKEEP.ID_NO STARTING WITH :ID ", "  AND LIT_LSKEEP.LSKEEP_STAT = 'Y' ",
          "ORDER BY ", " FULL_NAME "}},
    };
    for (const Case& c : cases) {
        QStringList l;
        EXPECT_EQ(BuildSQLStatements(l, c.no, c.param, 0), c.lines) << c.no << " " << c.param;
    }

    // The same list is reused below; each check reads only the lines of the latest call, which
    // holds because each call replaces the list.
    QStringList l;
    BuildSQLStatements(l, 9, 7, 0);
    EXPECT_EQ(l.value(6), "WHERE (ANIMAL.SUB_HERD_NO = 7) AND (ANIMAL.ANIMAL_ACTIVE = 'A') ");
    BuildSQLStatements(l, 12, 7, 0);
    EXPECT_EQ(
        l.mid(14),
        QStringList({"  AND (ANIMAL.ESTAB_EDI   = :ESTAB_EDI) ", "  AND (ANIMAL.ANIMAL_CLASS = :ANML_CLASS) ",
                     "  AND (ANIMAL.SUB_HERD_NO = :SUB_HERD_NO) ", "ORDER BY ANIMAL.TAG_NO "}));
    BuildSQLStatements(l, 12, 4, 0);
    // Variant 4 writes its establishment line with different spacing from variant 7, so the two
    // are separate texts.
    EXPECT_EQ(l.value(14), "  AND (ANIMAL.ESTAB_EDI    = :ESTAB_EDI) ");
    BuildSQLStatements(l, 29, 1, 0);
    // Variant 1 names SUB_HERD_DESC twice, as the second line and as the third from last, and
    // variant 2 does not name it at all.
    EXPECT_EQ(l.count("  SUB_HERD.SUB_HERD_DESC, "), 2);
    EXPECT_EQ(l.value(1), "  SUB_HERD.SUB_HERD_DESC, ");
    EXPECT_EQ(l.value(l.size() - 3), "  SUB_HERD.SUB_HERD_DESC, ");
    BuildSQLStatements(l, 29, 2, 0);
    EXPECT_EQ(l.count("  SUB_HERD.SUB_HERD_DESC, "), 0);
}

TEST(SqlLibraryText, UnknownNumbersAndMissingVariantsLeaveTheListEmpty) {
    // Unknown statement numbers, numbers at both int limits, and variants a statement lacks: 0, 13
    // and negative values for statement 14, and 0 and INT_MIN for statement 30.
    const std::pair<int, int> calls[] = {{0, 0},        {2, 1},       {13, 0},      {39, 1},  {-1, 0},
                                         {INT_MAX, 0},  {INT_MIN, 0}, {14, 0},      {14, 13}, {14, -3},
                                         {14, INT_MIN}, {30, 0},      {30, INT_MIN}};
    for (auto [no, param] : calls) {
        // The list starts non-empty, so an unknown call cannot pass by handing back earlier text.
        QStringList l = {"SELECT * FROM ANIMAL"};
        EXPECT_TRUE(BuildSQLStatements(l, no, param, 0).isEmpty()) << no << " " << param;
    }
    EXPECT_EQ(SQLStatementDatabase(2), -1);
    EXPECT_TRUE(SQLStatementName(2).isEmpty());
    // Extreme numbers are written into the text as they are.
    EXPECT_TRUE(Text(18, INT_MIN).contains("(ANIMAL_TRN.REGISTER_NO = -2147483648) "));
    // INT_MAX gives statement 30 the same text as variant 4.
    EXPECT_EQ(Text(30, INT_MAX), Text(30, 4));
}

TEST_F(SqlLibrary, ActiveAnimalsOfAKeeperByFilterVariant) {
    Fill();
    struct Case {
        int variant;
        Params params;
        QStringList tags;
    };
    // LSKEEP_EDI 100 is added to every case, so animal 9 (keeper 200) and inactive animal 7 never
    // appear. For example, variant 5 (SB 701, sub herd 1) gives T01, T05, T06 and T10, while T03
    // drops out because its SB is 702.
    const Case cases[] = {
        {0, {}, {"T01", "T02", "T03", "T04", "T05", "T06", "T08", "T10"}},
        {9, {}, {"T01", "T02", "T03", "T04", "T05", "T06", "T08", "T10"}},
        {1, {{"ESTAB_EDI", 501}}, {"T01", "T02", "T03", "T04", "T05", "T06", "T10"}},
        {2, {{"SB_EDI", 702}}, {"T03"}},
        {3, {{"SUB_HERD_NO", 1}}, {"T01", "T03", "T05", "T06", "T10"}},
        {4, {{"ESTAB_EDI", 501}, {"ANML_CLASS", 1}}, {"T01", "T02"}},
        {5, {{"SB_EDI", 701}, {"SUB_HERD_NO", 1}}, {"T01", "T05", "T06", "T10"}},
        {6, {{"ESTAB_EDI", 501}, {"SUB_HERD_NO", 2}}, {"T02"}},
        {7, {{"ESTAB_EDI", 501}, {"ANML_CLASS", 1}, {"SUB_HERD_NO", 1}}, {"T01"}},
        // Applied tags only, and never an animal once counted on an inventory.
        {8, {{"ESTAB_EDI", 501}}, {"T01", "T04", "T05", "T06", "T10"}},
    };
    for (const Case& c : cases) {
        Params p = c.params;
        p.push_back({"LSKEEP_EDI", 100});
        EXPECT_EQ(Column(Open(12, c.variant, p), "TAG_NO"), c.tags) << "variant " << c.variant;
    }
    // Animals without a management herd or a class stay, with Null descriptions.
    const ResultSet all = Open(12, 0, {{"LSKEEP_EDI", 100}});
    // Rows come in tag order, so index 3 is T04, which has no sub herd, and index 4 is T05, which
    // has no class.
    EXPECT_EQ(Column(all, "SUB_HERD_DESC").value(3), "<null>");
    EXPECT_EQ(Column(all, "CLASS_DESC").value(4), "<null>");
    EXPECT_EQ(Column(all, "CLASS_DESC").value(0), "Cows");
}

TEST_F(SqlLibrary, ClassesOfActiveAnimalsOncePerClass) {
    Fill();
    // IntParam is the sub herd number and only active animals count: Oxen never appear, sub herd 2
    // holds only T02 (Cows), and sub herd 99 has no animals.
    EXPECT_EQ(Column(Open(9, 0), "CLASS_DESC"), QStringList({"Bulls", "Calves", "Cows", "Ewes"}));
    EXPECT_EQ(Column(Open(9, 1), "CLASS_DESC"), QStringList({"Bulls", "Calves", "Cows", "Ewes"}));
    EXPECT_EQ(Column(Open(9, 2), "CLASS_DESC"), QStringList({"Cows"}));
    EXPECT_TRUE(Open(9, 99).rows.empty());
}

TEST_F(SqlLibrary, AnimalSummaryPerManagementHerdOrOverAll) {
    Fill();
    auto rows = [&](int variant) {
        const ResultSet r = Open(29, variant, {{"ESTAB_EDI", 501}});
        QStringList out;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const Variant& v : row) cells << v.toString().trimmed();
            out << cells.join('|');
        }
        // Sorted, so only the set of rows is compared and not the order the statement returns them
        // in.
        out.sort();
        return out;
    };
    EXPECT_EQ(rows(1), QStringList({"Camp North|Adult|Bulls|1", "Camp North|Adult|Cows|2",
                                    "Camp North|Sheep|Ewes|1", "Camp South|Adult|Cows|1"}));
    // The over-all variant sums across the herds: 2 Cows in Camp North plus 1 in Camp South gives
    // 3. The sub herd column is gone from this result.
    EXPECT_EQ(rows(2), QStringList({"Adult|Bulls|1", "Adult|Cows|3", "Sheep|Ewes|1"}));
    EXPECT_EQ(Open(29, 2, {{"ESTAB_EDI", 501}}).columns, QStringList({"RPT_GRP", "CLASS_DESC", "QTY"}));
}

TEST_F(SqlLibrary, RegistersOfAHerdNewestFirstByTheChosenColumn) {
    Fill();
    struct Case {
        int code;
        const char* column;
        QStringList numbers;
    };
    // Codes 1, 5 and 9 choose type A ordered by DEP_DATE, PERMIT_DATE and PERMIT_NO. Code 2
    // returns only register 4, the one type D register, and code 3 finds nothing on H1. Register 5
    // never shows because it is on H2.
    const Case cases[] = {
        {1, "DEP_DATE", {"3", "1", "2"}},
        {5, "PERMIT_DATE", {"2", "1", "3"}},
        {9, "PERMIT_NO", {"2", "3", "1"}},
        {2, "DEP_DATE", {"4"}},
        {3, "DEP_DATE", {}},
    };
    for (const Case& c : cases) {
        const ResultSet r = Open(14, c.code, {{"HERD_ID", "H1"}});
        EXPECT_EQ(r.columns, QStringList({"REGISTER_NO", "REG_STAT", c.column})) << c.code;
        EXPECT_EQ(Column(r, "REGISTER_NO"), c.numbers) << c.code;
    }
}

TEST_F(SqlLibrary, AnimalsOfARegisterWithTheirClassOfTheSameType) {
    Fill();
    // Register 10 holds animals 1, 2 and 10. 10 is the ANML_CLASS value of class 1, while animal
    // 10's class is of animal type 2, so its class columns come back Null.
    const ResultSet r = Open(18, 10);
    EXPECT_EQ(Column(r, "TAG_NO"), QStringList({"T01", "T02", "T10"}));
    EXPECT_EQ(Column(r, "ANML_CLASS"), QStringList({"10", "10", "<null>"}));
    EXPECT_EQ(Column(r, "GEND"), QStringList({"F", "F", "<null>"}));
    EXPECT_EQ(Column(Open(18, 12), "DEATH"), QStringList({"2"}));

    QStringList numbers = Column(Open(20, 10), "ANIMAL_NO");
    // Sorted as text, so 10 comes between 1 and 2.
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"1", "10", "2"}));
    EXPECT_TRUE(Open(20, 999).rows.empty());
}

TEST_F(SqlLibrary, KeepersByPrefixOrKeyOnlyWhenActive) {
    Fill();
    struct Case {
        int variant;
        Params params;
        QStringList names;
    };
    // Variant 1 searches by ID prefix, 2 by name prefix, 3 by both, and 4 and 7 by key. K3 never
    // appears because it is inactive, even when its name, ID or key matches.
    const Case cases[] = {
        {1, {{"ID", "700101"}}, {"SMITH JOHN"}},
        {2, {{"NAME", "SM"}}, {"SMITH ANNA", "SMITH JOHN"}},
        {2, {{"NAME", "smith"}}, {}},  // prefixes are case-sensitive
        {3, {{"NAME", "SMITH"}, {"ID", "800"}}, {"SMITH ANNA"}},
        {3, {{"NAME", "SMALL"}, {"ID", "7001"}}, {}},
        {4, {{"KEY", "K1"}}, {"SMITH JOHN"}},
        {7, {{"KEY", "K2"}}, {"SMITH ANNA"}},
        {4, {{"KEY", "K3"}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Column(Open(30, c.variant, c.params), "FULL_NAME"), c.names) << c.variant;
}

TEST_F(SqlLibrary, HoldingsOfAKeeperFromTheStaticDatabase) {
    Fill();
    // A keeper with two herds on the establishment comes once per herd.
    EXPECT_EQ(Column(Open(1, 0, {{"ESTAB_CDE", "E1"}}), "LSKEEP_KEY").count("K1"), 2);
    EXPECT_EQ(Open(1, 0, {{"ESTAB_CDE", "E1"}}).rows.size(), 3u);

    // Keeper 100 is K1, whose herds are H1, H2 and H3.
    QStringList herds = Column(Open(31, 100), "HERD_ID");
    herds.sort();
    EXPECT_EQ(herds, QStringList({"H1", "H2", "H3"}));
    // K1's three herds lie on E1 and E2, and each establishment name appears once.
    QStringList estabs = Column(Open(33, 100), "ESTAB_NAME");
    estabs.sort();
    EXPECT_EQ(estabs, QStringList({"Green Farm", "River Farm"}));

    // K1's herds on establishment 501 use SB1 and SB2, giving 701 and 702.
    QStringList brands = Column(Open(4, 0, {{"LSKEEP_EDI", 100}, {"ESTAB_EDI", 501}}), "SB_EDI");
    brands.sort();
    EXPECT_EQ(brands, QStringList({"701", "702"}));

    EXPECT_EQ(Column(Open(8, 1), "BREED_DESC"), QStringList({"Angus", "Nguni"}));
    // Statement 27 reads the class table itself, so Oxen appear although no active animal carries
    // them, while Ewes, being type 2, do not.
    EXPECT_EQ(Column(Open(27, 1), "CLASS_DESC"), QStringList({"Bulls", "Calves", "Cows", "Oxen"}));
    EXPECT_EQ(Column(Open(32, 0, {{"ID", "E1"}}), "SUB_HERD_DESC"),
              QStringList({"Camp North", "Camp South"}));
}

}  // namespace
