/*
 * Tests the shared register routines: the locale-free date texts, the clock hook, comma and
 * semicolon field splitting, number and tag-digit checks, age texts, file-name cleaning, list
 * search, reader-drive lookup over a replaced volume list, GUID text and the keyed list items
 * carried in QVariant. Tests that change global state restore it before they end: the default
 * locale, the clock through ScopedNow, the volume source through the ReaderDrive fixture's
 * destructor, and the TZ variable.
 */
#include "TestSupport.h"
#include "GuidEx.h"
#include "uGlobFunc.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

using L = QStringList;

TEST(DateTexts, MonthFirstWithHyphensOrSlashes) {
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(DB_Date(t.date()), "03-07-2024");
    EXPECT_EQ(DB_Date(t), "03-07-2024");
    EXPECT_EQ(DB_DateTime(t), "03-07-2024 09:05:04");
    // Milliseconds are dropped rather than rounded, so 59.999 seconds still prints as 59.
    EXPECT_EQ(DB_DateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))), "12-31-1999 23:59:59");
    EXPECT_EQ(uGlobal::DB_Date(t), "03/07/2024");
    EXPECT_EQ(uGlobal::DB_Date(QDate(2001, 11, 22)), "11/22/2001");
    // An invalid date or date-time gives an empty text, not a zero-filled one.
    EXPECT_EQ(DB_Date(QDate()), "");
    EXPECT_EQ(DB_DateTime(QDateTime()), "");
}

TEST(DateTexts, IgnoreTheLocale) {
    // The default locale is saved so it can be restored after the loop; otherwise later tests
    // would run under the last locale set here.
    const QLocale previous;
    // These locales format dates in other orders and styles, and none of them may change the
    // database texts.
    for (const char* name : {"de_DE", "ar_EG", "fa_IR", "hi_IN"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QDateTime t(QDate(2024, 12, 25), QTime(18, 30, 0));
        EXPECT_EQ(DB_Date(t), "12-25-2024") << name;
        EXPECT_EQ(DB_DateTime(t), "12-25-2024 18:30:00") << name;
        EXPECT_EQ(uGlobal::DB_Date(t), "12/25/2024") << name;
    }
    QLocale::setDefault(previous);
}

TEST(DateTexts, ClockCanBeFixed) {
    const QDateTime fixed(QDate(2020, 2, 29), QTime(12, 0, 0));
    {
        // While this object lives, Now() returns the fixed moment, and Date() and anything built
        // on Now() follow it.
        ScopedNow now(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Date(), QDate(2020, 2, 29));
        EXPECT_EQ(DB_Date(Now()), "02-29-2020");
    }
    // After the scope ends, the destructor has restored the system clock, so Date() no longer
    // reports the fixed day.
    EXPECT_NE(Date(), QDate(2020, 2, 29));
}

struct SplitCase {
    const char* line;
    L fields;
};

TEST(FieldSplitting, CommaRule) {
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b,c", {"a", "b", "c"}},
        {"a,\"b,c\",,d", {"a", "b,c", "", "d"}},  // quoted field, empty field
        {"a,b,", {"a", "b"}},                     // trailing separator adds nothing
        {"a,,", {"a", ""}},
        {",", {""}},
        {",,a", {"", "", "a"}},
        {"\"x\"", {"x"}},  // closing quote ends the line
        {"\"x\",", {"x"}},
        {"\"x\",\"y\"", {"x", "y"}},
        {"\"unclosed,field", {"unclosed,field"}},  // unclosed quote runs to the end
        {"\"", {""}},
        {"\"\"", {""}},
        {"\"\",b", {"", "b"}},
        {"\"a\"b\",c", {"a\"b", "c"}},  // an inner quote not before a comma stays
        {"a\"b,c", {"a\"b", "c"}},      // a quote inside a plain field is plain
        {" a , b ", {" a ", " b "}},    // blanks are kept
        {"H,1,2;3", {"H", "1", "2;3"}},
    };
    for (const auto& c : cases) {
        // The list starts non-empty so the test shows that splitting clears it rather than
        // appending.
        QStringList out{"stale"};
        EXPECT_EQ(SetSourceString(QString::fromUtf8(c.line), out), c.fields) << c.line;
        EXPECT_EQ(out, c.fields) << c.line;
    }
}

TEST(FieldSplitting, SemicolonRuleIsTheSameWithSemicolons) {
    // The trailing semicolon adds no field, just as a trailing comma does under the comma rule.
    EXPECT_EQ(SetSourceStringCommaPoint("a;\"b;c\";;d;"), L({"a", "b;c", "", "d"}));
    EXPECT_EQ(SetSourceStringCommaPoint("a,b;c"), L({"a,b", "c"}));
    // With semicolons, a quote followed by a comma is not a field end; the only close is the quote
    // that ends the line, so everything between the outer quotes stays as one field.
    EXPECT_EQ(SetSourceStringCommaPoint("\"x\",\"y\""), L({"x\",\"y"}));
}

