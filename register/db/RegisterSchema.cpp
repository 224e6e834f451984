/*
 * Builds the statement lists for a new register database, once, in static locals. RegisterSchema
 * runs the tables and their plain indexes first, then the descending key indexes of
 * RegisterKeyIndexes, the sequences of KeySequences, and the placeholder unique index last. The
 * Create…Sql helpers are shared with UpgradeRegisterDatabase, so a new database and an upgraded
 * one end up with the same index and sequence definitions. RegisterCodeRows supplies the CDETAB
 * rows a new database starts with.
 */
#include "Schemas.h"

#include "KeySource.h"

namespace oxr {

// The register database in its final shape: what the start-up upgrades would
// create (IDX_RFID_TRN, ANIMAL.DAM_NO with IDX_ANIMAL1, nine-character
// TAG_REPL tags keyed by PK_TAG_REPL) is already here, so they find nothing
// to do. New keys come from the sequences of KeySequences (through GEN_KEY and
// the animal store), which follow the tables with the descending key indexes
// that find a column's maximum. Dialect 1: DATE holds a date and a time of day.
const std::vector<KeyIndex>& RegisterKeyIndexes() {
    // Each entry is an index name, a table and its columns. This list feeds both RegisterSchema
    // and UpgradeRegisterDatabase, so a new entry reaches new databases and existing ones at their
    // next start. ANIMAL_TRN's index leads with ANIMAL_NO, so the highest TRN_SEQ can be read per
    // animal.
    static const std::vector<KeyIndex> keys = {
        {"IDX_ANIMAL_DESC", "ANIMAL", "ANIMAL_NO"},
        {"IDX_ANIMAL_TRN_DESC", "ANIMAL_TRN", "ANIMAL_NO, TRN_SEQ"},
        {"IDX_REGISTER_DESC", "REGISTER", "REGISTER_NO"},
        {"IDX_UP_LOAD_RUN_DESC", "UP_LOAD_RUN", "RUN"},
        {"IDX_SUB_HERD_DESC", "SUB_HERD", "SUB_HERD_NO"},
        {"IDX_ANML_CLASS_DESC", "ANML_CLASS", "CLASS_NO"},
    };
    return keys;
}

QString CreateKeySequenceSql(const KeySequence& k) {
    // No start value is given. On an existing database, UpgradeRegisterDatabase raises the
    // sequence afterwards with RaiseSequencePastMax.
    return QStringLiteral("CREATE SEQUENCE ") + QLatin1String(k.sequence);
}

QString CreatePlaceholderIndexSql() {
    // The computed value is TAG_NO only for rows with ANIMAL_STAT 'T' and TAG_TYPE 1. Two such
    // rows with the same tag collide, while a 'T' row next to a row of another status with the
    // same tag does not, because the other row's value is Null.
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON ANIMAL COMPUTED BY "
                          "(CASE WHEN ANIMAL_STAT = 'T' AND TAG_TYPE = 1 THEN TAG_NO END)")
        .arg(QLatin1String(kPlaceholderIndex));
}

QString CreateKeyIndexSql(const KeyIndex& k) {
    // For example, {"IDX_REGISTER_DESC", "REGISTER", "REGISTER_NO"} gives "CREATE DESCENDING INDEX
    // IDX_REGISTER_DESC ON REGISTER(REGISTER_NO)". The three-argument arg fills %1 to %3 in one
    // pass, so a '%' inside a value is not substituted again. Names go in unquoted.
    return QStringLiteral("CREATE DESCENDING INDEX %1 ON %2(%3)")
        .arg(QLatin1String(k.name), QLatin1String(k.table), QLatin1String(k.columns));
}

