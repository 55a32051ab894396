// Every imaging text exists in every pack, with the same placeholders and shortcuts.
#include "platform/ui/strings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace {

// A failed check here is recorded but does not stop the function, since ASSERT macros cannot be
// used where a value is returned.
platform::ui::StringMap load(const QString& pack)
{
    QFile f(QStringLiteral(VIREON_LANGUAGE_DIR "/%1/imaging.txt").arg(pack));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pack.toStdString();
    platform::ui::StringMap map;
    QStringList errors;
    platform::ui::parseStringFile(f.readAll(), map, &errors, pack);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    return map;
}

// Reduces a text to what its translation must share: the sorted placeholders, the number of line
// breaks, and the tab with everything after it. "%2 of %1\tCtrl+O" gives "%1", "%2", "0" and
// "\tCtrl+O".
QStringList placeholders(const QString& s)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("%[0-9]+"));
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured();
    // Sorted so that a translation may reorder its placeholders; a dropped or repeated one still
    // shows.
    out.sort();
    out << QString::number(s.count('\n'));
    const qsizetype tab = s.indexOf('\t');
    out << (tab < 0 ? QString() : s.mid(tab));
    return out;
}

class Pack : public ::testing::TestWithParam<const char*> {};

TEST_P(Pack, MatchesEnglish)
{
    const auto english = load(QStringLiteral("en_us"));
    const auto pack = load(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(english.isEmpty());
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        ASSERT_TRUE(pack.contains(it.key())) << it.key();
        EXPECT_FALSE(pack[it.key()].isEmpty()) << it.key();
        EXPECT_EQ(placeholders(pack[it.key()]), placeholders(it.value())) << it.key();
    }
    // Each English key was found above, so equal sizes rule out extra keys.
    EXPECT_EQ(pack.size(), english.size());
}

INSTANTIATE_TEST_SUITE_P(Imaging, Pack,
                         ::testing::Values("ar_ae", "zh_cn", "fr_fr", "de_de", "ja_jp", "pl_pl"));

} // namespace
