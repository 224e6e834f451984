/*
 * Builds the text of the handheld reader programs as lists of lines: the observation program in
 * its basic, extended and KCR forms, the departure program and the arrival program. Each builder
 * writes the same sections in a fixed order (banner, HEADER, TABLE, GLOBAL, MACRO, MENU,
 * START_SCREEN, WARNING), and each section ends with END. Incoming values pass through ReaderValue
 * so a ';' or a line break cannot split a table column or a line. Messages for the user collect in
 * the program's notes through Add_Mess, which keeps each message once. ReaderSwitches decides
 * whether the scale and Bluetooth parts are written, and ProgramText turns the lines into
 * CRLF-terminated Latin-1 bytes.
 */
#include "ReaderPrograms.h"

#include <QSet>

namespace oxr {

namespace {

const QString kStars = QStringLiteral("//***********************************");

QString MacroBanner(const QString& name) {
    return QStringLiteral("//*******// macro ") + name + QStringLiteral(" ") + kStars;
}

// Trimmed, cleaned values without repeats, in their order.
QStringList Distinct(const QStringList& values, const QString& alsoBlank) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& v : values) {
        // Values are cleaned and trimmed before they are compared, so "A;B" and "A B " both become
        // "A B" and count as one value. An entry that is blank after cleaning is kept once;
        // ObservationProgram removes it afterwards.
        const QString c = ReaderValue(v, alsoBlank).trimmed();
        if (seen.contains(c)) continue;
        seen.insert(c);
        out << c;
    }
    return out;
}

// The first kMaxChoices entries, each cut to width, joined by ",".
QString ChoiceList(const QStringList& values, int width) {
    QStringList out;
    // Stops at the end of the list or at kMaxChoices entries, whichever comes first. Each entry is
    // cut with left(width), so width 9 turns "ABCDEFGHIJ" into "ABCDEFGHI". Two values that share
    // their first width characters then look the same on the reader. The entries are joined by
    // ',', which is why callers blank commas in these values.
    for (int i = 0; i < values.size() && i < kMaxChoices; ++i) out << values[i].left(width);
    return out.join(u',');
}

// The mask of the EID and RPL fields: nine '#' for nine-digit tags, otherwise eight.
QString TagMask(bool nine) {
    return QString(nine ? 9 : 8, u'#');
}

// Three fixed comment lines that open every program.
void Banner(QStringList& l) {
    l << QString(69, u'/') + u' ' << QStringLiteral("//   \tAPP TORVANE-TECHNOLOGIES ")
      << QStringLiteral("// ") + QString(66, u'/') + u' ';
}

// The HEADER section holds fixed values. Only the Bluetooth lines depend on the switches.
void Header(QStringList& l, const QString& title, const TReaderSwitches& sw) {
    l << "HEADER" << title << "  07/05/2011"
      << "  00:00:00"
      << "  dd/mm/yyyy"
      << "  hh:mm:ss"
      << "  ;"
      << "  LOG_false"
      << "  .";
    // The BT_true and ISO_EID_frame lines are written when either the scale switch or the
    // Bluetooth send switch is on. Otherwise BT_false is written.
    if (sw.scale || sw.btSend)
        l << "  BT_true"
          << "  ISO_EID_frame";
    else
        l << "  BT_false";
    l << "  GL_section"
      << "  animal_true"
      << "END";
}

void WeightLine(QStringList& l, bool scale, int row) {
    // The row parameter lets each program place the weight at its own screen line: 38 in basic and
    // departure, 51 in extended, 40 in arrival. With the scale switch, WGHT is filled through
    // GllWeight; otherwise it is typed into a masked field.
    const QString r = QString::number(row);
    l << (scale ? QStringLiteral("   GllWeight(35,%1,1,WGHT)")
                : QStringLiteral("   EditMaskedField(35,%1,1,WGHT)"))
             .arg(r);
}

// extended: the forms of the extended and register programs.
void DateMacro(QStringList& l, bool extended, bool departure = false) {
    l << MacroBanner("DATE TIME") << "begin_macro:DATE";
    // The departure program's form differs only in the tab indentation of the area lines, and the
    // extended flag only in the indentation of begin_control_area. The DATE screen itself is the
    // same for every program.
    if (departure)
        l << "\tbegin_action_area"
          << "    end_action_area"
          << "\tbegin_screen";
    else
        l << "begin_action_area"
          << "end_action_area"
          << "begin_screen";
    l << "   PrintText(0,8,2,\"Time:\")"
      << "   SetTime(40,8,2)"
      << "   PrintText(0,21,2,\"Date:\")"
      << "   SetDate(40,21,2)"
      << "   DrawLine(0,63,127,63)"
      << "end_screen" << (extended ? "begin_control_area" : "    begin_control_area") << "end_control_area"
      << "end_macro";
}

// The DEL macro, whose screen calls DelTable(). The extended flag changes only the leading spaces
// of two lines.
void DelMacro(QStringList& l, bool extended) {
    l << MacroBanner("Delete") << "begin_macro:DEL"
      << "begin_action_area"
      << "end_action_area"
      << "begin_screen"
      << "\t  DelTable()" << (extended ? "end_screen" : "   end_screen")
      << (extended ? "begin_control_area" : "    begin_control_area") << "end_control_area"
      << "end_macro";
}

