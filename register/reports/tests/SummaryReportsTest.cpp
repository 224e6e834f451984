// The summaries and histories, through their menu commands.
#include "ReportFixture.h"
#include "uReportCommands.h"

#include <QRegularExpression>

namespace oxr::test {
namespace {

class SummaryReports : public ReportTest {
protected:
    SummaryReports() {
        StaticData();
        // SelectHerd records the mode each command asks for and returns the fixture's selection,
        // which a test may change or reset.
        hooks.SelectHerd = [this](int mode) {
            modes.push_back(mode);
            return selection;
        };
        // RunReport records the report number and keeps the rendered pages of the most recent
        // report.
        hooks.RunReport = [this](TRvSystem& rv) {
            reports.push_back(rv.ReportToPrint());
            pages = Render(rv);
        };
        hooks.OpenTextFile = [this](const QString& path) { opened << path; };
    }

    TReportHooks hooks;
    // Establishment EDI 101 (Green Farm) for January 2024.
    std::optional<TReportSelection> selection =
        TReportSelection{101, QStringLiteral("Green Farm"), QDate(2024, 1, 1), QDate(2024, 1, 31)};
    std::vector<int> modes, reports;
    QStringList pages, opened;
};

TEST_F(SummaryReports, AnimalSummaryBySubHerdAndClass) {
    // Camp North: 2 cows, 1 bull (group Adult), 1 calf (Young); Camp South: 2 calves.
    for (int cls : {1, 1, 2, 3}) AddAnimal(QString::number(200000000 + Count("ANIMAL") + 1), 1, cls, 1);
    for (int i = 0; i < 2; ++i) AddAnimal(QString::number(200000100 + i), 1, 3, 2);
    AnimalSummaryClick(dm, hooks);
    // The animal summary asks for selection mode 4 and runs report 6.
    EXPECT_EQ(modes, std::vector<int>{4});
    ASSERT_EQ(reports, std::vector<int>{6});
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains("ANIMAL SUMMARY"));
    EXPECT_TRUE(p.contains("Selection: Green Farm"));
    EXPECT_TRUE(p.contains(QRegularExpression("Camp North +Class +Qty +Group +Total")));
    // The Adult group's sum stands on its last class only.
    EXPECT_TRUE(p.contains(QRegularExpression("\n +Bulls +1 *\n")));
    EXPECT_TRUE(p.contains(QRegularExpression("\n +Cows +2 +Adult +3 *\n")));
    EXPECT_TRUE(p.contains(QRegularExpression("Calves +1 +Young +1")));
    EXPECT_TRUE(p.contains(QRegularExpression("Camp South +Class")));
    EXPECT_TRUE(p.contains(QRegularExpression("Calves +2 +Young +2")));
    EXPECT_TRUE(p.contains(QRegularExpression("Class Summary +Class")));
    EXPECT_TRUE(p.contains(QRegularExpression("Calves +3 +Young +3")));
    const QRegularExpressionMatch totals =
        QRegularExpression("Total +4[\\s\\S]*Total +2[\\s\\S]*Total +6").match(p);
    EXPECT_TRUE(totals.hasMatch()) << p.toStdString();
}

TEST_F(SummaryReports, NoKeeperNoReport) {
    // With no keeper left, both commands stop with the same message before asking for a selection.
    Sql("DELETE FROM LSKEEP");
    AnimalSummaryClick(dm, hooks);
    MovementHistoryClick(dm, hooks);
    EXPECT_TRUE(modes.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(dialogs.Messages(), QStringList(2, "First please link at least one valid Livestock Keeper!"));
}

TEST_F(SummaryReports, RegisterSummaryTotalsOfTheEstablishmentsRegisters) {
    auto reg = [&](const char* type, const char* permit, QDateTime when, int herd, int animals) {
        const int r = AddRegister(type, permit, when, herd);
        for (int i = 0; i < animals; ++i)
            AddMovement(AddAnimal(QString::number(200000000 + Count("ANIMAL") + 1)), r, type);
    };
    reg("A", "PA1", QDateTime(QDate(2024, 1, 3), QTime(0, 0)), 11, 3);
    reg("A", "PA2", QDateTime(QDate(2024, 1, 31), QTime(16, 30)), 12, 2);  // on the period's last day
    reg("D", "PD1", QDateTime(QDate(2024, 1, 10), QTime(0, 0)), 11, 2);
    reg("T", "PT1", QDateTime(QDate(2024, 1, 12), QTime(0, 0)), 11, 1);
    // Herd 13 belongs to E2, outside the selected establishment.
    reg("A", "PX1", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), 13, 7);  // another establishment
    reg("A", "PL1", QDateTime(QDate(2024, 2, 1), QTime(0, 0)), 11, 9);  // after the period
    MovementHistoryClick(dm, hooks);
    EXPECT_EQ(modes, std::vector<int>{5});
    ASSERT_EQ(reports, std::vector<int>{7});
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains("REGISTER SUMMARY"));
    EXPECT_TRUE(p.contains("Period from: 01/01/2024 to 31/01/2024"));
    EXPECT_TRUE(p.contains(QRegularExpression("Arrive +H1 +03/01/2024 +PA1 +3 +Hill Farm")));
    EXPECT_TRUE(p.contains(QRegularExpression("\n +H2 +31/01/2024 +PA2 +2 +Hill Farm")));
    // The two arrivals, 3 and 2 animals, are summed to 5 on a line of their own.
    EXPECT_TRUE(p.contains(QRegularExpression("PA2 .*\n +5 *\n")));
    EXPECT_TRUE(p.contains(QRegularExpression("Depart +E2 +10/01/2024 +PD1 +2 +Hill Farm")));
    // The termination count is printed, but the termination register's own line (PT1) is not.
    EXPECT_TRUE(p.contains(QRegularExpression("Terminated +1 *\n")));
    EXPECT_TRUE(p.contains(QRegularExpression("Total +2 *\n")));
    EXPECT_FALSE(p.contains("PX1"));
    EXPECT_FALSE(p.contains("PL1"));
    EXPECT_FALSE(p.contains("PT1"));

