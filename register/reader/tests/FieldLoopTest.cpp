// The field loop without hardware: the register prepares the departure
// program, the real reader manager sends it to the simulated reader on a
// pseudo-terminal (the COM port the user chose in its settings), readings are
// captured there, the reader manager receives them and the register imports
// them. The register's command lines are those it uses with a real reader.
#include "ReaderPrepFixture.h"
#include "ReaderSimulator.h"
#include "SimReadings.h"
#include "uImportRegistrations.h"
#include "uRegisterImport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

const QString kDepart =
    "This action will prepare the RDX 3000 Reader for capturing of Departure Registers!\r\rALL DATA STORED "
    "ON THE READER WILL BE LOST!!!\r\rDo you want to continue?";
const QString kConnected = "Is the RDX 3000 reader connected?";

class FieldLoopTest : public test::ReaderPrepTest {
protected:
    FieldLoopTest() {
        std::string error;
        started_ = reader.Start(&error);
        EXPECT_TRUE(started_) << error;
        QDir().mkpath(File("rdxdata"));
        // The user's settings: "Use COM " on, COM7.
        QFile config(File("rdxdata/config.dta"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("COM7\r\n\r\n\r\n\r\n0\r\n0\r\n#\r\n1\r\n\r\n");
        config.close();
        port_.emplace("RDX_COM7", QString::fromStdString(reader.SlavePath()));
        rdx_.emplace("OXR2_RDX", QStringLiteral(RDX_PROGRAM_PATH));
        // A silent reader is given up within a second instead of twelve.
        timers_.emplace("RDX_LINK_TIMER_DIVISOR", "50");

        Link("K100001", 100001);
        AddRegister(1, "D", "O", "PD1", "H0001", 4001);
        AddRegister(2, "D", "P", "PD2", "H0001", 4001);  // closed: not in the program
        for (auto [no, tag] : {std::pair{1, "10000001"}, {2, "10000002"}, {3, "10000003"}})
            Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, "
                "SB_CDE, "
                "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, TAG_DATE) VALUES (:N, :T, "
                "'E1001', "
                "2001, 'K100001', 100001, 'ARV1', 3001, 'A', 'A', 1, 1, '01-02-2025')",
                {{"N", no}, {"T", tag}});
    }
    ~FieldLoopTest() override { reader.Stop(); }

    TRegisterImportInput ImportInput() {
        return {dm, tmp.path(), false, {}, [] { return std::optional<int>(); }, {}};
    }
    QString Rows() {
        QString s;
        for (const auto& row :
             Sql("SELECT T.ANIMAL_NO, T.REGISTER_NO, A.ANIMAL_ACTIVE FROM ANIMAL_TRN T JOIN ANIMAL A ON "
                 "A.ANIMAL_NO = T.ANIMAL_NO ORDER BY T.ANIMAL_NO")
                 .rows)
            s += row[0].toString() + "|" + row[1].toString() + "|" + row[2].toString() + "\n";
        for (const auto& row : Sql("SELECT ANML_NO, WGHT FROM RFID_TRN ORDER BY ANML_NO").rows)
            s += "w" + row[0].toString() + "|" + row[1].toString() + "\n";
        return s;
    }

    rdx::sim::ReaderSimulator reader;

private:
    bool started_ = false;
    std::optional<test::ScopedEnv> port_, rdx_, timers_;
};

TEST_F(FieldLoopTest, DeparturesCapturedOnTheReaderReachTheirRegister) {
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXDeptRegisters(dm, main);
    ASSERT_EQ(dialogs.Messages(), QStringList({kDepart, kConnected, "Preparation is completed."}))
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(File("rdxdata/errors.dat")));

    // Two animals are read at the gate, one of them twice (the reader keeps
    // the later reading).
    std::string error;
    ASSERT_TRUE(rdx::sim::PlaceReadings(
        reader,
        {"PD1;10000001;14/03/2026;08:00:00;410;;;", "PD1;10000002;14/03/2026;08:01:00;0;;;",
         "PD1;10000001;14/03/2026;08:02:00;415;;;"},
        &error))
        << error;

    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};  // connected; import
    const TRegisterImportResult r = bbrMenuIportNewRegisters(ImportInput());
    ASSERT_EQ(r.outcome, TRegisterImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.linked, 2);
    EXPECT_EQ(r.refused, 0);
    EXPECT_EQ(Rows(), "1|1|I\n2|1|I\nw1|415\nw2|0\n");
    EXPECT_FALSE(QFile::exists(File("rdxdata/errors.dat")));
}

TEST_F(FieldLoopTest, ASilentReaderGivesTheReaderManagersErrorAndImportsNothing) {
    reader.SetSilent(true);
    dialogs.answers = {mrYes, mrNo};
    const TRegisterImportResult r = bbrMenuIportNewRegisters(ImportInput());
    EXPECT_NE(r.outcome, TRegisterImportResult::Outcome::Committed);
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Communication error!"))
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Rows(), "");
}

TEST_F(FieldLoopTest, ASilentReaderLeavesTheObservationImportWithNothing) {
    reader.SetSilent(true);
    // A reading left from an earlier receive must not be taken for this one.
    QFile stale(File("RDX.$$$$"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("200000001;Not Assigned;Not Assigned;14/03/2026;08:00:00;400;;;E1001;K100001;ARV1;\r\n");
    stale.close();
    TRegistrationImportInput in{dm};
    in.folder = tmp.path();
    dialogs.answers = {mrYes};
    const TRegistrationImportResult r = ImportRegistrations(in);
    EXPECT_EQ(r.outcome, TRegistrationImportResult::Outcome::NotRun);
    const QStringList texts = dialogs.Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[0], kConnected);
    EXPECT_TRUE(texts[1].contains("Communication error!")) << texts[1].toStdString();
    EXPECT_FALSE(QFile::exists(File("RDX.$$$$")));
    EXPECT_EQ(Count("ANIMAL"), 3);
    EXPECT_EQ(Rows(), "");
}

}  // namespace
