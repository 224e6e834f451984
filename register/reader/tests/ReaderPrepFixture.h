/*
 * Gives each reader preparation test its own data folder, reader data folder and reader manager,
 * all inside the test's temporary folder, on top of the maintenance fixture's databases. The
 * constructor points three environment variables at that folder and writes a reader manager script
 * that saves its arguments to args.txt. Tests can replace the script with a failing one through
 * UseFailingRdx, and read back what was written through File, Read, Args and RdxStarted. The Add
 * helpers insert herds, classes, animals and registers with named parameters, and Select and Estab
 * build the answer the selection window gives.
 */
#pragma once
// The databases with the demo reference data, the data folder in the test's
// temporary folder, and a reader manager that records its arguments.
#include "MaintenanceFixture.h"
#include "fMainReader.h"
#include "uGlobal.h"

#include <QFile>
#include <QTextStream>

namespace oxr::test {

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    // Saves the old value, and whether the variable was set at all, before overwriting it, so the
    // destructor can tell an empty value from an unset variable.
    ScopedEnv(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    // A variable that was unset before the test is removed again rather than left empty.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

class ReaderPrepTest : public MaintenanceTest {
protected:
    // The data folder is the temporary folder, RDX_DATA is its rdxdata subfolder and the reader
    // manager is rdx.sh. The default script writes each argument on its own line into args.txt.
    ReaderPrepTest()
        : data_("OXR2_DATA", tmp.path()),
          rdxData_("RDX_DATA", File("rdxdata")),
          rdx_("OXR2_RDX", File("rdx.sh")) {
        SetStartOptions(ParseCommandLine({}));
        WriteScript("printf '%s\\n' \"$@\" > \"" + File("args.txt") + "\"\n");
    }
    // Clears the start options again because a test may set them, for example with "KCR".
    ~ReaderPrepTest() override { SetStartOptions(ParseCommandLine({})); }

    QString File(const QString& name) const { return tmp.path() + "/" + name; }
    QString Read(const QString& name) const {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // args.txt appears only once the script has run, so a test that never reaches the reader
    // manager finds no file.
    bool RdxStarted() const { return QFile::exists(File("args.txt")); }
    QStringList Args() const {
        QString a = Read("args.txt");
        // Drops the newline that printf writes after the last argument, so the split has no empty
        // last entry.
        a.chop(1);
        return a.split('\n');
    }
    void WriteScript(const QString& body) {
        QFile f(File("rdx.sh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("#!/bin/sh\n" + body).toLocal8Bit());
        f.close();
        // The script must be executable by its owner, or the reader manager cannot be started.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A reader manager that fails as rdx does: errors.dat in its data folder.
    void UseFailingRdx(const QString& errors) {
        // The errors text is placed inside single quotes as printf's format, so the script writes
        // it without a trailing newline.
        WriteScript("mkdir -p \"$RDX_DATA\" && printf '" + errors + "' > \"$RDX_DATA/errors.dat\"\n");
    }

    // The selection window always answering r.
    static TRunHerdSelect Select(const THerdSelectResult& r) {
        // The lambda keeps its own copy of r and ignores the window mode and its input.
        return [r](int, const THerdSelectInput&) { return r; };
    }
    // Sets both Selected_Siu and Convert_SIU to the same number, with ok true, so the window
    // reports that establishment as chosen.
    static THerdSelectResult Estab(int estabEdi) {
        THerdSelectResult r;
        r.ok = true;
        r.Selected_Siu = estabEdi;
        r.Convert_SIU = estabEdi;
        return r;
    }

    void AddHerd(int no, const QString& estabCde, const QString& desc, const QString& shortDesc) {
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (:N, :E, :D, "
            ":S)",
            {{"N", no}, {"E", estabCde}, {"D", desc}, {"S", shortDesc}});
    }
    void AddClass(int no, const QString& shortDesc, const QString& gender) {
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND) VALUES (:N, 1, :S, "
            ":S, :G)",
            {{"N", no}, {"S", shortDesc}, {"G", gender}});
    }
    // An animal of keeper K100001 with brand ARV1.
    void AddActive(int no, const QString& tag, int subHerd, int cls, const QDate& birth = {}, int dam = 0,
                   const QString& active = "A", int estabEdi = 2001, const QString& vid = {}) {
        // An empty vid and an invalid birth date are stored as NULL. Keeper K100001, establishment
        // E1001 and brand ARV1 are fixed for every animal.
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ANIMAL_ACTIVE, ANIMAL_TYPE, SUB_HERD_NO, "
            "ANIMAL_CLASS, "
            "LSKEEP_KEY, ESTAB_CDE, ESTAB_EDI, SB_CDE, BIRTH_DATE, DAM_NO) "
            "VALUES (:N, :T, :V, :A, 1, :S, :C, 'K100001', 'E1001', :E, 'ARV1', :B, :D)",
            {{"N", no},
             {"T", tag},
             {"V", vid.isEmpty() ? Variant() : Variant(vid)},
             {"A", active},
             {"S", subHerd},
             {"C", cls},
             {"E", estabEdi},
             {"B", birth.isValid() ? Variant(birth) : Variant()},
             {"D", dam}});
    }
    void AddRegister(int no, const QString& type, const QString& stat, const QString& permit,
                     const QString& herdId, int herdEdi) {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, PERMIT_NO, HERD_ID, HERD_EDI) "
            "VALUES (:N, :T, :S, :P, :H, :E)",
            {{"N", no}, {"T", type}, {"S", stat}, {"P", permit}, {"H", herdId}, {"E", herdEdi}});
    }

    TMainWindowStub main;

private:
    // These are constructed before the constructor body runs and destroyed after the fixture's
    // destructor body, so the environment is restored last.
    ScopedEnv data_, rdxData_, rdx_;
};

}  // namespace oxr::test