const QStringList& RegisterSchema() {
    // The lambda runs once, on the first call, and its result is reused for every later call.
    static const QStringList ddl = [] {
        // Each table comes before the indexes built on it. ANIMAL_TRN, RFID_TRN, HERD_EXCLUDE and
        // CDETAB have two-column primary keys; RFID_TRN allows one reading per animal per date and
        // time.
        QStringList all = {
            "CREATE TABLE ANIMAL ("
            " ANIMAL_NO INTEGER NOT NULL,"
            " TAG_NO VARCHAR(23),"
            " VID VARCHAR(30),"
            " ANIMAL_STAT VARCHAR(1),"
            " ANIMAL_ACTIVE VARCHAR(1),"
            " TAG_TYPE INTEGER,"
            " ANIMAL_TYPE INTEGER,"
            " ANIMAL_CLASS INTEGER,"
            " ANML_BREED INTEGER,"
            " PRODTN_TYPE INTEGER,"
            " SUB_HERD_NO INTEGER,"
            " LSKEEP_KEY VARCHAR(20),"
            " LSKEEP_EDI INTEGER,"
            " ESTAB_CDE VARCHAR(20),"
            " ESTAB_EDI INTEGER,"
            " SB_CDE VARCHAR(20),"
            " SB_EDI INTEGER,"
            " TAG_DATE DATE,"
            " BIRTH_DATE DATE,"
            " REMARK VARCHAR(255),"
            " SRC_REF VARCHAR(255),"
            " QTY INTEGER,"
            " UPD_DATE_TIME DATE,"
            " DAM_NO INTEGER,"
            " CONSTRAINT PK_ANIMAL PRIMARY KEY (ANIMAL_NO))",
            "CREATE INDEX IDX_ANIMAL1 ON ANIMAL(DAM_NO)",
            "CREATE INDEX IDX_ANIMAL_TAG ON ANIMAL(TAG_NO)",

            "CREATE TABLE ANIMAL_TRN ("
            " ANIMAL_NO INTEGER NOT NULL,"
            " TRN_SEQ INTEGER NOT NULL,"
            " TRN_TYPE INTEGER,"
            " REGISTER_TYPE VARCHAR(1),"
            " REGISTER_NO INTEGER,"
            " REF_PAGE VARCHAR(40),"
            " DEATH INTEGER,"
            " POST_MORTUM VARCHAR(100),"
            " REMARKS VARCHAR(255),"
            " FROM_REF VARCHAR(60),"
            " TO_REF VARCHAR(60),"
            " FROM_DESCR VARCHAR(100),"
            " TO_DESCR VARCHAR(100),"
            " UPD_DATE_TIME DATE,"
            " CONSTRAINT PK_ANIMAL_TRN PRIMARY KEY (ANIMAL_NO, TRN_SEQ))",
            "CREATE INDEX IDX_ANIMAL_TRN_REG ON ANIMAL_TRN(REGISTER_NO)",

            "CREATE TABLE REGISTER ("
            " REGISTER_NO INTEGER NOT NULL,"
            " REGISTER_TYPE VARCHAR(1),"
            " REG_STAT VARCHAR(1),"
            " HERD_ID VARCHAR(20),"
            " HERD_EDI INTEGER,"
            " PERMIT_NO VARCHAR(40),"
            " PERMIT_DATE DATE,"
            " DEP_DATE DATE,"
            " REF_TYPE VARCHAR(1),"
            " REF_HERD_ID VARCHAR(20),"
            " REF_HERD_EDI INTEGER,"
            " REF_ESTAB_CDE VARCHAR(20),"
            " REF_ESTAB_EDI INTEGER,"
            " REF_ESTAB_TYPE VARCHAR(10),"
            " REF_ESTABTYPE_NO INTEGER,"
            " DISTRICT_NO INTEGER,"
            " UP_LOAD_RUN INTEGER,"
            " UPD_DATE_TIME DATE,"
            " CONSTRAINT PK_REGISTER PRIMARY KEY (REGISTER_NO))",
            "CREATE INDEX IDX_REGISTER_PERMIT ON REGISTER(PERMIT_NO)",

            "CREATE TABLE RFID_TRN ("
            " ANML_NO INTEGER NOT NULL,"
            " READ_DATE DATE NOT NULL,"
            " WGHT DOUBLE PRECISION,"
            " REMARK VARCHAR(255),"
            " CONSTRAINT PK_RFID_TRN PRIMARY KEY (ANML_NO, READ_DATE))",
            "CREATE INDEX IDX_RFID_TRN ON RFID_TRN(READ_DATE)",

            "CREATE TABLE TAG_REPL ("
            " OLD_TAG VARCHAR(9) NOT NULL,"
            " NEW_TAG VARCHAR(9),"
            " ANIMAL_NO INTEGER,"
            " REPL_DATE DATE,"
            " UP_LOAD_RUN INTEGER,"
            " CONSTRAINT PK_TAG_REPL PRIMARY KEY (OLD_TAG))",

            "CREATE TABLE UP_LOAD_RUN ("
            " RUN INTEGER NOT NULL,"
            " UPD_DATE DATE,"
            " METHOD VARCHAR(2000),"
            " CONSTRAINT PK_UP_LOAD_RUN PRIMARY KEY (RUN))",

            "CREATE TABLE SUB_HERD ("
            " SUB_HERD_NO INTEGER NOT NULL,"
            " ESTAB_CDE VARCHAR(20),"
            " SUB_HERD_DESC VARCHAR(60),"
            " SHORT_DESC VARCHAR(20),"
            " CONSTRAINT PK_SUB_HERD PRIMARY KEY (SUB_HERD_NO))",

            "CREATE TABLE ANML_CLASS ("
            " CLASS_NO INTEGER NOT NULL,"
            " ANML_TYPE INTEGER,"
            " CLASS_DESC VARCHAR(60),"
            " SHORT_DESC VARCHAR(20),"
            " GEND VARCHAR(1),"
            " RPT_GRP VARCHAR(30),"
            " ANML_CLASS INTEGER,"
            " CONSTRAINT PK_ANML_CLASS PRIMARY KEY (CLASS_NO))",

            "CREATE TABLE LSKEEP ("
            " LSKEEP_KEY VARCHAR(20) NOT NULL,"
            " LSKEEP_EDI INTEGER,"
            " CONSTRAINT PK_LSKEEP PRIMARY KEY (LSKEEP_KEY))",

            "CREATE TABLE HERD_EXCLUDE ("
            " HERD_ID VARCHAR(20) NOT NULL,"
            " LSKEEP_KEY VARCHAR(20) NOT NULL,"
            " CONSTRAINT PK_HERD_EXCLUDE PRIMARY KEY (HERD_ID, LSKEEP_KEY))",

            "CREATE TABLE CDETAB ("
            " TAB_NO VARCHAR(20) NOT NULL,"
            " CDE_NO INTEGER NOT NULL,"
            " DESCR VARCHAR(60),"
            " CDE_USAGE VARCHAR(20),"
            " CONSTRAINT PK_CDETAB PRIMARY KEY (TAB_NO, CDE_NO))",

            "CREATE TABLE SYS_ADDR ("
            " ADDR_NO INTEGER NOT NULL,"
            " NAME VARCHAR(100),"
            " VAT_NO VARCHAR(30),"
            " ADDR_1 VARCHAR(60),"
            " ADDR_2 VARCHAR(60),"
            " ADDR_3 VARCHAR(60),"
            " POST_CDE VARCHAR(10),"
            " TEL_HOME VARCHAR(30),"
            " TEL_WRK VARCHAR(30),"
            " CELL_NO VARCHAR(30),"
            " FAX_NO VARCHAR(30),"
            " E_MAIL VARCHAR(100),"
            " URL VARCHAR(100),"
            " OXR_KEY VARCHAR(20),"
            " CONSTRAINT PK_SYS_ADDR PRIMARY KEY (ADDR_NO))",
        };
        // The generated statements follow the tables they index. The placeholder index comes last,
        // and it needs ANIMAL's ANIMAL_STAT, TAG_TYPE and TAG_NO columns.
        for (const KeyIndex& k : RegisterKeyIndexes()) all << CreateKeyIndexSql(k);
        for (const KeySequence& k : KeySequences()) all << CreateKeySequenceSql(k);
        all << CreatePlaceholderIndexSql();
        return all;
    }();
    return ddl;
}

