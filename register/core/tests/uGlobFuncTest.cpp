#include "TestSupport.h"
#include "uGlobFunc.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

using L = QStringList;

TEST(DateTexts, MonthFirstWithHyphensOrSlashes)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(DB_Date(t.date()), "03-07-2024");
    EXPECT_EQ(DB_Date(t), "03-07-2024");
    EXPECT_EQ(DB_DateTime(t), "03-07-2024 09:05:04");
    EXPECT_EQ(DB_DateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))), "12-31-1999 23:59:59");
    EXPECT_EQ(uGlobal::DB_Date(t), "03/07/2024");
    EXPECT_EQ(uGlobal::DB_Date(QDate(2001, 11, 22)), "11/22/2001");
    EXPECT_EQ(DB_Date(QDate()), "");
    EXPECT_EQ(DB_DateTime(QDateTime()), "");
}

TEST(DateTexts, IgnoreTheLocale)
{
    const QLocale previous;
    for (const char* name : {"de_DE", "ar_EG", "fa_IR", "hi_IN"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QDateTime t(QDate(2024, 12, 25), QTime(18, 30, 0));
        EXPECT_EQ(DB_Date(t), "12-25-2024") << name;
        EXPECT_EQ(DB_DateTime(t), "12-25-2024 18:30:00") << name;
        EXPECT_EQ(uGlobal::DB_Date(t), "12/25/2024") << name;
    }
    QLocale::setDefault(previous);
}

TEST(DateTexts, ClockCanBeFixed)
{
    const QDateTime fixed(QDate(2020, 2, 29), QTime(12, 0, 0));
    {
        ScopedNow now(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Date(), QDate(2020, 2, 29));
        EXPECT_EQ(DB_Date(Now()), "02-29-2020");
    }
    EXPECT_NE(Date(), QDate(2020, 2, 29));
}

struct SplitCase {
    const char* line;
    L fields;
};

TEST(FieldSplitting, CommaRule)
{
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b,c", {"a", "b", "c"}},
        {"a,\"b,c\",,d", {"a", "b,c", "", "d"}},          // quoted field, empty field
        {"a,b,", {"a", "b"}},                             // trailing separator adds nothing
        {"a,,", {"a", ""}},
        {",", {""}},
        {",,a", {"", "", "a"}},
        {"\"x\"", {"x"}},                                 // closing quote ends the line
        {"\"x\",", {"x"}},
        {"\"x\",\"y\"", {"x", "y"}},
        {"\"unclosed,field", {"unclosed,field"}},         // unclosed quote runs to the end
        {"\"", {""}},
        {"\"\"", {""}},
        {"\"\",b", {"", "b"}},
        {"\"a\"b\",c", {"a\"b", "c"}},                    // an inner quote not before a comma stays
        {"a\"b,c", {"a\"b", "c"}},                        // a quote inside a plain field is plain
        {" a , b ", {" a ", " b "}},                      // blanks are kept
        {"H,1,2;3", {"H", "1", "2;3"}},
    };
    for (const auto& c : cases) {
        QStringList out{"stale"};
        EXPECT_EQ(SetSourceString(QString::fromUtf8(c.line), out), c.fields) << c.line;
        EXPECT_EQ(out, c.fields) << c.line;
    }
}

TEST(FieldSplitting, SemicolonRuleIsTheSameWithSemicolons)
{
    EXPECT_EQ(SetSourceStringCommaPoint("a;\"b;c\";;d;"), L({"a", "b;c", "", "d"}));
    EXPECT_EQ(SetSourceStringCommaPoint("a,b;c"), L({"a,b", "c"}));
    EXPECT_EQ(SetSourceStringCommaPoint("\"x\",\"y\""), L({"x\",\"y"}));
}

TEST(FieldSplitting, SurvivesAnyInput)
{
    QString binary;
    for (int i = 0; i < 512; ++i) binary += QChar(static_cast<char16_t>(i * 37 % 65536));
    const QString longLine = QString(100000, u',') + QStringLiteral("\"") + QString(100000, u'x');
    EXPECT_EQ(SetSourceString(longLine).size(), 100001);
    EXPECT_EQ(SetSourceString(longLine).last().size(), 100000);
    EXPECT_NO_THROW(SetSourceString(binary));
    EXPECT_EQ(SetSourceString(QString::fromUtf8("Müller,\"Ölz, Å\",日本")), L({"Müller", "Ölz, Å", "日本"}));
}

TEST(Quote, TrimsAndWrapsInDoubleQuotes)
{
    EXPECT_EQ(Quote("  ZA123 "), "\"ZA123\"");
    EXPECT_EQ(Quote(""), "\"\"");
    EXPECT_EQ(Quote("a\"b"), "\"a\"b\"");
}

TEST(IsStrANumber, ThirtyTwoBitIntegersOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"0", true}, {"123456789", true}, {"-5", true}, {"+5", true}, {"  42", true},
        {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"-2147483649", false},
        {"99999999999999999999999", false}, {"", false}, {" ", false}, {"-", false}, {"+", false},
        {"42 ", false}, {"4 2", false}, {"12a", false}, {"1.5", false}, {"1e3", false}, {"0x10", false},
        {"\xd9\xa1\xd9\xa2", false},   // Arabic-Indic digits are not digits here
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsStrANumber(QString::fromUtf8(text)), expected) << text;
    EXPECT_FALSE(IsStrANumber(QString(1, QChar(0))));
}

}  // namespace