    // A period without registers prints nothing.
    reports.clear();
    // A period with no registers runs no report and shows no message.
    selection->From_Date = selection->To_Date = QDate(2023, 6, 1);
    MovementHistoryClick(dm, hooks);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(SummaryReports, MovementHistoryWithDatesOutOfSequence) {
    const int a = AddAnimal("200000001");
    const int r1 = AddRegister("A", "PA1", QDateTime(QDate(2024, 1, 20), QTime(0, 0)));
    // This register is dated before r1 but its movement has sequence 2, so the history's order by
    // sequence disagrees with the dates.
    const int r2 =
        AddRegister("D", "PD1", QDateTime(QDate(2024, 1, 10), QTime(0, 0)));  // earlier, moved later
    AddMovement(a, r1, "A", 1);
    AddMovement(a, r2, "D", 2);
    // The queued input is returned by the command's prompt for a tag.
    dialogs.inputs.push_back("200000001");
    AnimalMovementHistoryClick(dm, hooks);
    ASSERT_EQ(reports, std::vector<int>{8});
    ASSERT_EQ(pages.size(), 1);
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains("ANIMAL MOVEMENT HISTORY"));
    EXPECT_TRUE(p.contains("Animal 200000001 is active in Velmora Herd H1"));
    EXPECT_TRUE(p.contains("Owner: Jan Boer"));
    EXPECT_TRUE(p.contains("Establishment: Green Farm"));
    EXPECT_TRUE(p.contains("Stockbrand: SB1"));
    EXPECT_TRUE(
        p.contains(QRegularExpression("Depart +Green Farm +10/01/2024 +PD1 +Hill Farm[\\s\\S]*Arrive +Green "
                                      "Farm +20/01/2024 +PA1 +Hill Farm")));
    EXPECT_TRUE(p.contains("Movements print in reverse sequence (oldest last)"));
    EXPECT_TRUE(p.contains("OXR DOES NOT USE TRANSACTION DATES TO DETERMINE THE SEQUENCE OF EVENTS"));
    EXPECT_TRUE(p.contains("Page 1"));