TEST(FieldSplitting, SurvivesAnyInput) {
    QString binary;
    for (int i = 0; i < 512; ++i) binary += QChar(static_cast<char16_t>(i * 37 % 65536));
    // Each of the 100000 leading commas yields one empty field, and the unclosed quote then takes
    // all the x's as one last field, which gives 100001 fields.
    const QString longLine = QString(100000, u',') + QStringLiteral("\"") + QString(100000, u'x');
    EXPECT_EQ(SetSourceString(longLine).size(), 100001);
    EXPECT_EQ(SetSourceString(longLine).last().size(), 100000);
    // Arbitrary UTF-16 code units, including surrogates and control characters, must split without
    // throwing.
    EXPECT_NO_THROW(SetSourceString(binary));
    EXPECT_EQ(SetSourceString(QString::fromUtf8("Müller,\"Ölz, Å\",日本")), L({"Müller", "Ölz, Å", "日本"}));
}

TEST(Quote, TrimsAndWrapsInDoubleQuotes) {
    EXPECT_EQ(Quote("  ZA123 "), "\"ZA123\"");
    EXPECT_EQ(Quote(""), "\"\"");
    EXPECT_EQ(Quote("a\"b"), "\"a\"b\"");
}

TEST(IsStrANumber, ThirtyTwoBitIntegersOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},
        {"123456789", true},
        {"-5", true},
        {"+5", true},
        {"  42", true},
        {"2147483647", true},
        {"-2147483648", true},
        {"2147483648", false},
        {"-2147483649", false},
        {"99999999999999999999999", false},
        {"", false},
        {" ", false},
        {"-", false},
        {"+", false},
        {"42 ", false},
        {"4 2", false},
        {"12a", false},
        {"1.5", false},
        {"1e3", false},
        {"0x10", false},
        {"\xd9\xa1\xd9\xa2", false},  // Arabic-Indic digits are not digits here
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsStrANumber(QString::fromUtf8(text)), expected) << text;
    // A NUL character is not a digit and must not end the scan early.
    EXPECT_FALSE(IsStrANumber(QString(1, QChar(0))));
}

TEST(CheckDigitNumbers, GenerateAndStrip) {
    EXPECT_EQ(GenCheckDigit(1234567), "12345674");
    EXPECT_EQ(GenCheckDigit(5), "00000059");
    EXPECT_EQ(GenCheckDigit(0), "00000000");
    EXPECT_EQ(GenCheckDigit(9999999), "99999997");
    // 0,0,0,0,0,1,0: the 1 at position 6 counts plain; 1 + 9 = 10.
    EXPECT_EQ(GenCheckDigit(10), "00000109");
    EXPECT_EQ(GenCheckDigit(-1), "");
    EXPECT_EQ(GenCheckDigit(10000000), "");

    // Worked cases: a text of one character or less gives 0; "-12" leaves "-1", which is a number
    // but negative, so -1; "12 4" leaves "12 " with a trailing blank, which is not a number;
    // fourteen nines leave a rest beyond 32 bits.
    const std::pair<const char*, int> strips[] = {
        {"12345674", 1234567}, {" 00000059 ", 5},      {"7", 0},     {"", 0}, {"  ", 0}, {"AB123456", -1},
        {"-12", -1},           {"99999999999999", -1}, {"12 4", -1},
    };
    for (const auto& [text, n] : strips) EXPECT_EQ(StripCheckDigit(QString::fromUtf8(text)), n) << text;
}

TEST(CheckDigitNumbers, TagNoFixCsvKeepsLeadingZeros) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {" 01234567 ", "01234567", "=\"01234567\""},
        {"12345674", "12345674", "12345674"},
        {"", "", ""},
        {"  ", "", ""},
    };
    for (const auto& [in, dat, result] : cases) {
        // The result starts as "stale" so the test shows that it is always overwritten.
        QString d = QString::fromUtf8(in), r = "stale";
        Tag_No_Fix_Csv(d, r);
        EXPECT_EQ(d, dat);
        EXPECT_EQ(r, result);
    }
}