void OptionalMacros(QStringList& l, const TReaderSwitches& sw) {
    // The RSON macro of serial settings is written only with the scale switch. SENDBYBT and
    // BLUETOOTH are written only with the Bluetooth send switch. Menu refers to these macro names,
    // so its choices follow the same two switches.
    if (sw.scale)
        l << MacroBanner("RSON") << "begin_macro:RSON"
          << "begin_action_area"
          << "end_action_area"
          << "begin_screen"
          << "   PrintText(0,8,1,\"RS232 status:\")"
          << "   RSOnOff(82,8,2)"
          << "   PrintText(0,20,1,\"Baud rate:\")"
          << "   SetRSSpeed(70,20,1)"
          << "   PrintText(0,30,1,\"Data bits:\")"
          << "   SetRSDataBits(70,30,1)"
          << "   PrintText(0,40,1,\"Stop bits:\")"
          << "   SetRSStopBits(70,40,1)"
          << "   PrintText(0,50,1,\"Parity:\")"
          << "   SetRSParity(70,50,1)"
          << "   DrawLine(0,63,127,63)"
          << "end_screen"
          << "begin_control_area"
          << "end_control_area"
          << "end_macro"
          << "";
    if (sw.btSend) {
        l << MacroBanner("READ AND SEND BY BLUETOOTH") << " begin_macro:SENDBYBT"
          << "\tbegin_action_area"
          << "\t    Read(EID)"
          << "\tend_action_area"
          << "\tbegin_screen"
          << "\t\tPrintText(0,0,1,\"Country Code:\")"
          << "\t\tPrintCountryName(100,0,1,#)"
          << "\t\tPrintAnimalNo(2,10,4,#)"
          << " \tend_screen"
          << "\tbegin_control_area"
          << "\tend_control_area"
          << " end_macro";
        l << "  " + MacroBanner("BLUETOOTH") << "    begin_macro:BLUETOOTH"
          << "\tbegin_action_area"
          << " end_action_area"
          << "\tbegin_screen"
          << "\t    PrintText(0,0,0,\"RECORDS:\")"
          << "\t\tPrintExp(46,0,0,count(*))"
          << "\t\tPrintText(115,0,0,\"2.1\")"
          << "\t\tDrawLine(0,6,106,6)"
          << "\t\tIconBT(107,0)"
          << "\t\tPrintText(0,10,2,\"BlueTooth:\")"
          << "\t\tSetBTOnOff(67,10,2)"
          << "\t\tPrintText(0,26,2,\"Name:\")"
          << "\t\tSetBTName(43,26,2)"
          << "\t\tPrintText(0,42,2,\"Pin code:\")"
          << "\t\tSetBTPin(55,42,2)"
          << "\t\tDrawLine(0,63,127,63)"
          << "\tend_screen"
          << " begin_control_area"
          << "\tend_control_area"
          << "end_macro";
    }
}

// "Read&Send BT" opens M7, so M7 is declared whenever BTSEND is on, with or
// without the scale's settings menu.
void Menu(QStringList& l, const TReaderSwitches& sw) {
    l << "MENU";
    // M0 is the top menu. The "Read&Send BT" entry to M7 appears only when SENDBYBT was written by
    // OptionalMacros.
    if (sw.btSend)
        l << "\tM0:{Read Animal,M1};{Key Animal,M6};{Read&Send BT,M7};{Settings,M4}";
    else
        l << "\tM0:{Read Animal,M1};{Key Animal,M6};{Settings,M4}";
    l << "\tM1:NEW_REC"
      << "\tM6:KEY_REC"
      << "\tM2:DATE"
      << "\tM3:DEL";
    // With the scale switch, M5 is the serial settings macro, even when Bluetooth send is also on.
    // M7 is then declared only if btSend is set. Without the scale, M5 is the BLUETOOTH macro when
    // btSend is on. With neither switch, the Settings menu offers only Date/Time and Delete DB.
    if (sw.scale) {
        l << "\tM5:RSON";
        if (sw.btSend) l << "\tM7:SENDBYBT";
        l << "\tM4:{Date/Time,M2};{Delete DB,M3};{RS323,M5}";
    } else if (sw.btSend) {
        l << "\tM5:BLUETOOTH"
          << "\tM7:SENDBYBT"
          << "\tM4:{Date/Time,M2};{Delete DB,M3};{BlueTooth,M5}";
    } else {
        l << "\tM4:{Date/Time,M2};{Delete DB,M3}";
    }
    l << "END";
}

void StartScreen(QStringList& l, const QString& title, const QString& version) {
    // The version goes inside a quoted PrintText argument, so '"' and ',' are blanked in it. The
    // title is not cleaned; every caller passes a fixed literal.
    l << "START_SCREEN"
      << "begin_screen"
      << QStringLiteral("\tPrintText(0,0,0,\"%1: V%2\")")
             .arg(title, ReaderValue(version, QStringLiteral("\",")))
      << "\tDrawLine(0,6,127,6)"
      << "\tPrintText(9,15,5,\"TORVANE\")"
      << "\tDrawLine(0,56,127,56)"
      << "\tPrintVersion(0,58,0)"
      << "end_screen"
      << "END";
}