    // In sequence and inactive: no notes, the inactive line.
    Sql("UPDATE REGISTER SET DEP_DATE = '2024-01-01' WHERE REGISTER_NO = :R", {{"R", r1}});
    Sql("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I'");
    dialogs.inputs.push_back("200000001");
    AnimalMovementHistoryClick(dm, hooks);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Animal 200000001 is NOT active in this OXR Database"));
    EXPECT_FALSE(pages[0].contains("out of sequence"));
}

TEST_F(SummaryReports, MovementHistoryWarnings) {
    AddAnimal("200000002");  // active, never moved
    Sql("UPDATE ANIMAL SET ANIMAL_STAT = 'T' WHERE TAG_NO = :T", {{"T", "200000002"}});
    AddAnimal("200000003");
    AddAnimal("200000004");
    Sql("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I' WHERE TAG_NO = '200000004'");  // inactive, never moved
    struct Case {
        QString typed, message;
    } cases[] = {
        {"200000009", "Animal 200000009 was never present in the OXR database!"},
        {"200000002", "Tag 200000002 is registered but not applied to an animal in the OXR database!"},
        {"200000003", "Animal 200000003 is active on Green Farm but was never moved in the OXR database!"},
        {"  200000004 ",
         "Inconsistent data detected and fixed!\r\nAnimal 200000004 is now again active on Green "
         "Farm\r\nThis animal was never moved in the OXR database!"},
        {"200000004", "Animal 200000004 is active on Green Farm but was never moved in the OXR database!"},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        dialogs.inputs.push_back(c.typed);
        AnimalMovementHistoryClick(dm, hooks);
        EXPECT_EQ(dialogs.Messages(), QStringList{c.message});
    }
    EXPECT_TRUE(reports.empty());

    // Three digits get five zeros in front and meet the check digit test.
    dialogs.Clear();
    // The check digit test is expected to reject the padded tag, and its message shows the tag as
    // "00000123".
    dialogs.inputs.push_back("123");
    AnimalMovementHistoryClick(dm, hooks);
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages().join('|').contains("00000123"))
        << dialogs.Messages().join('|').toStdString();
}

TEST_F(SummaryReports, TagReplacementHistoryByteForByte) {
    // With an empty TAG_REPL the command shows a message and opens no file.
    bbrMenuTagReplHist(dm, hooks, tmp.path());
    EXPECT_EQ(dialogs.Messages(), QStringList{"No Tag replacement history found!"});
    EXPECT_TRUE(opened.isEmpty());

    Sql("INSERT INTO UP_LOAD_RUN (RUN, UPD_DATE) VALUES (4, '2024-02-03 10:00:00')");
    Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, REPL_DATE, UP_LOAD_RUN) VALUES ('200000002', '300000002', "
        "'2024-01-05', 4)");
    // This replacement has no upload run, so its notified column prints "***". The other shows its
    // run's UPD_DATE.
    Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, REPL_DATE) VALUES ('1234567', '300000001', '2024-01-31')");
    bbrMenuTagReplHist(dm, hooks, tmp.path());
    ASSERT_EQ(opened, QStringList{tmp.file("tag_replacement_history.txt")});
    // The file is compared byte for byte, including fixed column widths, CRLF line ends and the
    // row order.
    EXPECT_EQ(tmp.read("tag_replacement_history.txt"),
              "Old Tag     New tag     Replaced on  Notified on\r\n"
              "1234567     300000001   31/01/2024   ***\r\n"
              "200000002   300000002   05/01/2024   03/02/2024\r\n");
}

}  // namespace
}  // namespace oxr::test