TEST(AgeText, DaysMonthsAndYearsAtAFixedClock) {
    // The clock is fixed so that today-relative ages stay stable on any run day.
    ScopedNow now(QDateTime(QDate(2024, 6, 15), QTime(10, 30, 0)));
    const QDateTime today = Now();
    const std::pair<QDate, const char*> cases[] = {
        {QDate(2024, 5, 6), "1 month(s)"},  // 40 days: 40 / 30.4375 = 1.3
        {QDate(2024, 5, 26), "20 days"},
        {QDate(2024, 6, 15), "0 days"},                  // born this morning
        {QDate(2024, 6, 16), ""},                        // not born yet
        {QDate(2024, 5, 16), "30 days"},                 // 30 days is not yet a month
        {QDate(2024, 5, 15), "1 month(s)"},              // 31 days
        {QDate(2023, 6, 21), "11 month(s)"},             // 360 days: 11.8 months
        {QDate(2023, 6, 15), "1 year(s), 0 month(s)"},   // 366 days: 12.02 months, 1.002 years
        {QDate(2021, 12, 15), "2 year(s), 5 month(s)"},  // 913 days: 29.996 months, 2.4997 years
    };
    for (const auto& [birth, text] : cases)
        EXPECT_EQ(DateTimeDiffString(today, birth), text) << birth.toString().toStdString();
    // Equal moments give a zero span, which counts as not yet born and gives an empty text.
    EXPECT_EQ(DateTimeDiffString(today, today), "");
    // An invalid date gives an empty text instead of a huge age.
    EXPECT_EQ(DateTimeDiffString(today, QDate()), "");
    EXPECT_EQ(DateTimeDiffString(QDate(2024, 6, 15), QDate(2024, 5, 26)), "20 days");
    // A calf born a few hours before midnight is 0 days old at the dam's date.
    EXPECT_EQ(DateTimeDiffString(QDateTime(QDate(2024, 1, 2), QTime(1, 0)),
                                 QDateTime(QDate(2024, 1, 1), QTime(23, 0))),
              "0 days");
}

TEST(AgeText, DaylightSavingDoesNotCostADay) {
    // 31 March 2024 is 23 hours long in central Europe; 30 March to 1 April is
    // still two whole days.
    qputenv("TZ", "Europe/Berlin");
    // Across the shortened day the local span is 47 hours only when the zone data has taken
    // effect.
    const qint64 localHours =
        QDateTime(QDate(2024, 3, 30), QTime(0, 0)).secsTo(QDateTime(QDate(2024, 4, 1), QTime(0, 0))) / 3600;
    if (localHours != 47) {
        // TZ is cleared before skipping because GTEST_SKIP returns from the test at once.
        qunsetenv("TZ");
        GTEST_SKIP() << "no time zone data";
    }
    EXPECT_EQ(DateTimeDiffString(QDate(2024, 4, 1), QDate(2024, 3, 30)), "2 days");
    qunsetenv("TZ");
}

TEST(EscapeIllegalChars, EveryIllegalCharacterBecomesAnUnderscore) {
    EXPECT_EQ(EscapeIllegalChars("a\"b*c+d,e/f;g<h=i>j?k[l\\m]n^o|p"), "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p");
    // Spaces, parentheses, ampersand, dot, colon, hyphen and non-ASCII letters are not in the
    // illegal set and stay as they are.
    EXPECT_EQ(EscapeIllegalChars("Before upgrade: 1.2 (test) & ok-ÄÖ"), "Before upgrade: 1.2 (test) & ok-ÄÖ");
    EXPECT_EQ(EscapeIllegalChars(""), "");
}

TEST(SearchList, OrderOfMatches) {
    const L list{"Smith J", "smith", "Smithers", "Anderson", "BLACKSMITH", "Jones"};
    const std::pair<const char*, int> cases[] = {
        {"SMITH", 1},     // equal ignoring case wins over earlier prefixes
        {"Smit", 0},      // exact-case prefix
        {"smi", 1},       // exact-case prefix "smith"
        {"SMITHE", 2},    // prefix ignoring case
        {"and", 3},       // prefix ignoring case
        {"  black ", 4},  // no prefix; trimmed text contained
        {"ones", 5},      // contained
        {"mith", 0},      // contained, first one
        {"xyz", -1},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(SearchList(QString::fromUtf8(text), list), index) << text;
    // A list of one item always gives 0, even when nothing matches.
    EXPECT_EQ(SearchList("anything", L{"only"}), 0);
    EXPECT_EQ(SearchList("x", L{}), -1);
    // An empty search text equals no item, but every item starts with it, so the first item wins.
    EXPECT_EQ(SearchList("", list), 0);
}

}  // namespace