// Names the twelve tables RegisterSchema creates, in the same order.
const QStringList& RegisterTables() {
    static const QStringList t = {"ANIMAL",   "ANIMAL_TRN",   "REGISTER", "RFID_TRN",
                                  "TAG_REPL", "UP_LOAD_RUN",  "SUB_HERD", "ANML_CLASS",
                                  "LSKEEP",   "HERD_EXCLUDE", "CDETAB",   "SYS_ADDR"};
    return t;
}

}  // namespace oxr

namespace oxr {

// Code rows a new register database starts with; nothing in the program
// writes CDETAB. The animal class window maps genders by position, so male
// takes the lower code. Termination code 98 "Unknown" is what movements
// written without a reason carry.
const QStringList& RegisterCodeRows() {
    // The rows are keyed by PK_CDETAB (TAB_NO, CDE_NO), so running them a second time on the same
    // database fails. They are appended after the schema, once CDETAB exists.
    static const QStringList rows = {
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('GENDER', 1, 'Male', 'M')",
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('GENDER', 2, 'Female', 'F')",
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('DEATH', 1, 'Disease', '1')",
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('DEATH', 2, 'Accident', '2')",
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('DEATH', 3, 'Predation', '3')",
        "INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('DEATH', 98, 'Unknown', '98')",
    };
    return rows;
}

}  // namespace oxr
