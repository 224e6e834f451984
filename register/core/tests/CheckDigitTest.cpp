// Tag-number check against a real static database (NCA area codes and the
// area lookup of the reader form live in LIT_SBAREA).
#include "DbFixture.h"
#include "uGlobFunc.h"
#include "uGlobal.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

using L = QStringList;

class CheckDigit : public test::DbTest {
protected:
    CheckDigit() {
        Sql("INSERT INTO LIT_SBAREA (SB_AREA, AREA_ID, AREA_DESC) VALUES ('KZ', 77, 'Two-letter area')", {},
            1);
        Sql("INSERT INTO LIT_SBAREA (SB_AREA, AREA_ID, AREA_DESC) VALUES ('KZA', 12, 'Reader area')", {}, 1);
        Sql("INSERT INTO LIT_SBAREA (SB_AREA, AREA_ID, AREA_DESC) VALUES ('KZB', 5, 'Short id')", {}, 1);
        Sql("INSERT INTO LIT_SBAREA (SB_AREA, AREA_ID) VALUES ('KZN', NULL)", {}, 1);
        previous_ = StartOptions();
        SetStartOptions(ParseCommandLine({}));
    }
    ~CheckDigit() override { SetStartOptions(previous_); }

    struct Case {
        QString input;
        bool result;
        QString after;  // the caller's text afterwards
        L messages;
    };

    void run(const Case& c) {
        dialogs.Clear();
        QString s = c.input;
        EXPECT_EQ(CheckCheckDigit(dm, s), c.result) << c.input.toStdString();
        EXPECT_EQ(s, c.after) << c.input.toStdString();
        EXPECT_EQ(dialogs.Messages(), c.messages) << c.input.toStdString();
        for (const auto& shown : dialogs.shown) {
            EXPECT_EQ(shown.kind, "Warning");
            EXPECT_EQ(shown.buttons, unsigned(mbOK));
        }
    }

    TStartOptions previous_;
};

