#pragma once
// The interface languages Vireon offers and how a LANGID picks one.

#include <cstdint>
#include <span>

struct LanguageRow {
    uint16_t primary;      // low 10 bits of a LANGID
    uint16_t sub;          // high 6 bits
    const char *appPack;   // the application's language pack ("" = built-in English)
    const char *qtLocale;  // Qt's own translations for standard dialogs ("" = none)
    uint32_t englishName;  // string number
    uint32_t nativeName;   // string number
};

constexpr uint16_t kLangEnglishUS = 1033;

constexpr uint16_t primaryLanguage(uint16_t langId) { return langId & 0x3FF; }
constexpr uint16_t subLanguage(uint16_t langId) { return langId >> 10; }
constexpr uint16_t makeLangId(uint16_t primary, uint16_t sub) { return uint16_t(primary | (sub << 10)); }

std::span<const LanguageRow> LanguageTable();

// The row whose primary language and sublanguage both equal the LANGID's, or null.
const LanguageRow *findLanguage(uint16_t langId);

class QLocale;

// The LANGID of a locale (1033 when the language is not known here).
uint16_t langIdForLocale(const QLocale &locale);
// The user's interface language as a LANGID (from the system locale), 1033
// when it cannot be told.
uint16_t userDefaultUILanguage();

// The language to run in: LangID 0 becomes the user's language, a LangID that
// no row has becomes 1033. Returns the row (never null) and updates langId.
const LanguageRow &chooseLanguage(uint16_t &langId);