void Warnings(QStringList& l, const QString& filterLine) {
    // Fixed reader messages, followed by the caller's w_FILTER line, which asks about moving to a
    // new herd or a new permit, then an empty line and END.
    l << "WARNING"
      << "  w_WAIT:Please/wait!"
      << "  w_UNIQUE:This value/must be unique!"
      << "  w_NOEDIT:This value/is NOT editable!"
      << "  w_NOTNULL:This value/must be not null!"
      << "  w_LOWBATTERY:Low battery!"
      << "  w_CHARGEBATTERY:Battery/charging!"
      << "  w_NOT_FREE_MEMORY:No free memory!"
      << "  w_NOT_STORED:NOT STORED!"
      << "  w_STORED:STORED!"
      << "  w_DATE_GOOD:Date changed."
      << "  w_DATE_NO_CHANGE:Date not/changed."
      << "  w_DATE_NOT_GOOD:Wrong date!"
      << "  w_TIME_GOOD:Time changed."
      << "  w_TIME_NO_CHANGE:Time not/changed."
      << "  w_TIME_NOT_GOOD:Wrong time!"
      << "  w_NOTAG:No Tag."
      << "  w_READING:Reading transp."
      << "  w_SHUTOFF:See you!"
      << "  w_USBCONNECTED:USB/connected!"
      << "  w_NEW_REC:New record/created!"
      << "  w_CHOICE:Choice:"
      << "  w_FIND:Find:"
      << "  w_TAGNOTFIND:Transponder/no. not found!"
      << "  w_TAGEXIST:Transponder/already exist!"
      << "  w_YES:YES"
      << "  w_NOT:NOT"
      << "  w_ADD_REC:Do you want/to add/new rec.?"
      << "  w_DEL_REC:Do you want/to del/cur. rec.?"
      << "  w_UNKNOWN_MES:Unknown/message!"
      << "  w_VALEXIST:This value/already exist!"
      << "  w_BTACTIVE:Bluetooth/is activated."
      << "  w_BTNOACTIVE:Bluetooth/is closed."
      << "  w_ON:Off."
      << "  w_OFF:On."
      << "  w_MEMORY:MEMORY:"
      << "  w_RECSTORE:New record/stored!"
      << "  w_RECNOSTORE:New record/not stored!"
      << "  w_NOFIND:Value/not find!"
      << "  w_NOANIMAL:No animal code!"
      << "  w_COUNTRY:Wrong country code!" << filterLine << ""
      << "END";
}

// The herd wording of w_FILTER, shared by the observation and arrival programs. The departure
// program passes its own permit wording.
const QString kFilterHerd = QStringLiteral("  w_FILTER:0S3R^Move animal/to new herd?");

// Choice of a field: single keys for short lists, a menu otherwise.
QString Choice(bool fast, const QString& position, const QString& field, const QString& noteName,
               QStringList& notes) {
    // position is "x,y,size" of the field on the screen. The note goes through Add_Mess, so when
    // NEW_REC and KEY_REC both ask for the same field the note appears once. Fast selection must
    // be decided by the caller, which passes true only for short lists.
    if (fast) {
        Add_Mess(QStringLiteral("Fast Key selection will be enabled for Field ") + noteName, notes);
        return QStringLiteral("   EditChoiceFast(%1,%2)").arg(position, field);
    }
    Add_Mess(QStringLiteral("Menu selection will be enabled for Field ") + noteName, notes);
    return QStringLiteral("   EditChoiceField(%1,%2)").arg(position, field);
}

void KeeperNotes(QStringList& notes) {
    // Both notes are added through Add_Mess, so calling this from NEW_REC and again from KEY_REC
    // leaves each note once.
    Add_Mess("Selection of multiple Livestock Keepers will be possible. This will be based on the KEY's only",
             notes);
    Add_Mess("Ensure that you memorise the Livestock Keeper Keys", notes);
}

// The observation program's prepared lists.
struct TObservationLists {
    // Filled by ObservationProgram before any section is written. classes and brands are distinct
    // and non-empty. keepers hold only valid keys, once each. herds keep their input order,
    // repeats included.
    QStringList classes, keepers, brands, herds;
    QString establishment, version;
};

void ObservationTable(QStringList& l, const TObservationProgramInput& in, const TObservationLists& s) {
    // Writes the TABLE section: one line per field, with ';'-separated columns ending in the mask
    // and the default value. Which fields follow, and their order, depend on the mode.
    const TObservationMode mode = in.mode;
    const bool extended = mode == TObservationMode::Extended;
    // The wider mask is used when either the user chose nine digits or the reader already holds
    // nine-digit tags.
    const QString tagMask = TagMask(in.nineDigit || in.nineDigitTagWritten);
    const QString brandList = ChoiceList(s.brands, 9);
    const QString keeperList = ChoiceList(s.keepers, kMaxChoiceLength);
    const QString firstBrand = s.brands.isEmpty() ? QString() : s.brands.first();
    const QString firstKeeper = s.keepers.isEmpty() ? QString() : s.keepers.first();
    // With one keeper or none, LSK is a text field whose default is the first keeper, or empty
    // when there is none. For example, keepers {"K1"} give "  LSK;S;0;0;1;&&&&&&&&&&;K1;". With
    // two or more keepers it becomes a choice of up to kMaxChoices keys.
    const QString lsk = s.keepers.size() < 2 ? "  LSK;S;0;0;1;&&&&&&&&&&;" + firstKeeper + ";"
                                             : "  LSK;O;0;1;0;" + keeperList + ";;";
    // Basic and KCR show one brand or none as text; the extended program
    // shows a single brand as text and offers the choice otherwise, an empty
    // one included.
    const bool brandText = extended ? s.brands.size() == 1 : s.brands.size() < 2;
    // Example: with no brands, the basic program writes a text SB whose default is empty, while
    // the extended program writes "  SB;O;0;1;0;;;", an empty choice. With one brand "X", both
    // write a text SB with default X.
    const QString sb =
        brandText ? "  SB;S;0;0;1;&&&&&&&&&&;" + firstBrand + ";" : "  SB;O;0;1;0;" + brandList + ";;";
    // EID, HERD, CLASS, DOR, TOR and WGHT come first in every mode. Only HERD's default and WGHT's
    // type and default vary. CLASS is always a choice built from the cleaned class list, cut to 10
    // characters.
    l << "TABLE"
      << "  EID;A;1;1;1;" + tagMask + ";;"
      << (extended ? QStringLiteral("  HERD;S;0;1;1;&&&&&&&&&&&&&&&;;")
                   : QStringLiteral("  HERD;S;0;1;1;&&&&&&&&&&&&&&&;000000000000000;"))
      << "  CLASS;O;0;1;0;" + ChoiceList(s.classes, 10) + ";;"
      << "  DOR;D;0;1;1;0000000000;;"
      << "  TOR;T;0;1;1;0000000000;;"
      << (mode == TObservationMode::Kcr ? QStringLiteral("  WGHT;A;0;1;1;####;;")
                                        : QStringLiteral("  WGHT;S;0;1;1;####;0;"));
    // The extended program adds the animal details VID, DOB, RMK and DAM, plus OHD with default
    // "NEW ANIMAL". Basic writes CMT where KCR writes the year field BRY. EST defaults to the
    // cleaned establishment code in both branches.
    if (extended) {
        l << "  VID;S;0;0;1;&&&&&&&&&&&&;;" << sb << "  DOB;D;0;1;1;0000000000;;"
          << "  CMT;S;0;0;1;&&&&&&&&&&&&&&&&&&&&;;"
          << "  RMK;S;0;0;1;&&&&&&&&&&&&&&&&&&&&;;"
          << "  OHD;S;0;0;1;&&&&&&&&&&;NEW ANIMAL;"
          << "  RPL;A;1;1;1;" + tagMask + ";;"
          << "  EST;S;0;0;1;&&&&&&&&&&;" + s.establishment + ";" << lsk << "  DAM;S;0;0;1;&&&&&&&&&;;";
        // Six 22-character text fields, VAR1 to VAR6. They are filled only when history is on and
        // are shown by ExtendedMacro's history screen.
        if (in.history)
            for (int i = 1; i <= 6; ++i)
                l << QStringLiteral("  VAR%1;S;0;0;1;%2;;").arg(i).arg(QString(22, u'&'));
    } else {
        l << "  RPL;A;1;1;1;" + tagMask + ";;"
          << (mode == TObservationMode::Kcr ? QStringLiteral("  BRY;A;0;1;1;##;;")
                                            : QStringLiteral("  CMT;S;0;0;1;&&&&&&&&&&&&&&&&&&&&;;"))
          << "  EST;S;0;0;1;&&&&&&&&&&;" + s.establishment + ";" << lsk << sb;
    }
    l << "END";
}

