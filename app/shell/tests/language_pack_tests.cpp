// Every module's English strings must be in every language pack, with the
// same placeholders, and actually translated.
#include "platform/ui/strings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Folder names under language/. Each one becomes its own run of EveryPack; en_us is left out
// because it is the reference the others are compared with.
const char *const kPacks[] = {"ar_ae", "zh_cn", "fr_fr", "de_de", "ja_jp", "pl_pl"};

QString languageDir()
{
    // With VIREON_SOURCE_DIR unset, qgetenv gives an empty value and the path becomes /language at
    // the root of the file system.
    return QString::fromLocal8Bit(qgetenv("VIREON_SOURCE_DIR")) + QStringLiteral("/language");
}

// Appends to errors and never clears it, so one list can collect problems from several files. A
// file that cannot be opened gives an empty map plus an error entry; the map alone does not tell
// that apart from a file without strings.
StringMap readFile(const QString &path, QStringList &errors)
{
    StringMap map;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        parseStringFile(f.readAll(), map, &errors, path);
    else
        errors << path + QStringLiteral(": ") + f.errorString();
    return map;
}

// %1, %s, %d... and escapes that change the layout.
QStringList placeholders(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("%[0-9]+|%[sdu]|%ld|%\\.?[0-9]*[fg]"));
    QStringList out;
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured();
    // Sorted so that a translation may change the word order: "%2 of %1" and "%1 of %2" both give
    // %1, %2. Repeats are kept, so using %1 twice where English uses it once counts as a
    // difference.
    out.sort();
    return out;
}

// Texts with fewer than three letters, such as "OK", are often rightly the same in two languages,
// so they stay out of the count of untranslated texts.
bool hasLetters(const QString &s)
{
    int letters = 0;
    for (QChar c : plainText(s))
        letters += c.isLetter();
    return letters >= 3;
}

} // namespace

TEST(LanguagePacks, EnglishFilesExistAndParse)
{
    QDir en(languageDir() + QStringLiteral("/en_us"));
    ASSERT_TRUE(en.exists()) << en.path().toStdString();
    const auto files = en.entryList({QStringLiteral("*.txt")}, QDir::Files);
    // An empty list would let the loop below finish without reading anything.
    ASSERT_FALSE(files.isEmpty());
    EXPECT_TRUE(files.contains(QStringLiteral("app.txt")));
    QStringList errors;
    for (const QString &f : files)
        readFile(en.filePath(f), errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(LanguagePacks, NoNumberIsOwnedByTwoModules)
{
    QDir en(languageDir() + QStringLiteral("/en_us"));
    QHash<quint32, QString> owner;
    QStringList clashes, errors;
    for (const QString &f : en.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        const StringMap map = readFile(en.filePath(f), errors);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (owner.contains(it.key()))
                clashes << QStringLiteral("%1 in %2 and %3").arg(it.key()).arg(owner[it.key()], f);
            // Replaces the previous owner, so a number found in a.txt, b.txt and c.txt is reported
            // as a clash of a with b, then of b with c.
            owner.insert(it.key(), f);
        }
    }
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join('\n').toStdString();
}

class EveryPack : public ::testing::TestWithParam<const char *> {};

TEST_P(EveryPack, HasEveryEnglishNumberTranslatedWithTheSamePlaceholders)
{
    const QString pack = QString::fromLatin1(GetParam());
    QDir en(languageDir() + QStringLiteral("/en_us"));
    for (const QString &file : en.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        SCOPED_TRACE((pack + "/" + file).toStdString());
        QStringList errors;
        const StringMap english = readFile(en.filePath(file), errors);
        const QString packFile = languageDir() + "/" + pack + "/" + file;
        // A failed assert leaves the whole test, so the files after a missing one are not checked
        // for this pack.
        ASSERT_TRUE(QFile::exists(packFile)) << packFile.toStdString() << " is missing";
        const StringMap translated = readFile(packFile, errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

        QStringList missing, badPlaceholders, extra;
        // At most half of the comparable texts may equal the English: 10 of 20 pass, 11 of 20 fail
        // because 22 > 20. A file with no comparable text passes as 0 <= 0.
        int comparable = 0, same = 0;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (!translated.contains(it.key())) {
                missing << QString::number(it.key());
                continue;
            }
            const QString &t = translated[it.key()];
            if (placeholders(t) != placeholders(it.value()))
                badPlaceholders << QString::number(it.key());
            if (hasLetters(it.value())) {
                ++comparable;
                same += t == it.value();
            }
        }
        for (auto it = translated.cbegin(); it != translated.cend(); ++it)
            if (!english.contains(it.key()))
                extra << QString::number(it.key());
        EXPECT_TRUE(missing.isEmpty()) << "missing: " << missing.join(' ').toStdString();
        EXPECT_TRUE(badPlaceholders.isEmpty()) << "placeholders differ: " << badPlaceholders.join(' ').toStdString();
        EXPECT_TRUE(extra.isEmpty()) << "numbers English lacks: " << extra.join(' ').toStdString();
        // Names of languages and units stay as they are; most texts must not.
        EXPECT_LE(same * 2, comparable) << same << " of " << comparable << " texts are left in English";
    }
}

INSTANTIATE_TEST_SUITE_P(Packs, EveryPack, ::testing::ValuesIn(kPacks));
