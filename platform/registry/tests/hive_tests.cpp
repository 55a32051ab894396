/*
 * Exercises Hive through real files, with a fresh TestDir for each test that touches the disk. The
 * tests cover saving and loading, case-blind names, typed reads with fallbacks, files that are
 * damaged or unreadable, and writers that share one file. Where saved data matters, it is read
 * back through a second Hive, so the result comes from disk and not from memory. Tests that expect
 * a warning capture stderr around load().
 */
#include "platform/registry/hive.h"
#include "test_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

using namespace platform::registry;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<fs::path> filesIn(const fs::path &dir)
{
    std::vector<fs::path> out;
    for (const auto &e : fs::directory_iterator(dir))
        out.push_back(e.path().filename());
    // directory_iterator gives entries in no fixed order, so they are sorted before being
    // compared.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The cases aim at the edges of the text form: zero and the largest dword, empty strings and byte
// lists, quotes, backslashes, line breaks, a control character and UTF-8. The last name contains a
// quote, '=' and brackets, which a careless reader could take for syntax.
TEST(Hive, EveryTypeSurvivesSaveAndLoad)
{
    TestDir dir;
    const fs::path file = dir.path / "hive.txt";
    const std::vector<std::pair<std::string, Value>> cases = {
        {"Zero", uint32_t{0}},
        {"MaxDword", uint32_t{0xffffffff}},
        {"Qword", uint64_t{0x123456789abcdef0}},
        {"Empty", std::string{}},
        {"Text", std::string{"C:\\path with \"quotes\"\nand\ttabs \x01 end"}},
        {"Utf8", std::string{"Mikroskop \xc3\xa9\xe6\x98\xbe\xe5\xbe\xae"}},
        {"NoBytes", Binary{}},
        {"Bytes", Binary{0x00, 0x0a, 0xff, 0x5c, 0x22}},
        {"Name \"odd\" = [x]", uint32_t{7}},
    };
    {
        // The first Hive lives in its own block, so it is destroyed before the file is loaded
        // again.
        Hive hive(file);
        EXPECT_EQ(hive.load(), LoadStatus::NoFile);
        for (const auto &[name, value] : cases)
            hive.setValue("Vireon\\Vireon 9.0\\General", name, value);
        // This key has no values, and its name contains the brackets and percent sign that key
        // lines must escape.
        hive.createKey("Vireon\\Vireon 9.0\\Camera\\Cam [1] 100%#0c45#6366");
        ASSERT_TRUE(hive.save()) << hive.errorString();
    }
    Hive again(file);
    ASSERT_EQ(again.load(), LoadStatus::Loaded);
    for (const auto &[name, value] : cases) {
        auto got = again.value("Vireon\\Vireon 9.0\\General", name);
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(*got, value) << name;
    }
    EXPECT_EQ(again.subkeys("Vireon\\Vireon 9.0\\Camera"),
              std::vector<std::string>{"Cam [1] 100%#0c45#6366"});
    // The lock file stays after a save, so it is part of the expected listing.
    EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"hive.txt", "hive.txt.lock"}))
        << "no temp file is left behind";
}

TEST(Hive, KeysEnumerateDeleteAndMatchNamesWithoutCase)
{
    TestDir dir;
    Hive hive(dir.path / "h.txt");
    hive.setValue("A\\B", "x", uint32_t{1});
    // Reaches the same key and value as the line before. The checks below expect the first
    // spelling, B and x, with the second number, 2.
    hive.setValue("a\\b", "X", uint32_t{2});
    hive.setValue("A\\C\\D", "y", std::string{"deep"});
    hive.createKey("A\\E");

    EXPECT_EQ(hive.subkeys("A"), (std::vector<std::string>{"B", "C", "E"}));
    EXPECT_EQ(hive.valueNames("A\\B"), std::vector<std::string>{"x"});
    EXPECT_EQ(hive.dword("A\\B", "x", 0), 2u);
    EXPECT_TRUE(hive.keyExists("a\\c\\d"));

    // Deleting C takes its child D with it. A second delete returns false, and so does an empty
    // path: the root cannot be deleted.
    EXPECT_TRUE(hive.deleteKey("A\\C"));
    EXPECT_FALSE(hive.keyExists("A\\C\\D"));
    EXPECT_FALSE(hive.deleteKey("A\\C"));
    EXPECT_FALSE(hive.deleteKey(""));
    EXPECT_TRUE(hive.deleteValue("A\\B", "X"));
    EXPECT_FALSE(hive.deleteValue("A\\B", "x"));
    EXPECT_TRUE(hive.subkeys("Missing").empty());
}