// NEW_REC (key == false) or KEY_REC of the basic and KCR programs.
void BasicMacro(QStringList& l, const TObservationProgramInput& in, const TObservationLists& s, bool key,
                QStringList& notes) {
    // With key false the macro reads a new tag through ReadNew and only prints EID. With key true
    // the EID is typed through EditNewField. LSK and SB are pasted only when there is more than
    // one of them, which matches the choice fields ObservationTable writes for that case.
    const bool kcr = in.mode == TObservationMode::Kcr;
    const int keepers = int(s.keepers.size());
    const int brands = int(s.brands.size());
    l << MacroBanner(key ? "KEY_REC" : "NEW_REC") << (key ? " begin_macro:KEY_REC" : " begin_macro:NEW_REC")
      << "\tbegin_action_area"
      << "   SetFilter(HERD)";
    if (!key) l << "   ReadNew(EID)";
    l << "   Sorting(EID)"
      << "   FillExp(HERD,global(FILTER))"
      << "   FillExp(DOR,date())"
      << "   FillExp(TOR,time())"
      << "   Paste_p(CLASS)";
    if (keepers > 1) l << "   Paste_p(LSK)";
    if (brands > 1) l << "   Paste_p(SB)";
    if (kcr) l << "   Paste_p(BRY)";
    l << "\tend_action_area";

    l << "begin_screen"
      << "   PrintText(0,0,1,\"Herd:\")"
      << "   ChoiceFilter(30,0,1)"
      << "   PrintText(0,12,3,\"EID:\")"
      << (key ? "   EditNewField(35,12,3,EID)" : "   PrintField(35,12,3,EID)")
      << "   PrintText(0,25,1,\"Class:\")";
    // The KCR form always uses a fast class choice and asks for the year in BRY. Its "Id:" prompt
    // edits the WGHT field.
    if (kcr) {
        l << "   EditChoiceFast(35,25,1,CLASS)"
          << "   PrintText(0,38,1,\"Year:\")"
          << "   EditMaskedField(35,38,2,BRY)"
          << "   PrintText(60,38,1,\"Id:\")"
          << "   EditMaskedField(80,38,2,WGHT)";
    } else {
        // A fast choice requires fastPrep and fewer than 10 classes. For example, 12 classes give
        // a menu even with fastPrep set.
        l << Choice(in.fastPrep && s.classes.size() < 10, "35,25,1", "CLASS", "Class", notes)
          << "   PrintText(0,38,1,\"Wght:\")";
        WeightLine(l, in.switches.scale, 38);
        l << "   EditMaskedField(65,38,1,CMT)";
    }
    l << "   IconDelete(28,51,table,0)"
      << "   IconList(53,51,EID,0)"
      << "   PrintExp(75,51,1,count(HERD))"
      << "   PrintExp(100,51,1,count(*))"
      << ""
      << "end_screen";

    // A second screen appears only when keepers or brands offer a choice. The title follows the
    // combination: both above one gives "Keeper & Stockbrand". If brands are under two, keepers
    // must be the reason, so the title is "Keeper". Otherwise it is "Stockbrand".
    if (brands > 1 || keepers > 1) {
        l << "begin_screen";
        if (brands > 1 && keepers > 1)
            l << "   PrintText(0,0,2,\"Keeper & Stockbrand\")";
        else if (brands < 2)
            l << "   PrintText(0,0,2,\"Keeper\")";
        else
            l << "   PrintText(0,0,2,\"Stockbrand\")";
        if (keepers > 1) {
            KeeperNotes(notes);
            l << "   PrintText(0,12,2,\"Keeper:\")"
              << Choice((in.fastPrep || kcr) && keepers < 10, "55,12,2", "LSK", "Livestock Keeper", notes);
        }
        if (brands > 1) {
            l << "   PrintText(0,25,2,\"SB:\")";
            Add_Mess("Selection of multiple Stockbrands will be possible.", notes);
            Add_Mess("Ensure to select a SB on the second screen when reading the first animal in a group",
                     notes);
            l << Choice(in.fastPrep && brands < 10, "55,25,2", "SB", "Stockbrand", notes);
        }
        l << "end_screen";
    }

    // The tag replacement screen shows the new EID and lets the old tag be typed into RPL. That is
    // why the table declares RPL with the same tag mask as EID.
    l << "begin_screen"
      << "   PrintText(0,0,2,\"Tag Replacement\")"
      << "   PrintText(0,12,2,\"New Tag:\")"
      << "   PrintField(55,12,2,EID)"
      << "   PrintText(0,25,2,\"Old Tag:\")"
      << "   EditMaskedField(55,25,2,RPL)"
      << "   IconDelete(28,51,table,0)"
      << "   IconList(53,51,EID,0)"
      << "   PrintExp(75,51,1,count(HERD))"
      << "   PrintExp(100,51,1,count(*))"
      << "end_screen";
    // Copy(table) in the control area is the same for both macros.
    l << " begin_control_area"
      << "   Copy(table)"
      << " end_control_area"
      << " end_macro";
}

