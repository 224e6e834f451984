/*
 * Sets up a fixture on the maintenance fixture for the DataMars import tests. The constructor
 * links the keeper, adds two sub-herds on E1001 and two animal classes, then inserts six animals
 * that differ in one field each: inactive, other establishment, no active flag, other brand, other
 * keeper. Tests build import input from input(), put files in the temporary folder with write, and
 * compare database rows as text through animalRow, observations, history and snapshot.
 */
#pragma once
// The demo herds with animals in every state the DataMars import tells apart.
// Herd H0001 (HERD_EDI 4001): keeper K100001 on E1001 (2001) with brand ARV1
// (3001); E1002 (2002) is another establishment.
#include "MaintenanceFixture.h"
#include "uGlobFunc.h"
#include "uImportDataMars.h"

#include <QDir>
#include <QFile>

namespace oxr::test {

class DataMarsTest : public MaintenanceTest {
protected:
    // The body can use the tag constants because every member is initialized before the
    // constructor body runs.
    DataMarsTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 0))) {
        Link("K100001", 100001);
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1001', "
            "'Camp one', 'Camp1')");
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (2, 'E1001', "
            "'Camp two', 'Camp2')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (1, 1, 'Cow', "
            "'Cow')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (2, 1, 'Calf', "
            "'Calf')");
        animal(1, kActive, "E1001", 2001, "A", "A", "K100001", 100001, "ARV1", 3001, 1, 1);
        animal(2, kGone, "E1001", 2001, "I", "A", "K100001", 100001, "ARV1", 3001, 1, 1);
        animal(3, kElsewhere, "E1002", 2002, "A", "A", "K100002", 100002, "BRN7", 3002, 1, 1);
        // A null active flag is stored as SQL NULL, through the Variant() branch in animal.
        animal(4, kRegistered, "E1001", 2001, nullptr, "T", "K100001", 100001, "ARV1", 3001, 1, 1);
        // Animals 6 and 7 sit in sub-herd 2 and class 2, so they already match the defaults that
        // input() sets.
        animal(6, kOtherBrand, "E1001", 2001, "A", "A", "K100001", 100001, "OLD1", 3009, 2, 2);
        animal(7, kOtherKeeper, "E1001", 2001, "A", "A", "K100003", 100003, "ARV1", 3001, 2, 2);
    }

    // Every animal gets tag type 1, animal type 1, breed 3 and tag date 01-02-2025; only the
    // parameters below vary.
    void animal(int no, const QString& tag, const char* estab, int estabEdi, const char* active,
                const char* stat, const char* keeper, int keeperEdi, const char* brand, int brandEdi,
                int subHerd, int cls) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, TAG_DATE, SUB_HERD_NO, ANIMAL_CLASS, "
            "ANML_BREED) "
            "VALUES (:N, :T, :E, :EE, :K, :KE, :S, :SE, :A, :ST, 1, 1, '01-02-2025', :H, :C, 3)",
            {{"N", no},
             {"T", tag},
             {"E", estab},
             {"EE", estabEdi},
             {"K", keeper},
             {"KE", keeperEdi},
             {"S", brand},
             {"SE", brandEdi},
             {"A", active ? Variant(active) : Variant()},
             {"ST", stat},
             {"H", subHerd},
             {"C", cls}});
    }

    // The defaults of the demo herd: breed 3, production type 102, Camp2, Calf.
    TDataMarsImportInput input(TDataMarsAction action) {
        // The herd EDI 4001 is that of H0001, so the import works on the demo herd.
        TDataMarsImportInput in{dm, action};
        in.defaults.herdEdi = 4001;
        in.defaults.prodType = 102;
        in.defaults.breed = 3;
        in.defaults.subHerd = 2;
        in.defaults.animalClass = 2;
        return in;
    }

    // Each value is followed by '|' and each row by a newline, with dates in ISO form; a row (1,
    // 'A') becomes "1|A|\n", so results compare as one string.
    QString text(const ResultSet& r) {
        QString s;
        for (const auto& row : r.rows) {
            for (const Variant& v : row)
                s += (v.isDate() ? v.toDateTime().toString(Qt::ISODate) : v.toString()) + u'|';
            s += u'\n';
        }
        return s;
    }
    // The trailing newline is chopped, so a single matching row compares without it; a tag with no
    // row gives an empty string.
    QString animalRow(const QString& tag) {
        return text(Sql("SELECT TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_STAT, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
                        "SB_EDI, "
                        "TAG_DATE, SRC_REF, ANML_BREED, PRODTN_TYPE, ANIMAL_ACTIVE, SUB_HERD_NO, "
                        "ANIMAL_CLASS, "
                        "ANIMAL_TYPE, TAG_TYPE, UPD_DATE_TIME, QTY FROM ANIMAL WHERE TAG_NO = :T",
                        {{"T", tag}}))
            .chopped(1);
    }
    QString observations() {
        return text(Sql("SELECT ANML_NO, READ_DATE, WGHT, REMARK FROM RFID_TRN ORDER BY ANML_NO, READ_DATE"));
    }
    QString history() {
        return text(
            Sql("SELECT ANIMAL_NO, TRN_SEQ, TRN_TYPE, FROM_REF, TO_REF, FROM_DESCR, TO_DESCR, UPD_DATE_TIME "
                "FROM ANIMAL_TRN ORDER BY ANIMAL_NO, TRN_SEQ"));
    }
    // Every row the import may touch.
    QString snapshot() {
        // The ANIMAL_TRN rows appear twice, once as selected columns in history() and once in
        // full, so the import leaving things unchanged can be checked with one string comparison.
        return text(Sql("SELECT * FROM ANIMAL ORDER BY ANIMAL_NO")) + history() +
               text(Sql("SELECT * FROM ANIMAL_TRN ORDER BY ANIMAL_NO, TRN_SEQ")) + observations();
    }

    QString write(const QString& name, const QByteArray& data) { return tmp.write(name, data); }

    // Each tag comes from its animal number through GenCheckDigit, so animal n is 1000000 + n.
    const QString kActive = GenCheckDigit(1000001);
    const QString kGone = GenCheckDigit(1000002);
    const QString kElsewhere = GenCheckDigit(1000003);
    const QString kRegistered = GenCheckDigit(1000004);
    const QString kOtherBrand = GenCheckDigit(1000006);
    const QString kOtherKeeper = GenCheckDigit(1000007);
    const QString kNew = GenCheckDigit(1000010);
    const QString kNew2 = GenCheckDigit(1000011);
    ScopedNow today;
};

}  // namespace oxr::test
