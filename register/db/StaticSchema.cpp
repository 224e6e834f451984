#include "Schemas.h"

namespace oxr {

// The local copy of the Velmora reference tables. The static data update
// fills them; its run files may only name these tables and columns.
const QStringList& StaticSchema() {
    static const QStringList ddl = {
        "CREATE TABLE LIT_CTRL ("
        " UPD_RUN INTEGER NOT NULL,"
        " LAST_UPD_DATE_TIME DATE,"
        " CONSTRAINT PK_LIT_CTRL PRIMARY KEY (UPD_RUN))",

        "CREATE TABLE LIT_LSKEEP ("
        " LSKEEP_KEY VARCHAR(20) NOT NULL,"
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
        " MEAT_PROD_NO VARCHAR(20),"
        " CONSTRAINT PK_LIT_LSKEEP PRIMARY KEY (LSKEEP_KEY))",
        "CREATE INDEX IDX_LIT_LSKEEP_EDI ON LIT_LSKEEP(LSKEEP_EDI)",

        "CREATE TABLE LIT_ESTAB ("
        " ESTAB_CDE VARCHAR(20) NOT NULL,"
        " ESTAB_EDI INTEGER,"
        " ESTAB_NAME VARCHAR(100),"
        " ESTAB_TYPE VARCHAR(10),"
        " DISTRICT_NO INTEGER,"
        " FARM_NO VARCHAR(20),"
        " REGION_IND VARCHAR(10),"
        " CONSTRAINT PK_LIT_ESTAB PRIMARY KEY (ESTAB_CDE))",

        "CREATE TABLE LIT_ESTABTYPE ("
        " ESTAB_TYPE VARCHAR(10) NOT NULL,"
        " ESTABTYPE_NO INTEGER,"
        " TYPE_DESC VARCHAR(60),"
        " HERD_IND VARCHAR(1),"
        " CONSTRAINT PK_LIT_ESTABTYPE PRIMARY KEY (ESTAB_TYPE))",

        "CREATE TABLE LIT_DISTRICT ("
        " DISTRICT_NO INTEGER NOT NULL,"
        " DISTRICT_NAME VARCHAR(60),"
        " CONSTRAINT PK_LIT_DISTRICT PRIMARY KEY (DISTRICT_NO))",

        "CREATE TABLE LIT_SB ("
        " SB_CDE VARCHAR(20) NOT NULL,"
        " SB_EDI INTEGER,"
        " CONSTRAINT PK_LIT_SB PRIMARY KEY (SB_CDE))",

        "CREATE TABLE LIT_HERD ("
        " HERD_ID VARCHAR(20) NOT NULL,"
        " HERD_EDI INTEGER,"
        " LSKEEP_KEY VARCHAR(20),"
        " ESTAB_CDE VARCHAR(20),"
        " SB_CDE VARCHAR(20),"
        " REGION_IND VARCHAR(10),"
        " CONSTRAINT PK_LIT_HERD PRIMARY KEY (HERD_ID))",
        "CREATE INDEX IDX_LIT_HERD_KEEPER ON LIT_HERD(LSKEEP_KEY)",

        // AREA_DESC in the type the start-up upgrade sets.
        "CREATE TABLE LIT_SBAREA ("
        " SB_AREA VARCHAR(3) NOT NULL,"
        " AREA_ID INTEGER,"
        " AREA_DESC CHAR(50),"
        " CONSTRAINT PK_LIT_SBAREA PRIMARY KEY (SB_AREA))",

        "CREATE TABLE LIT_BREED ("
        " ANML_BREED INTEGER NOT NULL,"
        " ANML_TYPE INTEGER NOT NULL,"
        " BREED_DESC VARCHAR(60),"
        " CONSTRAINT PK_LIT_BREED PRIMARY KEY (ANML_TYPE, ANML_BREED))",

        "CREATE TABLE LIT_CLASS ("
        " ANML_CLASS INTEGER NOT NULL,"
        " ANML_TYPE INTEGER NOT NULL,"
        " CLASS_DESC VARCHAR(60),"
        " CONSTRAINT PK_LIT_CLASS PRIMARY KEY (ANML_TYPE, ANML_CLASS))",

        "CREATE TABLE LIT_PRODTNTYPE ("
        " PRODTN_TYPE INTEGER NOT NULL,"
        " ANML_TYPE INTEGER NOT NULL,"
        " PRODTN_TYPE_DESC VARCHAR(60),"
        " CONSTRAINT PK_LIT_PRODTNTYPE PRIMARY KEY (ANML_TYPE, PRODTN_TYPE))",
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
