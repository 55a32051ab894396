/*
 * Maps between system locales, LANGIDs and the languages the interface can run in.
 * chooseLanguage() is the way in for a stored setting: it replaces 0 by the user's own language,
 * looks for an exact row and falls back to US English. A LANGID holds the primary language in its
 * low 10 bits and the sublanguage above them, so 1033 is 9 + 1 * 1024.
 */
#include "language_table.h"

#include <QLocale>

namespace {

// The language packs are the folders language/<appPack>/.
constexpr LanguageRow kRows[] = {
    {1, 1, "ar_ae", "ar", 161, 153},
    {4, 2, "zh_cn", "zh_CN", 162, 154},
    {9, 1, "", "", 164, 156},
    {12, 1, "fr_fr", "fr", 165, 157},
    {7, 1, "de_de", "de", 166, 158},
    {17, 1, "ja_jp", "ja", 167, 159},
    {21, 1, "pl_pl", "pl", 168, 160},
};

// Pairs a Qt language with its primary number. The country part is worked out separately by
// subFor().
struct LocaleLang {
    QLocale::Language language;
    uint16_t primary;
};

// Primary language numbers of the common locales; the sublanguage is 1
// (the language's main country) unless a territory says otherwise.
constexpr LocaleLang kPrimary[] = {
    {QLocale::Arabic, 1},     {QLocale::Bulgarian, 2}, {QLocale::Catalan, 3},    {QLocale::Chinese, 4},
    {QLocale::Czech, 5},      {QLocale::Danish, 6},    {QLocale::German, 7},     {QLocale::Greek, 8},
    {QLocale::English, 9},    {QLocale::Spanish, 10},  {QLocale::Finnish, 11},   {QLocale::French, 12},
    {QLocale::Hebrew, 13},    {QLocale::Hungarian, 14}, {QLocale::Icelandic, 15}, {QLocale::Italian, 16},
    {QLocale::Japanese, 17},  {QLocale::Korean, 18},   {QLocale::Dutch, 19},     {QLocale::NorwegianBokmal, 20},
    {QLocale::Polish, 21},    {QLocale::Portuguese, 22}, {QLocale::Romanian, 24}, {QLocale::Russian, 25},
    {QLocale::Croatian, 26},  {QLocale::Slovak, 27},   {QLocale::Swedish, 29},   {QLocale::Thai, 30},
    {QLocale::Turkish, 31},   {QLocale::Ukrainian, 34}, {QLocale::Vietnamese, 42},
};

// Gives the sublanguage for a locale whose primary number is already known. Languages without a
// case of their own get 1.
uint16_t subFor(const QLocale &locale, uint16_t primary)
{
    switch (primary) {
    case 4: // Chinese: 1 Taiwan (traditional), 2 China (simplified), 3 Hong Kong
        // The script counts as well as the territory: Hong Kong in traditional script gives 3, but
        // in simplified script it gives 2.
        if (locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan)
            return locale.territory() == QLocale::HongKong ? 3 : 1;
        return 2;
    case 9:
        switch (locale.territory()) {
        case QLocale::UnitedKingdom: return 2;
        case QLocale::Australia: return 3;
        case QLocale::Canada: return 4;
        default: return 1;
        }
    case 12:
        switch (locale.territory()) {
        case QLocale::Belgium: return 2;
        case QLocale::Canada: return 3;
        case QLocale::Switzerland: return 4;
        default: return 1;
        }
    case 7:
        switch (locale.territory()) {
        case QLocale::Switzerland: return 2;
        case QLocale::Austria: return 3;
        default: return 1;
        }
    case 1:
        switch (locale.territory()) {
        case QLocale::UnitedArabEmirates: return 14;
        case QLocale::Egypt: return 3;
        default: return 1;
        }
    default:
        return 1;
    }
}

} // namespace

std::span<const LanguageRow> LanguageTable()
{
    return kRows;
}

// Both parts must match, with no fallback to another country: Canadian French is 12 + 3 * 1024 =
// 3084 and finds nothing, although French has a row.
const LanguageRow *findLanguage(uint16_t langId)
{
    for (const LanguageRow &r : kRows)
        if (r.primary == primaryLanguage(langId) && r.sub == subLanguage(langId))
            return &r;
    return nullptr;
}

uint16_t userDefaultUILanguage()
{
    QLocale locale = QLocale::system();
    // The language of the interface can differ from the locale used for dates and numbers, so the
    // first entry of the preference list wins if there is one.
    const QStringList ui = locale.uiLanguages();
    if (!ui.isEmpty())
        locale = QLocale(ui.first());
    return langIdForLocale(locale);
}

uint16_t langIdForLocale(const QLocale &locale)
{
    for (const LocaleLang &l : kPrimary)
        if (l.language == locale.language())
            return makeLangId(l.primary, subFor(locale, l.primary));
    return kLangEnglishUS;
}

const LanguageRow &chooseLanguage(uint16_t &langId)
{
    if (langId == 0)
        langId = userDefaultUILanguage();
    const LanguageRow *row = findLanguage(langId);
    if (!row) {
        langId = kLangEnglishUS;
        row = findLanguage(langId);
    }
    // Cannot be null here, because kRows holds the row 9, 1 that 1033 stands for. Removing that
    // row would break this. The reference stays valid, since the table is constant.
    return *row;
}
