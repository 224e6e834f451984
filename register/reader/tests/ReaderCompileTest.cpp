// Every program the register can write compiles with the reader manager's
// compiler without a diagnostic, and its "RDX.$$$" loads with each value in
// its own column.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AppCompiler.h"
#include "DataFileLoader.h"
#include "ReaderDatabase.h"
#include "ReaderPrograms.h"

using namespace oxr;

namespace {

// Records everything the compiler or loader would tell the user, so a test can require an empty
// log and no messages. It refuses every OK/Cancel question, chooses no file and reports itself
// unattended.
struct SilentHost : rdx::ICompilerHost {
    std::string log;
    std::vector<std::string> messages;
    void AppendLog(const std::string& text) override { log += text; }
    int ReportMessage(const std::string& text, const std::string&, rdx::MessageKind) override {
        messages.push_back(text);
        return 1;
    }
    bool AskOkCancel(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> ChooseOpenFile(const std::string&) override { return std::nullopt; }
    void CompileFailed() override {}
    bool IsUnattended() const override { return true; }
};

// Appends 1 to n to the stem, e.g. Numbered("K", 3) gives K1, K2, K3. An n below 1 gives an empty
// list.
QStringList Numbered(const QString& stem, int n) {
    QStringList l;
    for (int i = 1; i <= n; ++i) l << stem + QString::number(i);
    return l;
}

// Holds the outcome of one compile and load. Because it lives on the heap, host keeps its address
// while the loader points at it. When rc is nonzero, columns and image stay empty, and line and
// lineText name the failing program line.
struct Compiled {
    int rc = 0;
    int line = 0;
    std::string lineText;
    std::vector<rdx::ColumnInfo> columns;
    std::vector<uint8_t> image;
    uint32_t applicationEnd = 0;
    int databaseBytes = 0;
    SilentHost host;
};

// Compiles the program and loads the database lines as a send does.
std::unique_ptr<Compiled> CompileAndLoad(const QStringList& program, const QStringList& database) {
    auto c = std::make_unique<Compiled>();
    rdx::AppCompiler compiler(rdx::kMemory524k);
    const QByteArray text = ProgramText(program);
    c->rc = compiler.CompileText(std::string_view(text.constData(), size_t(text.size())));
    // FinishImage runs only after CompileText has succeeded, so rc holds the first failure.
    if (c->rc == 0) c->rc = compiler.FinishImage(false);
    c->line = compiler.lineNumber();
    if (c->rc != 0) {
        // The compiler's line number is 1-based. A line outside the program leaves lineText empty.
        if (c->line >= 1 && c->line <= program.size()) c->lineText = program[c->line - 1].toStdString();
        return c;
    }
    c->columns = compiler.tableColumns();
    c->applicationEnd = compiler.applicationEnd();
    // The database lines are written as RDX.$$$ in a temporary folder. The folder is deleted when
    // this block ends, after IncludeDatabase has returned.
    if (!database.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath("RDX.$$$");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(ProgramText(database));
        f.close();
        rdx::DataFileLoader loader;
        rdx::DataLoadContext ctx;
        ctx.image = compiler.image();
        ctx.applicationEnd = c->applicationEnd;
        ctx.tableColumns = &c->columns;
        ctx.separator = compiler.separator();
        ctx.databasePath = path.toStdString();
        ctx.applicationPath = dir.filePath("RDX.TXT").toStdString();
        ctx.host = &c->host;
        // databaseBytes is whatever IncludeDatabase returns. The test compares it with the record
        // length times the record count.
        c->databaseBytes = loader.IncludeDatabase(ctx);
    }
    // The image is taken after the database step, so Field reads records from applicationEnd
    // onward.
    c->image = compiler.image();
    return c;
}

// Field i of record r as the reader holds it (up to the first zero byte).
std::string Field(const Compiled& c, int record, int column) {
    // The record length is the sum of all column lengths, and a column's offset is the sum of the
    // columns before it. With columns of 9, 20 and 10, the length is 39 and column 2 starts at 29,
    // so record 1, column 2 sits at applicationEnd + 68. strnlen returns the whole column when it
    // holds no zero byte.
    uint32_t length = 0, at = 0;
    for (size_t i = 0; i < c.columns.size(); ++i) {
        if (int(i) == column) at = length;
        length += uint32_t(c.columns[i].length);
    }
    const char* p = reinterpret_cast<const char*>(c.image.data()) + c.applicationEnd + record * length + at;
    return std::string(p, strnlen(p, size_t(c.columns[size_t(column)].length)));
}

// Returns -1 when no column has the name.
int ColumnIndex(const Compiled& c, const std::string& name) {
    for (size_t i = 0; i < c.columns.size(); ++i)
        if (c.columns[i].name == name) return int(i);
    return -1;
}

// Newest first: i = 0 gives 3 Aug 2024 at 300 kg, and i = 4 gives 3 Apr 2024 at 260 kg, which the
// history test expects in VAR6.
QList<TWeighing> EightWeighings() {
    QList<TWeighing> w;
    for (int i = 0; i < 8; ++i) w << TWeighing{QDate(2024, 8 - i, 3), 300.0 - i * 10};
    return w;
}

// Animals covering the record shapes: 8- and 9-digit tags, a VID to cut, a
// dam with calves, eight weighings, values with the reader's syntax in them.
QList<TExtendedAnimal> ExtendedAnimals() {
    // Animal a carries a VID, a remark with a semicolon, quotes and a newline, and two calves, one
    // without a birth date. Animal b has a nine-digit tag, names a as its dam and has eight
    // weighings. Animal c sets only tag, herd and class.
    TExtendedAnimal a;
    a.tag = "12345678";
    a.herd = "NORTH CAMP";
    a.classDesc = "COWS";
    a.vid = "09-0012";
    a.sbCde = "SB1";
    a.birthDate = QDate(2019, 3, 1);
    a.remark = "lame; \"hind\"\nleg";
    a.lskeepKey = "k1";
    a.calves = {{QDate(2023, 1, 5), "223456789", "F"}, {QDate(), "22345670", "M"}};
    TExtendedAnimal b;
    b.tag = "123456789";
    b.herd = "SOUTH";
    b.classDesc = "HEIFERS";
    b.sbCde = "SB2";
    b.lskeepKey = "K2";
    b.damTag = "12345678";
    b.weighings = EightWeighings();
    TExtendedAnimal c;
    c.tag = "87654321";
    c.herd = "EAST";
    c.classDesc = "BULLS";
    return {a, b, c};
}

// The VIDs are "09-0012", none and "NODASH". The test expects the first to read back as WGHT
// "0012" and BRY "09", and the third to leave WGHT empty.
QList<TKcrAnimal> KcrAnimals() {
    return {{"12345678", "COWS", QString("09-0012"), "K1", "SB1"},
            {"123456789", "HEIFERS", std::nullopt, "K2", "SB2"},
            {"87654321", "BULLS", QString("NODASH"), "K1", "SB1"}};
}

// With longKeys the keepers are named from "KEEPER-KEY-00". With syntaxInValues the first class,
// keeper and brand get separators and quotes, and one keeper is listed twice.
struct Lists {
    int keepers, brands, classes;
    bool history;
    bool longKeys = false;
    bool syntaxInValues = false;
};

}  // namespace

TEST(ReaderProgramCompile, EveryObservationProgramCompilesAndItsDatabaseLoads) {
    const Lists shapes[] = {
        {1, 0, 9, false},  {1, 1, 10, true}, {3, 3, 25, false},        {3, 1, 9, true},
        {1, 3, 10, false}, {3, 0, 25, true}, {12, 12, 25, true, true}, {2, 2, 9, true, false, true},
    };
    const TReaderSwitches switches[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const QStringList herds = Numbered("HERD NUMBER ", 120);
    int programs = 0;
    // 3 modes × 4 switch pairs × 2 tag lengths × 2 fast settings × 8 shapes gives 384 programs,
    // the count checked at the end.
    for (TObservationMode mode : {TObservationMode::Basic, TObservationMode::Kcr, TObservationMode::Extended})
        for (const TReaderSwitches& sw : switches)
            for (bool nine : {false, true})
                for (bool fast : {false, true})
                    for (const Lists& s : shapes) {
                        TObservationProgramInput in;
                        in.mode = mode;
                        in.nineDigit = nine;
                        in.fastPrep = fast;
                        in.switches = sw;
                        in.classes = Numbered("CLASS NAME ", s.classes);
                        in.keepers = Numbered(s.longKeys ? "KEEPER-KEY-00" : "K", s.keepers);
                        in.brands = Numbered("BRAND", s.brands);
                        if (s.syntaxInValues) {
                            in.classes[0] = "A;B,C\"D";
                            in.keepers[0] = "K;1,\"x\"\r\n";
                            in.brands[0] = "S\"B,1;";
                            // Only the shape with syntaxInValues sets this, and it has two
                            // keepers, so in.keepers[1] exists.
                            in.keepers << in.keepers[1];  // a keeper met twice
                        }
                        in.herds = herds;
                        in.establishment = "EST;1";
                        in.history = s.history;
                        in.version = "2.0.0.0";

                        QStringList database;
                        TRecordOptions o;
                        o.nineDigit = nine;
                        o.establishment = in.establishment;
                        o.history = s.history;
                        o.today = QDate(2024, 9, 1);
                        QStringList tags;
                        // Basic mode writes no database lines, so only the compile checks apply to
                        // it (see the continue below).
                        if (mode == TObservationMode::Extended) {
                            for (const auto& a : ExtendedAnimals()) tags << a.tag;
                            database = ExtendedRecordLines(ExtendedAnimals(), o);
                        } else if (mode == TObservationMode::Kcr) {
                            for (const auto& a : KcrAnimals()) tags << a.tag;
                            database = KcrRecordLines(KcrAnimals(), o);
                        }
                        in.nineDigitTagWritten = AnyNineDigitTag(tags, nine);

                        const TReaderProgram p = ObservationProgram(in);
                        const auto c = CompileAndLoad(p.lines, database);
                        const std::string what =
                            "mode " + std::to_string(int(mode)) + " scale " + std::to_string(sw.scale) +
                            " bt " + std::to_string(sw.btSend) + " nine " + std::to_string(nine) + " fast " +
                            std::to_string(fast) + " keepers " + std::to_string(s.keepers) + " brands " +
                            std::to_string(s.brands) + " classes " + std::to_string(s.classes) + " W " +
                            std::to_string(s.history);
                        ++programs;
                        // ASSERT stops the test at the first program that fails, reporting its
                        // settings and the failing program line.
                        ASSERT_EQ(c->rc, 0) << what << " line " << c->line << ": " << c->lineText;
                        EXPECT_EQ(c->host.log, "") << what;
                        EXPECT_TRUE(c->host.messages.empty()) << what;
                        if (database.isEmpty()) continue;
                        uint32_t recordLength = 0;
                        for (const auto& col : c->columns) recordLength += uint32_t(col.length);
                        // Every record fills the whole record length, whatever its values.
                        ASSERT_EQ(c->databaseBytes, int(recordLength) * database.size()) << what;
                        for (int r = 0; r < database.size(); ++r) {
                            // Exactly the TABLE's fields, each in its column.
                            const QStringList fields = database[r].split(u';');
                            // A record must split into exactly one field per column, so semicolons
                            // inside values must not reach the database text.
                            ASSERT_EQ(fields.size(), qsizetype(c->columns.size())) << what << " record " << r;
                            // Column 0 holds the tag as FixTagForNCA gives it for this nine-digit
                            // setting.
                            EXPECT_EQ(Field(*c, r, 0), FixTagForNCA(tags[r], nine).toStdString()) << what;
                            // The establishment "EST;1" comes back as "EST 1", with its separator
                            // turned into a space.
                            EXPECT_EQ(Field(*c, r, ColumnIndex(*c, "EST")), "EST 1") << what;
                        }
                        if (mode == TObservationMode::Kcr) {
                            EXPECT_EQ(Field(*c, 0, ColumnIndex(*c, "WGHT")), "0012");
                            EXPECT_EQ(Field(*c, 0, ColumnIndex(*c, "BRY")), "09");
                            EXPECT_EQ(Field(*c, 2, ColumnIndex(*c, "WGHT")), "");
                        } else {
                            EXPECT_EQ(Field(*c, 0, ColumnIndex(*c, "VID")), "09-0012");
                            // The remark's semicolon and newline each become a space, while its
                            // quotes stay.
                            EXPECT_EQ(Field(*c, 0, ColumnIndex(*c, "RMK")), "lame  \"hind\" leg");
                            EXPECT_EQ(Field(*c, 1, ColumnIndex(*c, "DAM")), "12345678");
                            if (s.history) {
                                EXPECT_EQ(Field(*c, 1, ColumnIndex(*c, "VAR1")), "Age: ? 8 x Wgh");
                                EXPECT_EQ(Field(*c, 1, ColumnIndex(*c, "VAR6")), "03 Apr 24 260kg");
                                EXPECT_EQ(Field(*c, 0, ColumnIndex(*c, "VAR3")), "22345670 ??? ?? M");
                            }
                        }
                    }
    EXPECT_EQ(programs, 3 * 4 * 2 * 2 * 8);
}

TEST(ReaderProgramCompile, RegisterProgramsCompileWith150PermitsAnd120Herds) {
    const TReaderSwitches switches[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    QList<TPermitEntry> permits;
    for (int i = 1; i <= 150; ++i)
        permits << TPermitEntry{i, QStringLiteral("P%1").arg(i, 6, 10, QChar(u'0'))};
    permits << TPermitEntry{151, "PERMIT;NO,\"LONG\"X"};
    for (const TReaderSwitches& sw : switches)
        for (bool nine : {false, true}) {
            TDepartureProgramInput d;
            d.nineDigit = nine;
            d.switches = sw;
            d.version = "2.0.0.0";
            // Each departure program is compiled with only the first permit and with all 151.
            for (const QList<TPermitEntry>& list : {permits.mid(0, 1), permits}) {
                d.permits = list;
                const auto c = CompileAndLoad(DepartureProgram(d).lines, {});
                ASSERT_EQ(c->rc, 0) << "departure line " << c->line << ": " << c->lineText;
                EXPECT_EQ(c->host.log, "");
            }
            for (bool fast : {false, true})
                for (int classes : {9, 10, 25})
                    for (int herds : {3, 120}) {
                        TArrivalProgramInput a;
                        a.nineDigit = nine;
                        a.fastPrep = fast;
                        a.switches = sw;
                        a.version = "2.0.0.0";
                        a.permits = permits;
                        a.classes = Numbered("CLASS NAME ", classes);
                        // The herd names contain a comma, the reader's separator, to check it does
                        // not break the arrival program.
                        a.herds = Numbered("HERD,NO ", herds);
                        const auto c = CompileAndLoad(ArrivalProgram(a).lines, {});
                        ASSERT_EQ(c->rc, 0) << "arrival line " << c->line << ": " << c->lineText;
                        EXPECT_EQ(c->host.log, "");
                    }
        }
}
