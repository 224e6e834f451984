#include "Schemas.h"

namespace oxr {

// The local copy of the Velmora reference tables: the columns the program
// reads. The static data update fills them, and its run files decide the
// rest: further tables and columns, longer texts, and which columns find a
// row. So there is no primary key or unique index here, which could refuse a
// row the update's own key lookup lets through, only plain indexes on the
// columns the program reads by.
const QStringList& StaticSchema() {
    static const QStringList ddl = {
        "CREATE TABLE LIT_CTRL ("
        " UPD_RUN INTEGER,"
        " LAST_UPD_DATE_TIME DATE)",
        // MAX is served by a descending index only.
        "CREATE DESCENDING INDEX IDX_LIT_CTRL_RUN ON LIT_CTRL(UPD_RUN)",
        "CREATE DESCENDING INDEX IDX_LIT_CTRL_DATE ON LIT_CTRL(LAST_UPD_DATE_TIME)",

        "CREATE TABLE LIT_LSKEEP ("
        " LSKEEP_KEY VARCHAR(20),"
        " LSKEEP_EDI INTEGER,"
        " FULL_NAME VARCHAR(100),"
        " SURNAME VARCHAR(60),"
        " FIRST_NAMES VARCHAR(60),"
        " INITIALS VARCHAR(10),"
        " ID_NO VARCHAR(20),"
        " LSKEEP_STAT VARCHAR(1),"
        " POST_ADDR_1 VARCHAR(60),"
        " POST_ADDR_2 VARCHAR(60),"
        " POST_ADDR_3 VARCHAR(60),"
        " POST_ADDR_4 VARCHAR(60),"
        " PHYS_ADDR_1 VARCHAR(60),"
        " PHYS_ADDR_2 VARCHAR(60),"
        " PHYS_ADDR_3 VARCHAR(60),"
        " TEL_NO VARCHAR(30),"
        " FAX_NO VARCHAR(30),"
        " MOBILE_NO VARCHAR(30),"
        " EMAIL VARCHAR(100),"
        " MEAT_PROD_NO VARCHAR(20))",
        "CREATE INDEX IDX_LIT_LSKEEP_KEY ON LIT_LSKEEP(LSKEEP_KEY)",
        "CREATE INDEX IDX_LIT_LSKEEP_EDI ON LIT_LSKEEP(LSKEEP_EDI)",
        "CREATE INDEX IDX_LIT_LSKEEP_NAME ON LIT_LSKEEP(FULL_NAME)",
        "CREATE INDEX IDX_LIT_LSKEEP_ID ON LIT_LSKEEP(ID_NO)",

        "CREATE TABLE LIT_ESTAB ("
        " ESTAB_CDE VARCHAR(20),"
        " ESTAB_EDI INTEGER,"
        " ESTAB_NAME VARCHAR(100),"
        " ESTAB_TYPE VARCHAR(10),"
        " DISTRICT_NO INTEGER,"
        " FARM_NO VARCHAR(20),"
        " REGION_IND VARCHAR(10))",
        "CREATE INDEX IDX_LIT_ESTAB_CDE ON LIT_ESTAB(ESTAB_CDE)",
        "CREATE INDEX IDX_LIT_ESTAB_EDI ON LIT_ESTAB(ESTAB_EDI)",

        "CREATE TABLE LIT_ESTABTYPE ("
        " ESTAB_TYPE VARCHAR(10),"
        " ESTABTYPE_NO INTEGER,"
        " TYPE_DESC VARCHAR(60),"
        " HERD_IND VARCHAR(1))",
        "CREATE INDEX IDX_LIT_ESTABTYPE ON LIT_ESTABTYPE(ESTAB_TYPE)",

        "CREATE TABLE LIT_DISTRICT ("
        " DISTRICT_NO INTEGER,"
        " DISTRICT_NAME VARCHAR(60))",
        "CREATE INDEX IDX_LIT_DISTRICT ON LIT_DISTRICT(DISTRICT_NO)",

        "CREATE TABLE LIT_SB ("
        " SB_CDE VARCHAR(20),"
        " SB_EDI INTEGER)",
        "CREATE INDEX IDX_LIT_SB_CDE ON LIT_SB(SB_CDE)",
        "CREATE INDEX IDX_LIT_SB_EDI ON LIT_SB(SB_EDI)",

        "CREATE TABLE LIT_HERD ("
        " HERD_ID VARCHAR(20),"
        " HERD_EDI INTEGER,"
        " LSKEEP_KEY VARCHAR(20),"
        " ESTAB_CDE VARCHAR(20),"
        " SB_CDE VARCHAR(20),"
        " REGION_IND VARCHAR(10))",
        "CREATE INDEX IDX_LIT_HERD_ID ON LIT_HERD(HERD_ID)",
        "CREATE INDEX IDX_LIT_HERD_EDI ON LIT_HERD(HERD_EDI)",
        "CREATE INDEX IDX_LIT_HERD_KEEPER ON LIT_HERD(LSKEEP_KEY)",
        "CREATE INDEX IDX_LIT_HERD_ESTAB ON LIT_HERD(ESTAB_CDE)",

        // AREA_DESC in the type the start-up upgrade sets.
        "CREATE TABLE LIT_SBAREA ("
        " SB_AREA VARCHAR(3),"
        " AREA_ID INTEGER,"
        " AREA_DESC CHAR(50))",
        "CREATE INDEX IDX_LIT_SBAREA ON LIT_SBAREA(SB_AREA)",

        "CREATE TABLE LIT_BREED ("
        " ANML_BREED INTEGER,"
        " ANML_TYPE INTEGER,"
        " BREED_DESC VARCHAR(60))",
        "CREATE INDEX IDX_LIT_BREED ON LIT_BREED(ANML_TYPE, ANML_BREED)",

        "CREATE TABLE LIT_CLASS ("
        " ANML_CLASS INTEGER,"
        " ANML_TYPE INTEGER,"
        " CLASS_DESC VARCHAR(60))",
        "CREATE INDEX IDX_LIT_CLASS ON LIT_CLASS(ANML_TYPE, ANML_CLASS)",

        "CREATE TABLE LIT_PRODTNTYPE ("
        " PRODTN_TYPE INTEGER,"
        " ANML_TYPE INTEGER,"
        " PRODTN_TYPE_DESC VARCHAR(60))",
        "CREATE INDEX IDX_LIT_PRODTNTYPE ON LIT_PRODTNTYPE(ANML_TYPE, PRODTN_TYPE)",
    };
    return ddl;
}

const QStringList& StaticTables() {
    static const QStringList t = {"LIT_CTRL",     "LIT_LSKEEP", "LIT_ESTAB",     "LIT_ESTABTYPE",
                                  "LIT_DISTRICT", "LIT_SB",     "LIT_HERD",      "LIT_SBAREA",
                                  "LIT_BREED",    "LIT_CLASS",  "LIT_PRODTNTYPE"};
    return t;
}

}  // namespace oxr