namespace {

// Each test installs its own volume list; the destructor clears the source so that later tests
// read the machine's real volumes again.
class ReaderDrive : public ::testing::Test {
protected:
    ~ReaderDrive() override { SetVolumeSource(nullptr); }
    void use(QList<TVolume> list) {
        // The lambda captures the list by value, so it outlives the argument.
        SetVolumeSource([list] { return list; });
    }
};

TEST_F(ReaderDrive, LastRemovableVolumeLabelledTracking1) {
    use({
        {"/", "ROOT", DRIVE_FIXED},
        {"/media/a", "tracking1", DRIVE_REMOVABLE},
        {"/media/b", "PHOTOS", DRIVE_REMOVABLE},
        {"/media/c", "TRACKING1", DRIVE_REMOVABLE},
        {"/mnt/disk", "TRACKING1", DRIVE_FIXED},  // not removable
        {"/mnt/share", "TRACKING1", DRIVE_REMOTE},
    });
    // The last match wins. Labels are compared in upper case, so "tracking1" also matches; the
    // fixed and remote volumes labelled TRACKING1 are skipped because they are not removable.
    EXPECT_EQ(GetReaderDrive(), "/media/c");
    QStringList drives{"kept"};
    ListDrivesOfType(DRIVE_REMOVABLE, drives);
    // ListDrivesOfType appends, so "kept" stays in front of the removable mount paths in list
    // order.
    EXPECT_EQ(drives, QStringList({"kept", "/media/a", "/media/b", "/media/c"}));
    EXPECT_EQ(GetVolumeLabel("/media/a"), "TRACKING1");
    // The trailing slash is cleaned away before the mount paths are compared.
    EXPECT_EQ(GetVolumeLabel("/media/a/"), "TRACKING1");
    EXPECT_EQ(GetVolumeLabel("/media/zz"), "");
    EXPECT_EQ(GetVolumeLabel(""), "");
}

TEST_F(ReaderDrive, NoneGivesStars) {
    use({});
    EXPECT_EQ(GetReaderDrive(), "**");
    // An unlabelled removable volume, a different label, and the right label on a fixed disk all
    // fail to qualify.
    use({{"/media/x", "", DRIVE_REMOVABLE},
         {"/media/y", "TRACKING2", DRIVE_REMOVABLE},
         {"/", "TRACKING1", DRIVE_FIXED}});
    EXPECT_EQ(GetReaderDrive(), "**");
}

TEST_F(ReaderDrive, RealVolumesAreListedWithoutFailing) {
    // The real volume source is used so that the machine's mounts are read without failing.
    SetVolumeSource(nullptr);
    const QList<TVolume> real = MountedVolumes();
    for (const TVolume& v : real) EXPECT_FALSE(v.rootPath.isEmpty());
    const QString drive = GetReaderDrive();
    // Either no reader is present, or the drive found must really carry the reader label.
    EXPECT_TRUE(drive == "**" || GetVolumeLabel(drive) == "TRACKING1");
}

TEST(GuidEx, NewGuidsInBraces) {
    const QString a = TGuidEx::ToString(TGuidEx::NewGuid());
    const QString b = TGuidEx::ToString(TGuidEx::NewGuid());
    EXPECT_NE(a, b);
    // The pattern requires upper-case hex in braces, with the version 4 nibble and the standard
    // variant bits of a random UUID.
    EXPECT_TRUE(
        QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$")
            .match(a)
            .hasMatch())
        << a.toStdString();
    // Lower-case input comes back in upper case inside braces.
    EXPECT_EQ(TGuidEx::ToString(QUuid("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")),
              "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
}

}  // namespace

namespace {

TEST(KeyedListItems, FieldsPropertiesAndItemData) {
    const TAcctId acct(12, 34);
    EXPECT_EQ(acct.CcCode(), 12);
    EXPECT_EQ(acct.FinCode(), 34);
    EXPECT_EQ(TStrId("20240101120000.fbk").DataStrCode(), "20240101120000.fbk");
    const TThreeId three(1, 2, 3);
    // Weighting the three numbers by 1, 10 and 100 shows that each accessor returns its own field
    // in order.
    EXPECT_EQ(three.Num1() + three.Num2() * 10 + three.Num3() * 100, 321);
    const TAnmlId anml(1, 2, 3, 4, 5, "six");
    EXPECT_EQ(anml.Value5(), 5);
    EXPECT_EQ(anml.Value6(), "six");
    const TDateId date(7, QDateTime(QDate(2024, 2, 29), QTime(6, 0)));
    EXPECT_EQ(date.NoCode(), 7);
    EXPECT_EQ(date.DatCode().date(), QDate(2024, 2, 29));

    // Items of boxes carry them as item data.
    const QVariant v = QVariant::fromValue(acct);
    ASSERT_TRUE(v.canConvert<TAcctId>());
    EXPECT_EQ(v.value<TAcctId>(), acct);
    EXPECT_EQ(QVariant::fromValue(anml).value<TAnmlId>(), anml);
    EXPECT_EQ(QVariant::fromValue(date).value<TDateId>(), date);
    // A plain int in a QVariant does not convert to an account key.
    EXPECT_FALSE(QVariant(5).canConvert<TAcctId>());
}

}  // namespace
