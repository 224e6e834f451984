#pragma once
// Test fixture for everything that works on the databases: both databases made
// fresh in the test's temporary folder (the current directory), connected
// through a data module installed as dmGlobal, and scripted dialogs.
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "dGlobal.h"

#include <gtest/gtest.h>

namespace oxr::test {

// Copies empty databases (made once per test program) into `folder`.
void MakeDatabases(const QString& folder);

class DbTest : public ::testing::Test {
protected:
    DbTest();
    ~DbTest() override;

    // Runs SQL on the register (db 0) or static (db 1) database.
    ResultSet Sql(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {},
                  int db = 0);
    int Count(const QString& table, int db = 0);

    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
};

}  // namespace oxr::test