void ExtendedMacro(QStringList& l, const TObservationProgramInput& in, const TObservationLists& s, bool key,
                   QStringList& notes) {
    // The extended form asks for the brand on the first screen, not on a separate screen. It adds
    // a details screen with VID, DOB, RMK, CMT and DAM, and a history screen when history is on.
    // The keeper choice gets its own screen only with more than one keeper.
    const int keepers = int(s.keepers.size());
    const int brands = int(s.brands.size());
    l << MacroBanner(key ? "KEY_REC" : "NEW_REC") << (key ? "begin_macro:KEY_REC" : "begin_macro:NEW_REC")
      << "begin_action_area"
      << "   SetFilter(HERD)";
    if (!key) l << "   ReadNew(EID)";
    l << "   Sorting(EID)"
      << "   FillExp(HERD,global(FILTER))"
      << "   FillExp(DOR,date())"
      << "   FillExp(TOR,time())"
      << "   Paste_p(CLASS)";
    if (!key) l << "   Paste_p(SB)";
    if (keepers > 1) l << "   Paste_p(LSK)";
    if (brands > 1) l << "   Paste_p(SB)";
    l << "end_action_area";

    l << "begin_screen"
      << "   ChoiceFilter(0,0,1)"
      << "   PrintField(70,5,0,OHD)"
      << "   PrintText(0,12,3,\"EID:\")"
      << (key ? "   EditNewField(35,12,3,EID)" : "   PrintField(35,12,3,EID)")
      << "   PrintText(0,25,1,\"Class:\")"
      << Choice(in.fastPrep && s.classes.size() < 10, "35,25,1", "CLASS", "Class", notes)
      << "   PrintText(0,38,1,\"SB:\")";
    // With no brands this branch falls through to Choice, which matches the empty SB choice
    // written by ObservationTable for the extended mode.
    if (brands == 1) {
        // The single brand is shown, not chosen; a quoted text takes no '"' or ",".
        l << "   PrintText(35,38,1,\"" + ReaderValue(s.brands.first(), QStringLiteral("\",")) + "\")";
    } else {
        l << Choice(in.fastPrep && brands < 10, "35,38,1", "SB", "Stockbrand", notes);
    }
    l << "   PrintText(0,51,1,\"Wght:\")";
    WeightLine(l, in.switches.scale, 51);
    l << "\t  PrintExp(75,51,1,count(HERD))"
      << "   PrintExp(100,51,1,count(*))";
    if (key) l << "";
    l << "end_screen";

    // The Dam line sits on row 43 in KEY_REC and on row 42 in NEW_REC. The rest of the details
    // screen is the same in both.
    const QString damRow = key ? QStringLiteral("43") : QStringLiteral("42");
    l << "begin_screen"
      << " \tPrintText(0,0,1,\"VID:\")"
      << " \tEditMaskedField(35,0,1,VID)"
      << "   PrintText(0,10,1,\"Born:\")"
      << " \tEditDateField(35,10,1,DOB)"
      << " \tPrintText(0,21,1,\"Rmk:\")"
      << " \tEditMaskedField(35,21,1,RMK)"
      << " \tPrintText(0,32,1,\"Cmt:\")"
      << " \tEditMaskedField(35,32,1,CMT)"
      << " \tPrintText(0," + damRow + ",1,\"Dam:\")"
      << " \tEditMaskedField(35," + damRow + ",1,DAM)"
      << "   PrintExp(75,51,1,count(HERD))"
      << "   PrintExp(100,51,1,count(*))"
      << "end_screen";

    // Printed only when ObservationTable declared VAR1 to VAR6, which depends on the same history
    // flag.
    if (in.history)
        l << "begin_screen"
          << " \tPrintField(0,0,1,VAR1)"
          << "   PrintField(0,10,1,VAR2)"
          << " \tPrintField(0,21,1,VAR3)"
          << " \tPrintField(0,32,1,VAR4)"
          << " \tPrintField(0,42,1,VAR5)"
          << (key ? " \tPrintField(0,51,1,VAR6)" : "   PrintField(0,51,1,VAR6)") << "end_screen";

    // Uses the same rule as ObservationTable's LSK field: the field is a choice, and so gets a
    // screen, only with two or more keys.
    if (keepers > 1) {
        KeeperNotes(notes);
        l << "begin_screen"
          << "   PrintText(0,0,2,\"Livestock Keeper\")"
          << "   PrintText(0,12,2,\"Keeper:\")"
          << Choice(in.fastPrep && keepers < 10, "55,12,2", "LSK", "Livestock Keeper", notes) << "end_screen";
    }

    l << "begin_screen"
      << "  \tPrintText(0,0,2,\"Tag Replacement\")"
      << "  \tPrintText(0,12,2,\"New Tag:\")"
      << "  \tPrintField(55,12,2,EID)"
      << "   PrintText(0,25,2,\"Old Tag:\")"
      << "  \tEditMaskedField(55,25,2,RPL)"
      << " \tIconDelete(28,51,table,0)"
      << "   IconList(53,51,EID,0)"
      << "   PrintExp(75,51,1,count(HERD))"
      << "   PrintExp(100,51,1,count(*))"
      << "end_screen";
    l << "begin_control_area"
      << "\t  Copy(table)"
      << "end_control_area"
      << "end_macro";
}

