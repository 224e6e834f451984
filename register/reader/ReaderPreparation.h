#pragma once
// What the reader preparations read from the register and static databases.
// Each function reads through its own queries and throws FbError when the
// engine fails; the menu handlers in fMainReader turn that into a message.
#include "KeeperLinks.h"
#include "ReaderDatabase.h"
#include "ReaderPrograms.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace oxr {

class TdmGlobal;

// ESTAB_CDE of the establishment (LIT_ESTAB by ESTAB_EDI); none when unknown.
std::optional<QString> EstablishmentCode(TdmGlobal& dm, int estabEdi);

// The lists of the observation program, in the order the program uses them.
struct TObservationSetup {
    QStringList herds;     // SUB_HERD.SHORT_DESC, ordered by it
    QStringList keepers;   // LSKEEP_KEY of the linked, not excluded herds on the establishment, once each
    QStringList brands;    // SB_CDE of Sb_Active for each such keeper, once each
    QStringList classes;   // ANML_CLASS.SHORT_DESC, ordered by it
    bool Weights = false;  // the register holds a weighing
    bool Dams = false;     // an animal has a dam
};
TObservationSetup ReadObservationSetup(TdmGlobal& dm, const QString& estabCde, int estabEdi);

// The establishment's management herds for the herd choice: text
// SUB_HERD_DESC, key SUB_HERD_NO, ordered by SUB_HERD_DESC.
TListEntries EstablishmentHerdChoices(TdmGlobal& dm, const QString& estabCde);

// The establishment's active animals, ordered by herd SHORT_DESC and TAG_NO;
// herd limits them to one management herd.
QList<TKcrAnimal> ReadKcrAnimals(TdmGlobal& dm, int estabEdi, std::optional<int> herd);
// With history, each animal's calves (by its tag, newest first) and, for
// those without calves, its weighings above 0 (newest first).
QList<TExtendedAnimal> ReadExtendedAnimals(TdmGlobal& dm, int estabEdi, bool history);

// Open departure registers by permit, and the excluded herds they are checked against.
QList<TRegisterPermit> ReadDepartureRegisters(TdmGlobal& dm);
QStringList ReadExcludedHerds(TdmGlobal& dm);
// Open arrival registers with a herd, by permit; onEstablishment tells whether
// the register's herd lies on the establishment estabCde.
QList<TRegisterPermit> ReadArrivalRegisters(TdmGlobal& dm, const QString& estabCde);
// SHORT_DESC of the establishment's management herds, ordered by SUB_HERD_DESC.
QStringList ReadArrivalHerds(TdmGlobal& dm, const QString& estabCde);
// SHORT_DESC of every class, ordered by it.
QStringList ReadClasses(TdmGlobal& dm);

}  // namespace oxr