// A read must match the stored type exactly: the string "12" is not converted to a number, and a
// dword is not widened to a qword.
TEST(Hive, TypedReadsFallBackOnMissingOrOtherType)
{
    TestDir dir;
    Hive hive(dir.path / "h.txt");
    hive.setValue("K", "s", std::string{"12"});
    hive.setValue("K", "d", uint32_t{12});
    EXPECT_EQ(hive.dword("K", "s", 99), 99u);
    EXPECT_EQ(hive.string("K", "d", "fallback"), "fallback");
    EXPECT_EQ(hive.qword("K", "d", 5), 5u);
    EXPECT_EQ(hive.dword("K", "missing", 3), 3u);
    EXPECT_EQ(typeOf(*hive.value("K", "d")), ValueType::Dword);
}

struct DamagedCase {
    const char *what;
    const char *text;
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

// Runs once per text in the list below. A damaged file must produce a warning with a line number,
// leave the tree empty and be set aside unchanged.
TEST_P(DamagedFile, IsKeptAsideAndGivesDefaults)
{
    TestDir dir;
    const fs::path file = dir.path / "hive.txt";
    writeAll(file, GetParam().text);

    testing::internal::CaptureStderr();
    Hive hive(file);
    EXPECT_EQ(hive.load(), LoadStatus::Damaged);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_NE(err.find("line "), std::string::npos) << err;
    // Most of the texts open with a good [A] line, so this also shows that keys read before the
    // error are dropped.
    EXPECT_TRUE(hive.subkeys("").empty());

    // The user's file is kept byte for byte under another name.
    std::vector<fs::path> aside;
    for (const auto &e : fs::directory_iterator(dir.path))
        if (e.path().filename().string().rfind("hive.txt.damaged-", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), GetParam().text);

    // Saving must still work after the damage, and must not touch the copy set aside.
    hive.setValue("K", "v", uint32_t{1});
    ASSERT_TRUE(hive.save());
    EXPECT_EQ(readAll(aside[0]), GetParam().text);
}

// Each text breaks one rule of parseTree(). In the truncated \x case the closing quote stands
// where the second digit belongs, so hexDigit() gives -1. The last literal is split because E is a
// hex digit and would otherwise join the \x7f escape; as a C string, it ends before its final zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedFile,
    ::testing::Values(
        DamagedCase{"value before key", "\"x\"=dword:00000001\n"},
        DamagedCase{"unclosed key", "[A\\B\n"},
        DamagedCase{"empty key name", "[A\\\\B]\n"},
        DamagedCase{"bad escape in key", "[A%zz]\n"},
        DamagedCase{"unquoted name", "[A]\nx=dword:1\n"},
        DamagedCase{"missing equals", "[A]\n\"x\" dword:1\n"},
        DamagedCase{"dword too long", "[A]\n\"x\"=dword:123456789\n"},
        DamagedCase{"dword not hex", "[A]\n\"x\"=dword:12g4\n"},
        DamagedCase{"qword empty", "[A]\n\"x\"=qword:\n"},
        DamagedCase{"hex odd digits", "[A]\n\"x\"=hex:0\n"},
        DamagedCase{"hex trailing comma", "[A]\n\"x\"=hex:01,\n"},
        DamagedCase{"unterminated string", "[A]\n\"x\"=\"abc\n"},
        DamagedCase{"text after string", "[A]\n\"x\"=\"abc\" junk\n"},
        DamagedCase{"bad string escape", "[A]\n\"x\"=\"a\\q\"\n"},
        DamagedCase{"truncated \\x escape", "[A]\n\"x\"=\"a\\x4\"\n"},
        DamagedCase{"unknown type", "[A]\n\"x\"=float:1.0\n"},
        DamagedCase{"binary garbage", "\x7f" "ELF\x02\x01\x01\x00"}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite.
        std::string n = info.param.what;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(Hive, UnreadableFileIsNeverOverwritten)
{
    TestDir dir;
    const fs::path file = dir.path / "hive.txt";
    fs::create_directory(file); // reading a folder fails, even as root
    testing::internal::CaptureStderr();
    Hive hive(file);
    EXPECT_EQ(hive.load(), LoadStatus::Unreadable);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    EXPECT_TRUE(hive.readOnly());
    // Changing values in memory is still allowed; it is the save that must be refused, with the
    // folder left in place.
    hive.setValue("K", "v", uint32_t{1});
    EXPECT_FALSE(hive.save());
    EXPECT_NE(hive.errorString().find("not overwriting"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(file));
}

// A plain file as the parent makes the save fail for root too, which a permission bit would not.
TEST(Hive, SaveIntoUnwritableFolderFailsWithReason)
{
    TestDir dir;
    const fs::path blocker = dir.path / "file";
    writeAll(blocker, "x");
    Hive hive(blocker / "hive.txt"); // parent is a plain file
    hive.setValue("K", "v", uint32_t{1});
    EXPECT_FALSE(hive.save());
    EXPECT_FALSE(hive.errorString().empty());
}

TEST(Hive, SavesFromTwoWritersMergeInsteadOfLosingEachOther)
{
    TestDir dir;
    const fs::path file = dir.path / "hive.txt";
    Hive first(file), second(file);
    // Both load before either saves, so second has never seen A when it writes. A save that simply
    // replaced the file would lose it.
    first.load();
    second.load();
    first.setValue("General", "A", uint32_t{1});
    second.setValue("General", "B", uint32_t{2});
    // Deleting a key that does not exist must not disturb the merge.
    second.deleteKey("Old");
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(second.save());
    // No load() comes between, so save() must also bring the merged values into memory.
    EXPECT_EQ(second.dword("General", "A", 0), 1u) << "the other writer's value is merged in";

    Hive reader(file);
    ASSERT_EQ(reader.load(), LoadStatus::Loaded);
    EXPECT_EQ(reader.dword("General", "A", 0), 1u);
    EXPECT_EQ(reader.dword("General", "B", 0), 2u);
}

TEST(Hive, ConcurrentProcessesNeverCorruptTheFile)
{
    TestDir dir;
    const fs::path file = dir.path / "hive.txt";
    constexpr int kProcesses = 6, kSaves = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit() on every path. A normal return would run the TestDir
        // destructor and delete the folder while the others still use it. The exit code tells the
        // cause: 2 for a damaged file, 3 for a failed save.
        if (pid == 0) {
            Hive hive(file);
            if (hive.load() == LoadStatus::Damaged)
                _exit(2);
            for (int i = 0; i < kSaves; ++i) {
                // Each process counts under its own key, so a lost update shows up as a wrong
                // final count. They all fight over the shared blob, whose length grows with each
                // round.
                hive.setValue("Writers\\P" + std::to_string(p), "count", uint32_t(i + 1));
                hive.setValue("Shared", "blob", Binary(200 + i, uint8_t(p)));
                if (!hive.save())
                    _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Hive hive(file);
    ASSERT_EQ(hive.load(), LoadStatus::Loaded);
    for (int p = 0; p < kProcesses; ++p)
        EXPECT_EQ(hive.dword("Writers\\P" + std::to_string(p), "count", 0), uint32_t(kSaves));
    // Whichever process saves last is in its final round, where i is 39, so the blob has 200 + 39
    // = 239 bytes whoever wins.
    EXPECT_EQ(hive.binary("Shared", "blob").size(), size_t(200 + kSaves - 1));
}

TEST(Hive, ConfigDirFollowsXdg)
{
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(configDir("vireon"), fs::path("/tmp/xdg-test/vireon"));
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(configDir("vireon"), fs::path("/home/ann/.config/vireon"));
}