TEST_F(CheckDigit, NineDigitForms) {
    const Case cases[] = {
        {"100000000", false, "100000000", {"100000000 is not a valid 9 digit tag ID!"}},
        {"100000001", true, "100000001", {}},
        {"999999999", true, "999999999", {}},
        {" 123456789 ", true, " 123456789 ", {}},  // trimmed for the test, left as given
        {"012345678", false, "012345678", {"012345678 is not a valid 9 digit tag ID!"}},
        {"000000000", false, "000000000", {"000000000 is not a valid 9 digit tag ID!"}},
        {"12345678A", false, "12345678A", {"12345678A: To long - Incorrect Number!"}},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(CheckDigit, EightDigitsWithCheckDigit) {
    const Case cases[] = {
        // 7,6,5,4,3,2,1 give 14,6,10,4,6,2,2: digit sum 26, plus 4 is 30.
        {"12345674", true, "12345674", {}},
        {"12345675", false, "12345675", {"12345675: The Check Digit have failed - Incorrect Number!"}},
        {"12345670", false, "12345670", {"12345670: The Check Digit have failed - Incorrect Number!"}},
        // 0000005: only 5 at position 7 counts, doubled to 10, digit sum 1; 1 + 9 = 10.
        {"00000059", true, "00000059", {}},
        {"00000000", true, "00000000", {}},
        // 9,9,9,9,9,9,9: four doubled nines give 18 (digit sum 9) and three plain 9: 63, plus 7 = 70.
        {"99999997", true, "99999997", {}},
        {"  12345674", true, "  12345674", {}},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(CheckDigit, NcaNumbersReportEveryFault) {
    const Case cases[] = {
        {"KZ123456", true, "KZ123456", {}},
        {"QQ123456", false, "QQ123456", {"Format Incorrect: QQ is not a valid NCA Area Code!"}},
        {"KZ12A456", false, "KZ12A456", {"Format Incorrect: 12A456 should be numerical only!"}},
        {"QQ12345X",
         false,
         "QQ12345X",
         {"Format Incorrect: QQ is not a valid NCA Area Code!",
          "Format Incorrect: 12345X should be numerical only!"}},
        {"kz123456", false, "kz123456", {"Format Incorrect: kz is not a valid NCA Area Code!"}},
        {"K 123456", false, "K 123456", {"Format Incorrect: K  is not a valid NCA Area Code!"}},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(CheckDigit, TwentyThreeCharacterReaderForms) {
    // Positions 1-11 are the reader's prefix; 12-15 "0000" mean a nine-digit
    // number from position 15 on, which then is too long for the register.
    const QString prefix = "98200000001";
    const Case cases[] = {
        {prefix + "000" + "012345678", false, "012345678", {"012345678: To long - Incorrect Number!"}},
        // Area KZA has AREA_ID 12: "12" + the six digits at 18-23.
        {prefix + "KZA" + "999" + "345674", true, "12345674", {}},
        {prefix + "KZA" + "999" + "345675",
         false,
         "12345675",
         {"12345675: The Check Digit have failed - Incorrect Number!"}},
        // A one-digit id leaves seven characters.
        {prefix + "KZB" + "999" + "345674",
         false,
         "5345674",
         {"5345674: Invalid characters - Incorrect Number!"}},
        {prefix + "KZN" + "999" + "345674",
         false,
         "345674",
         {"345674: Invalid characters - Incorrect Number!"}},
        // An unknown area reads as the lookup's "NULL" and is rejected as too long.
        {prefix + "XYZ" + "999" + "345674", false, "NULL345674", {"NULL345674: To long - Incorrect Number!"}},
        {" " + prefix + "KZA" + "999" + "345674 ", true, "12345674", {}},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(CheckDigit, LengthAndCharacterFaults) {
    const Case cases[] = {
        {"1234567890", false, "1234567890", {"1234567890: To long - Incorrect Number!"}},
        {"1234567", false, "1234567", {"1234567: Invalid characters - Incorrect Number!"}},
        {"", false, "", {": Invalid characters - Incorrect Number!"}},
        {"   ", false, "   ", {": Invalid characters - Incorrect Number!"}},
        {"AB", false, "AB", {"AB: Invalid characters - Incorrect Number!"}},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(CheckDigit, NoCheckDigitSwitchAcceptsAnything) {
    SetStartOptions(ParseCommandLine({"NOCHECKDIGIT"}));
    for (const QString& tag : {QString(), QStringLiteral("garbage"), QStringLiteral("12345675"),
                               QStringLiteral("98200000001000012345678")}) {
        QString s = tag;
        EXPECT_TRUE(CheckCheckDigit(dm, s));
        EXPECT_EQ(s, tag);
    }
    EXPECT_TRUE(dialogs.shown.empty());

    // Only the exact word as first parameter switches the check off.
    for (const L& params : {L{"nocheckdigit"}, L{"KCR", "NOCHECKDIGIT"}}) {
        SetStartOptions(ParseCommandLine(params));
        QString s = "12345675";
        EXPECT_FALSE(CheckCheckDigit(dm, s));
    }
}

TEST_F(CheckDigit, SurvivesAnyInput) {
    QString binary8;
    for (int i = 0; i < 8; ++i) binary8 += QChar(static_cast<char16_t>(i * 4099 + 1));
    QString binary23 = "98200000001";
    binary23 += QChar(u'\0');
    binary23 += QChar(0xFFFF);
    binary23 += QChar(0xD800);
    binary23 += "999345674";
    ASSERT_EQ(binary23.size(), 23);
    const QString inputs[] = {
        binary8,
        binary23,
        QString(100000, u'9'),
        QString::fromUtf8("ÄÖ123456"),
        QString::fromUtf8("98200000001ÄÖÜ999345674"),
        QString(8, QChar(u'\0')),
        QString::fromUtf8("日本12345６"),
    };
    for (const QString& in : inputs) {
        dialogs.Clear();
        QString s = in;
        EXPECT_FALSE(CheckCheckDigit(dm, s));
        EXPECT_FALSE(dialogs.Messages().isEmpty());
    }
    // Without a static database the area is simply unknown.
    TdmGlobal unconnected;
    QString s = "KZ123456";
    EXPECT_FALSE(CheckCheckDigit(unconnected, s));
}

}  // namespace