// renumber: the departure program numbers the permits it takes, so one left
// out leaves no gap; the arrival program keeps each permit's own number.
void PermitGlobals(QStringList& l, QList<TPermitEntry> permits, int fieldLimit, bool renumber,
                   QStringList& notes) {
    // Writes each permit as "number:permit". The length test comes before the count test, so a
    // too-long permit is listed in the note even after kMaxPermits permits were taken, and it does
    // not use up a number. For example, with renumber, the permits A, B (too long) and C give
    // "1:A" and "2:C". Without renumber, the same permits numbered 1, 2 and 3 give "1:A" and
    // "3:C".
    l << "GLOBAL";
    QStringList tooLong;
    int taken = 0, overLimit = 0;
    for (const TPermitEntry& p : permits) {
        const QString permit = ReaderValue(p.permit).trimmed();
        const QString entry = QString::number(renumber ? taken + 1 : p.number) + u':' + permit;
        // A cut permit would come back from the reader matching no register.
        if (entry.size() > fieldLimit || permit.size() > kPermitFieldLength) {
            tooLong << permit;
            continue;
        }
        // Once kMaxPermits entries are written, later permits that fit are only counted for the
        // note.
        if (taken == kMaxPermits) {
            ++overLimit;
            continue;
        }
        ++taken;
        l << entry;
    }
    l << "END";
    // The notes go to the caller's list, not into the program lines, and are added after the
    // GLOBAL section is closed.
    if (!tooLong.isEmpty())
        Add_Mess(QStringLiteral("These permits are too long for the reader and were left out: ") +
                     tooLong.join(QStringLiteral(", ")),
                 notes);
    if (overLimit > 0)
        Add_Mess(QStringLiteral("The reader takes %1 permits; %2 further permits were left out.")
                     .arg(kMaxPermits)
                     .arg(overLimit),
                 notes);
}

}  // namespace

TReaderSwitches ReaderSwitches(const QStringList& arguments) {
    // Only the first argument is read, case-insensitively and as a substring. "-scale+btsend" sets
    // both switches, and "NOSCALE" also sets scale. Without arguments, TReaderSwitches keeps its
    // defaults.
    TReaderSwitches s;
    if (arguments.isEmpty()) return s;
    const QString first = arguments.first().toUpper();
    s.scale = first.contains(QStringLiteral("SCALE"));
    s.btSend = first.contains(QStringLiteral("BTSEND"));
    return s;
}

void Add_Mess(const QString& text, QStringList& list) {
    // The message is trimmed before the check, so "  x" and "x" count as the same. The list keeps
    // messages in the order they were first added.
    const QString t = text.trimmed();
    if (!list.contains(t)) list << t;
}

QString ReaderKeeperKey(const QString& key) {
    // The trimmed key is returned only if it fits kKeeperKeyLength and holds none of the
    // characters ReaderValue would blank (';', CR, LF, ','). Comparing the cleaned copy with the
    // key detects those characters. Blank input also gives an empty result; ObservationProgram
    // tells the two apart with trimmed().isEmpty().
    const QString k = key.trimmed();
    if (k.size() > kKeeperKeyLength || ReaderValue(k, QStringLiteral(",")) != k) return {};
    return k;
}

QString ReaderValue(const QString& value, const QString& alsoBlank) {
    // Each ';', CR, LF and each character in alsoBlank becomes a space, so the length never
    // changes. For example, "A;B\n" with alsoBlank "," becomes "A B ". A ';' would split a TABLE
    // column, and a line break would split a line in ProgramText.
    QString r = value;
    for (QChar& c : r)
        if (c == u';' || c == u'\r' || c == u'\n' || alsoBlank.contains(c)) c = u' ';
    return r;
}

QList<TPermitEntry> DeparturePermits(const QList<TRegisterPermit>& registers,
                                     const QStringList& excludedHerds) {
    QList<TPermitEntry> out;
    for (const TRegisterPermit& r : registers) {
        const QString herd = r.herdId.trimmed();
        bool excluded = false;
        for (const QString& x : excludedHerds)
            if (x.trimmed().startsWith(herd)) excluded = true;
        if (!excluded) out << TPermitEntry{int(out.size()) + 1, r.permit.trimmed()};
    }
    return out;
}

QList<TPermitEntry> ArrivalPermits(const QList<TRegisterPermit>& registers) {
    // The number is the register's 1-based position in the full list, so registers off the
    // establishment leave gaps. For example, [on, off, on] gives 1 and 3. PermitGlobals keeps
    // these numbers because the arrival program does not renumber.
    QList<TPermitEntry> out;
    for (int i = 0; i < registers.size(); ++i)
        if (registers[i].onEstablishment) out << TPermitEntry{i + 1, registers[i].permit.trimmed()};
    return out;
}

