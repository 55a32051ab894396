/*
 * Checks the parser for string files, then the process-wide table built on it, then the conversion
 * of menu labels to plain text. Parser cases are tables of inputs with the expected text or
 * complaint. The table tests write small files to temporary folders, register the English folder
 * and the search roots, load a pack by name and look at which text wins. The table outlives each
 * test, so the fixture resets it on both sides.
 */
#include "platform/ui/strings.h"
#include "qt_app.h"

#include <gtest/gtest.h>

using namespace platform::ui;

struct GoodLine {
    const char *input;
    quint32 id;
    const char *text;
};

class StringFileGood : public ::testing::TestWithParam<GoodLine> {};

TEST_P(StringFileGood, Reads)
{
    StringMap map;
    QStringList errors;
    // The return value counts the strings read, so the comment line and the blank line in one of
    // the cases add nothing.
    EXPECT_EQ(parseStringFile(GetParam().input, map, &errors), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // value() returns a default string for a missing number, so absence has to be ruled out before
    // the text is compared.
    ASSERT_TRUE(map.contains(GetParam().id));
    EXPECT_EQ(map.value(GetParam().id), QString::fromUtf8(GetParam().text));
}

// Together the cases fix the format: the escapes for newline, tab and backslash are decoded, a CR
// LF line end and a leading byte order mark are dropped, only the first tab separates number and
// text, and 4294967295, the largest quint32, is accepted.
INSTANTIATE_TEST_SUITE_P(Lines, StringFileGood,
                         ::testing::Values(GoodLine{"114\tThe application is already running.", 114,
                                                    "The application is already running."},
                                           GoodLine{"1\tA\\nB\\tC\\\\D", 1, "A\nB\tC\\D"},
                                           GoodLine{"2\tdos line\r\n", 2, "dos line"},
                                           GoodLine{"\xEF\xBB\xBF" "3\tafter BOM", 3, "after BOM"},
                                           GoodLine{"4\t", 4, ""},
                                           GoodLine{"5\ttab\tinside", 5, "tab\tinside"},
                                           GoodLine{"# comment\n\n6\t\xE4\xB8\xAD\xE6\x96\x87", 6, "中文"},
                                           GoodLine{"4294967295\tmax", 4294967295u, "max"}));

struct BadLine {
    const char *input;
    const char *reason;
};

class StringFileBad : public ::testing::TestWithParam<BadLine> {};

TEST_P(StringFileBad, IsSkippedWithAClearMessage)
{
    StringMap map;
    QStringList errors;
    QByteArray data = QByteArray(GetParam().input) + "\n7\tgood";
    EXPECT_EQ(parseStringFile(data, map, &errors, "app.txt"), 1);
    EXPECT_EQ(map.value(7), "good") << "a bad line must not lose the lines after it";
    ASSERT_EQ(errors.size(), 1);
    // The name passed as the last argument and the line number, counted from 1, lead the message.
    EXPECT_TRUE(errors[0].startsWith("app.txt:1: ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(GetParam().reason)) << errors[0].toStdString();
}

// 4294967296 is one above the quint32 maximum and must be refused, not wrapped to 0. The 20-digit
// number does not fit into 64 bits either. The bytes FF and FE never occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(Lines, StringFileBad,
                         ::testing::Values(BadLine{"114 no tab", "no tab"},
                                           BadLine{"\tno number", "not a string number"},
                                           BadLine{"-1\tnegative", "not a string number"},
                                           BadLine{"12a\tletters", "not a string number"},
                                           BadLine{"4294967296\ttoo big", "not a string number"},
                                           BadLine{"99999999999999999999\thuge", "not a string number"},
                                           BadLine{"8\tbad \\x escape", "unknown escape"},
                                           BadLine{"8\ttrailing \\", "backslash at end"},
                                           BadLine{"8\t\xFF\xFE not utf8", "not valid UTF-8"}));

TEST(StringFile, DuplicateNumberIsReportedAndLaterWins)
{
    StringMap map;
    QStringList errors;
    // A duplicate is reported but not dropped: the second line replaces the first, and the two
    // lines give one error.
    parseStringFile("9\tfirst\n9\tsecond\n", map, &errors, "x.txt");
    EXPECT_EQ(map.value(9), "second");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("given twice"));
}

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtApp();
        ASSERT_TRUE(exeDir.isValid() && curDir.isValid() && english.isValid());
        StringTable::instance().reset();
        // 102 is left out of the packs in the tests below, so it can show the fallback to English.
        writeFile(english.filePath("app.txt"), "100\tHello\n101\tWorld\n102\tOnly English\n");
        writeFile(english.filePath("live.txt"), "200\tLive\n");
        StringTable::instance().addEnglishFolder(english.path());
        // The order counts: roots are searched from first to last, and a pack is looked for in the
        // language folder below each.
        StringTable::instance().setSearchRoots({exeDir.path(), curDir.path()});
    }
    void TearDown() override { StringTable::instance().reset(); }

    QTemporaryDir exeDir, curDir, english;
};

