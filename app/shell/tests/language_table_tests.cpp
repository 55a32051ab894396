/*
 * Checks how a 16-bit language id is taken apart, looked up in the language table and replaced
 * when the table has no row for it. An id comes from a stored value or, through langIdForLocale,
 * from a desktop locale; findLanguage then gives its row or null, while chooseLanguage always
 * gives a row and writes the id it settled on back into its argument. The parameterized tests feed
 * fixed ids and locales through one function at a time, and ADesktopInSpanishRunsInEnglish chains
 * the two steps.
 */
#include "language_table.h"

#include <QLocale>
#include <gtest/gtest.h>

struct LangCase {
    uint16_t langId;
    const char *pack; // nullptr: no row
};

class LanguageMatch : public ::testing::TestWithParam<LangCase> {};

TEST_P(LanguageMatch, PrimaryAndSublanguageMustBothMatch)
{
    const LanguageRow *row = findLanguage(GetParam().langId);
    // Tests the pointer, not the text: the empty pack of 0x0409 goes on to the checks below and
    // must have a row.
    if (!GetParam().pack) {
        EXPECT_EQ(row, nullptr);
        return;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->appPack, GetParam().pack);
    // Rebuilding the id catches a match on the primary language alone: 0x0809 is primary 9, sub 2,
    // and must not get the row of 0x0409, which is primary 9, sub 1.
    EXPECT_EQ(makeLangId(row->primary, row->sub), GetParam().langId);
}

INSTANTIATE_TEST_SUITE_P(Rows, LanguageMatch,
                         ::testing::Values(LangCase{0x0401, "ar_ae"}, LangCase{0x0804, "zh_cn"},
                                           LangCase{0x0409, ""}, LangCase{0x040C, "fr_fr"},
                                           LangCase{0x0407, "de_de"}, LangCase{0x0411, "ja_jp"},
                                           LangCase{0x0415, "pl_pl"},
                                           // Same language, other country: no row.
                                           LangCase{0x0809, nullptr}, LangCase{0x0404, nullptr},
                                           LangCase{0x0807, nullptr}, LangCase{0x3801, nullptr},
                                           // Languages not offered.
                                           LangCase{0x0C0A, nullptr}, LangCase{0x0410, nullptr},
                                           LangCase{0x0000, nullptr}, LangCase{0xFFFF, nullptr}));

struct ChooseCase {
    uint16_t stored;
    uint16_t expected;
};

class LanguageChoose : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(LanguageChoose, UnknownBecomesEnglishUS)
{
    // A local copy, because chooseLanguage changes the id it is given and the test parameter is
    // const.
    uint16_t lang = GetParam().stored;
    const LanguageRow &row = chooseLanguage(lang);
    EXPECT_EQ(lang, GetParam().expected);
    EXPECT_EQ(makeLangId(row.primary, row.sub) == lang, true);
    if (lang == kLangEnglishUS) {
        EXPECT_STREQ(row.appPack, "") << "English needs no pack";
    }
}

INSTANTIATE_TEST_SUITE_P(Values, LanguageChoose,
                         ::testing::Values(ChooseCase{0x0407, 0x0407}, ChooseCase{0x0C0A, kLangEnglishUS},
                                           ChooseCase{0x0809, kLangEnglishUS}, ChooseCase{0x1234, kLangEnglishUS},
                                           ChooseCase{0x0401, 0x0401}));

// The outcome depends on the machine running the test, so no particular id is expected.
TEST(LanguageChoose, ZeroTakesTheUsersLanguage)
{
    uint16_t lang = 0;
    chooseLanguage(lang);
    EXPECT_NE(lang, 0);
    EXPECT_NE(findLanguage(lang), nullptr) << "the result always has a row";
}

TEST(LanguageTable, SevenRowsWithTheirStrings)
{
    auto rows = LanguageTable();
    // Six rows with a pack plus English without one. A new language has to raise this count.
    ASSERT_EQ(rows.size(), 7u);
    int rtl = 0;
    for (const LanguageRow &r : rows) {
        // The two name values of a row stay exactly 8 apart; a new row must keep that distance.
        EXPECT_EQ(r.nativeName, r.englishName - 8);
        rtl += r.primary == 1;
    }
    EXPECT_EQ(rtl, 1) << "Arabic is the only right-to-left language";
}

TEST(LanguageId, Parts)
{
    // The low ten bits hold the primary language and the bits above them the sublanguage: 0x0804
    // is 2 * 1024 + 4, and makeLangId(9, 1) is 1024 + 9 = 1033, or 0x0409.
    EXPECT_EQ(primaryLanguage(0x0804), 4);
    EXPECT_EQ(subLanguage(0x0804), 2);
    EXPECT_EQ(makeLangId(9, 1), 1033);
}

struct LocaleCase {
    const char *locale;
    uint16_t langId;
};

class LocaleLangId : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleLangId, DesktopLanguageBecomesALangId)
{
    EXPECT_EQ(langIdForLocale(QLocale(QString::fromLatin1(GetParam().locale))), GetParam().langId)
        << GetParam().locale;
}

// A locale keeps its own country even where the table has no row: ar_AE gives 0x3801, which
// findLanguage rejects, while ar_SA gives 0x0401, the id of the ar_ae pack. Falling back for such
// ids is left to chooseLanguage; sw_KE already gets English here.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleLangId,
                         ::testing::Values(LocaleCase{"de_DE", 0x0407}, LocaleCase{"de_AT", 0x0C07},
                                           LocaleCase{"fr_FR", 0x040C}, LocaleCase{"fr_CA", 0x0C0C},
                                           LocaleCase{"zh_CN", 0x0804}, LocaleCase{"zh_TW", 0x0404},
                                           LocaleCase{"ja_JP", 0x0411}, LocaleCase{"pl_PL", 0x0415},
                                           LocaleCase{"en_US", 0x0409}, LocaleCase{"en_GB", 0x0809},
                                           LocaleCase{"ar_SA", 0x0401}, LocaleCase{"ar_AE", 0x3801},
                                           LocaleCase{"es_ES", 0x040A}, LocaleCase{"sw_KE", kLangEnglishUS}));

TEST(LanguageChoose, ADesktopInSpanishRunsInEnglish)
{
    uint16_t lang = langIdForLocale(QLocale("es_ES"));
    chooseLanguage(lang);
    EXPECT_EQ(lang, kLangEnglishUS);
}