TReaderProgram ObservationProgram(const TObservationProgramInput& in) {
    // The input lists are cleaned first and then the sections are written in order. Classes have
    // commas blanked. Brands also have '"' blanked, since a single brand is printed inside quotes
    // by ExtendedMacro.
    TReaderProgram p;
    QStringList& l = p.lines;
    const TObservationMode mode = in.mode;
    const bool extended = mode == TObservationMode::Extended;

    TObservationLists s;
    s.classes = Distinct(in.classes, QStringLiteral(","));
    s.brands = Distinct(in.brands, QStringLiteral(",\""));
    QStringList leftOut;
    for (const QString& k : in.keepers) {
        const QString key = ReaderKeeperKey(k);
        // A key that fails ReaderKeeperKey is reported only if it is not blank. Blank entries drop
        // silently, and each rejected trimmed value is listed once.
        if (key.isEmpty() && !k.trimmed().isEmpty() && !leftOut.contains(k.trimmed())) leftOut << k.trimmed();
        if (!key.isEmpty() && !s.keepers.contains(key)) s.keepers << key;
    }
    for (const QString& h : in.herds) s.herds << ReaderValue(h).trimmed();
    s.establishment = ReaderValue(in.establishment).trimmed();
    s.version = ReaderValue(in.version).trimmed();
    // Distinct keeps one blank entry when a value was empty or became blank after cleaning.
    // Removing it here keeps an empty entry out of the CLASS and SB choices and out of the brand
    // and keeper counts that decide the screens.
    s.classes.removeAll(QString());
    s.brands.removeAll(QString());

    if (!leftOut.isEmpty())
        Add_Mess(QStringLiteral(
                     "These Livestock Keeper Keys cannot be written on the reader and were left out: ") +
                     leftOut.join(QStringLiteral(", ")),
                 p.notes);
    // The note is given when the reader already holds nine-digit tags but nine digits were not
    // chosen. ObservationTable widens the mask in that case.
    if (in.nineDigitTagWritten && !in.nineDigit)
        Add_Mess("The reader holds 9 digit tags, so the tag fields take 9 digits", p.notes);

    Banner(l);
    QString title;
    // The KCR title carries no version; the basic and extended titles end with the cleaned
    // version.
    if (mode == TObservationMode::Kcr)
        title = QStringLiteral("  OBSERVE KCR");
    else
        title = (extended ? QStringLiteral("  OBSERVE EXTENDED ") : QStringLiteral("  OBSERVE BASIC ")) +
                s.version;
    Header(l, title, in.switches);
    ObservationTable(l, in, s);

    l << "GLOBAL";
    // Herd globals are numbered from 1 as "n:herd" and cut to kMaxGlobalEntry characters after
    // numbering. Only the first kMaxHerdNumber herds are written; the rest are counted in the note
    // below.
    for (int i = 0; i < s.herds.size() && i < kMaxHerdNumber; ++i)
        l << (QString::number(i + 1) + u':' + s.herds[i]).left(kMaxGlobalEntry);
    l << "END";
    if (s.herds.size() > kMaxHerdNumber)
        Add_Mess(QStringLiteral("The reader takes the first %1 OXR Herds; %2 further herds were left out.")
                     .arg(kMaxHerdNumber)
                     .arg(s.herds.size() - kMaxHerdNumber),
                 p.notes);

    l << "MACRO";
    // NEW_REC is written first, then KEY_REC, by the same builder. The notes from the second pass
    // repeat the first pass's notes, and Add_Mess keeps them out.
    for (bool key : {false, true}) {
        if (extended)
            ExtendedMacro(l, in, s, key, p.notes);
        else
            BasicMacro(l, in, s, key, p.notes);
    }
    DateMacro(l, extended);
    DelMacro(l, extended);
    OptionalMacros(l, in.switches);
    // Only the basic and KCR programs put an empty line before the END of MACRO.
    if (!extended) l << "";
    l << "END";

    // The menu names the macros written above, so OptionalMacros and Menu must be given the same
    // switches.
    Menu(l, in.switches);
    StartScreen(l,
                mode == TObservationMode::Kcr ? QStringLiteral("OXR2 OBS KCR")
                : extended                    ? QStringLiteral("OXR2 OBS EXT")
                                              : QStringLiteral("OXR2 OBS BASIC"),
                s.version);
    Warnings(l, kFilterHerd);
    return p;
}

TReaderProgram DepartureProgram(const TDepartureProgramInput& in) {
    TReaderProgram p;
    QStringList& l = p.lines;
    // The departure program filters records by PERMIT instead of HERD. Its EID mask follows
    // nineDigit, while RPL always takes nine '#'.
    const QString version = ReaderValue(in.version).trimmed();
    Banner(l);
    Header(l, "  DEPART: " + version, in.switches);
    l << "TABLE"
      << "  PERMIT;S;0;1;1;&&&&&&&&&&&&&&&;000000000000000;"
      << "  EID;A;1;1;1;" + TagMask(in.nineDigit) + ";;"
      << "  DOR;D;0;1;1;0000000000;;"
      << "  TOR;T;0;1;1;0000000000;;"
      << "  WGHT;S;0;1;1;####;0;"
      << "  RPL;A;1;1;1;#########;;"
      << "  CMT;S;0;0;1;&&&&&&&&&&&&&&&&&&&&;;"
      << "END";
    // Permits are renumbered, so the reader numbers stay consecutive after too-long permits are
    // left out. Each entry, number included, must fit kMaxGlobalEntry.
    PermitGlobals(l, in.permits, kMaxGlobalEntry, true, p.notes);

    l << "MACRO";
    for (bool key : {false, true}) {
        l << MacroBanner(key ? "KEY_REC" : "NEW_REC")
          << (key ? " begin_macro:KEY_REC" : " begin_macro:NEW_REC") << "\tbegin_action_area"
          << "   SetFilter(PERMIT)";
        if (!key) l << "   ReadNew(EID)";
        l << "   Sorting(EID)"
          << "   FillExp(PERMIT,global(FILTER))"
          << "   FillExp(DOR,date())"
          << "   FillExp(TOR,time())"
          << "\tend_action_area"
          << "\tbegin_screen"
          << "   PrintText(0,0,3,\"Permit:\")"
          << "   ChoiceFilter(45,0,3)"
          << "   PrintText(0,20,3,\"EID:\")"
          << (key ? "   EditNewField(35,20,3,EID)" : "   PrintField(35,20,3,EID)")
          << "   PrintText(0,38,1,\"Wght:\")";
        WeightLine(l, in.switches.scale, 38);
        // Only NEW_REC offers the comment field on the departure screen.
        if (!key) l << " \tEditMaskedField(65,38,1,CMT)";
        l << "   IconDelete(28,51,table,0)"
          << "   IconList(53,51,EID,0)"
          << "   PrintExp(90,51,1,count(PERMIT))"
          << "   PrintExp(110,51,1,count(*))"
          << ""
          << "end_screen";
        l << "begin_screen"
          << "  \tPrintText(0,0,2,\"Tag Replacement\")"
          << "  \tPrintText(0,12,2,\"New Tag:\")"
          << "  \tPrintField(55,12,2,EID)"
          << "   PrintText(0,25,2,\"Old Tag:\")"
          << "  \tEditMaskedField(55,25,2,RPL)"
          << " \tIconDelete(28,51,table,0)"
          << "   IconList(53,51,EID,0)"
          << "   PrintExp(75,51,1,count(PERMIT))"
          << "   PrintExp(100,51,1,count(*))"
          << "end_screen";
        l << "\tbegin_control_area"
          << "\t  Copy(table)"
          << "\tend_control_area"
          << "  end_macro";
    }
    // Passes departure so DATE gets the tab-indented area lines.
    DateMacro(l, true, true);
    DelMacro(l, true);
    OptionalMacros(l, in.switches);
    l << ""
      << "END";
    Menu(l, in.switches);
    StartScreen(l, QStringLiteral("OXR2 DEPART"), version);
    Warnings(l, QStringLiteral("  w_FILTER:0S3R^Move animal/to new permit?"));
    return p;
}