TEST_F(StringTableTest, EnglishWithoutPack)
{
    auto &t = StringTable::instance();
    EXPECT_EQ(t.text(100), "Hello");
    EXPECT_EQ(t.text(200), "Live") << "every module's file is read";
    EXPECT_EQ(t.text(999), "");
    // text() does not fail for an unknown number, so contains() is the way to ask whether it
    // exists.
    EXPECT_FALSE(t.contains(999));
    EXPECT_EQ(loadString(101), "World");
}

TEST_F(StringTableTest, PackOverridesAndFallsBackToEnglish)
{
    // The pack has 100 and 101 but not 102, so the fallback has to work for each number, not for a
    // whole file.
    writeFile(exeDir.filePath("language/de_de/app.txt"), "100\tHallo\n101\tWelt\n");
    auto &t = StringTable::instance();
    ASSERT_TRUE(t.loadPack("de_de"));
    EXPECT_EQ(t.pack(), "de_de");
    EXPECT_EQ(t.text(100), "Hallo");
    EXPECT_EQ(t.text(102), "Only English");
    // english() looks past the loaded pack, while text() prefers it.
    EXPECT_EQ(t.english(100), "Hello");
    t.unloadPack();
    EXPECT_EQ(t.text(100), "Hello");
}

TEST_F(StringTableTest, ExecutableFolderComesBeforeCurrentFolder)
{
    // The same pack lies under both roots with different texts, so the text found tells which root
    // was used.
    writeFile(exeDir.filePath("language/fr_fr/app.txt"), "100\tBonjour (exe)\n");
    writeFile(curDir.filePath("language/fr_fr/app.txt"), "100\tBonjour (cwd)\n");
    ASSERT_TRUE(StringTable::instance().loadPack("fr_fr"));
    EXPECT_EQ(StringTable::instance().text(100), "Bonjour (exe)");
    EXPECT_EQ(StringTable::instance().packFolder(), QDir(exeDir.filePath("language/fr_fr")).absolutePath());
}

TEST_F(StringTableTest, CurrentFolderIsTheFallback)
{
    // Only the second root has this pack, so the search must go on after the first root yields
    // nothing.
    writeFile(curDir.filePath("language/pl_pl/app.txt"), "100\tCzesc\n");
    ASSERT_TRUE(StringTable::instance().loadPack("pl_pl"));
    EXPECT_EQ(StringTable::instance().text(100), "Czesc");
}

TEST_F(StringTableTest, MissingPackKeepsEnglish)
{
    auto &t = StringTable::instance();
    EXPECT_FALSE(t.loadPack("ja_jp"));
    EXPECT_EQ(t.pack(), "");
    EXPECT_EQ(t.text(100), "Hello");
}

TEST_F(StringTableTest, FailedPackLoadKeepsThePreviousPack)
{
    writeFile(exeDir.filePath("language/de_de/app.txt"), "100\tHallo\n");
    auto &t = StringTable::instance();
    ASSERT_TRUE(t.loadPack("de_de"));
    // The old pack may be given up only once the new one is found; otherwise this failed call
    // would drop the table back to English.
    EXPECT_FALSE(t.loadPack("zh_cn"));
    EXPECT_EQ(t.text(100), "Hallo");
}

TEST_F(StringTableTest, PackNameIsNeverAPath)
{
    // This folder sits next to the language folder. If the name were joined to the path unchecked,
    // ../evil would lead here and 100 would read "escaped".
    writeFile(exeDir.filePath("evil/app.txt"), "100\tescaped\n");
    auto &t = StringTable::instance();
    EXPECT_FALSE(t.loadPack("../evil"));
    EXPECT_FALSE(t.loadPack("/tmp"));
    EXPECT_EQ(t.text(100), "Hello");
}

TEST_F(StringTableTest, DamagedPackLinesAreReportedGoodOnesUsed)
{
    writeFile(exeDir.filePath("language/de_de/app.txt"), "100\tHallo\nrubbish\n101\tWelt\n");
    auto &t = StringTable::instance();
    // One bad line does not make the load fail: the line without a tab goes to loadErrors(), and
    // the lines on both sides of it are used.
    ASSERT_TRUE(t.loadPack("de_de"));
    EXPECT_EQ(t.text(101), "Welt");
    EXPECT_EQ(t.loadErrors().size(), 1);
}

TEST_F(StringTableTest, EnglishPackNameMeansNoPack)
{
    writeFile(exeDir.filePath("language/de_de/app.txt"), "100\tHallo\n");
    auto &t = StringTable::instance();
    ASSERT_TRUE(t.loadPack("de_de"));
    // No en_us folder is written here. The name itself selects the English texts, so the call
    // succeeds and the German pack is dropped.
    EXPECT_TRUE(t.loadPack("en_us"));
    EXPECT_EQ(t.text(100), "Hello");
}

TEST(PlainText, StripsMnemonicsShortcutAndDots)
{
    // The tab is a real one here, as in a text the parser has already decoded; everything from it
    // onwards is cut.
    EXPECT_EQ(plainText("&Open File...\tCtrl+O"), "Open File");
    EXPECT_EQ(plainText("Full &Screen\tF11"), "Full Screen");
    // In a menu label a doubled ampersand stands for a literal one, so one must remain.
    EXPECT_EQ(plainText("Black && White"), "Black & White");
}