TReaderProgram ArrivalProgram(const TArrivalProgramInput& in) {
    TReaderProgram p;
    QStringList& l = p.lines;
    // Herds are offered as a HERD choice here, not as GLOBAL entries, so commas are blanked in
    // them like in classes. Unlike the observation lists, herds are not deduplicated and blank
    // entries are not removed.
    const QString version = ReaderValue(in.version).trimmed();
    const QStringList classes = Distinct(in.classes, QStringLiteral(","));
    QStringList herds;
    for (const QString& h : in.herds) herds << ReaderValue(h, QStringLiteral(",")).trimmed();

    Banner(l);
    Header(l, "  ARIVAL " + version, in.switches);
    l << "TABLE"
      << "  PERMIT;S;0;1;1;&&&&&&&&&&&&&&&;000000000000000;"
      << "  EID;A;1;1;1;#########;;"
      << "  CLASS;O;0;1;0;" + ChoiceList(classes, 10) + ";;"
      << "  HERD;O;0;1;0;" + ChoiceList(herds, 10) + ";;"
      << "  DOR;D;0;1;1;0000000000;;"
      << "  TOR;T;0;1;1;0000000000;;"
      << "  WGHT;S;0;1;1;####;0;"
      << "  RPL;A;1;1;1;" + TagMask(in.nineDigit) + ";;"
      << "  CMT;S;0;0;1;&&&&&&&&&&&&&&&&&&&&;;"
      << "END";
    // The entry goes whole into a global of 23 characters; the PERMIT field
    // holds 15.
    PermitGlobals(l, in.permits, 23, false, p.notes);

    l << "MACRO";
    // Both macros paste CLASS and HERD and share the same screen. The only differences are ReadNew
    // and whether EID is printed or typed.
    for (bool key : {false, true}) {
        l << MacroBanner(key ? "KEY_REC" : "NEW_REC") << (key ? "begin_macro:KEY_REC" : "begin_macro:NEW_REC")
          << "begin_action_area"
          << "   SetFilter(PERMIT)";
        if (!key) l << "   ReadNew(EID)";
        l << "   Sorting(EID)"
          << "   FillExp(PERMIT,global(FILTER))"
          << "   FillExp(DOR,date())"
          << "   FillExp(TOR,time())"
          << "   Paste_p(CLASS)"
          << "   Paste_p(HERD)"
          << "end_action_area"
          << "begin_screen"
          << "   PrintText(0,0,1,\"Permit:\")"
          << "   ChoiceFilter(45,0,1)"
          << "   PrintText(0,10,1,\"EID:\")"
          << (key ? "   EditNewField(35,10,1,EID)" : "   PrintField(35,10,1,EID)")
          << "   PrintText(0,20,1,\"Class:\")"
          << Choice(in.fastPrep && classes.size() < 10, "35,20,1", "CLASS", "Class", p.notes)
          << "   PrintText(0,30,1,\"Herd:\")"
          << Choice(in.fastPrep && herds.size() < 10, "35,30,1", "HERD", "Herd", p.notes)
          << "   PrintText(0,40,1,\"Wght:\")";
        WeightLine(l, in.switches.scale, 40);
        l << " \tEditMaskedField(65,40,1,CMT)"
          << "   IconDelete(28,51,table,0)"
          << "   IconList(53,51,EID,0)"
          << "   PrintExp(90,51,1,count(PERMIT))"
          << "   PrintExp(110,51,1,count(*))"
          << ""
          << "end_screen"
          << "begin_control_area"
          << "\t  Copy(table)"
          << "end_control_area"
          << "end_macro";
    }
    // The arrival program uses the plain indentation of the extended form of DATE and DEL.
    DateMacro(l, true);
    DelMacro(l, true);
    OptionalMacros(l, in.switches);
    l << "END";
    Menu(l, in.switches);
    StartScreen(l, QStringLiteral("OXR2 ARRIVAL"), version);
    Warnings(l, kFilterHerd);
    return p;
}

QByteArray ProgramText(const QStringList& lines) {
    // Each line is converted with toLatin1, where Qt replaces characters Latin-1 cannot hold with
    // '?'. Each line then gets CRLF, including the last one.
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

}  // namespace oxr
