/*
 * Checks formatTree() and parseTree() directly on strings, without files. Trees are built by hand
 * or parsed, then compared as text or through lookups.
 */
#include "platform/registry/key.h"

#include <gtest/gtest.h>

using namespace platform::registry;

TEST(TextFormat, IsReadableAndParsesBack)
{
    Key root;
    root.childOrCreate("Vireon").childOrCreate("Vireon 9.0").childOrCreate("General")
        .set("Language", uint32_t{0x409});
    // childOrCreate() finds the General key made above, so both values must appear under one key
    // line, in the order they were set.
    root.child("Vireon")->child("Vireon 9.0")->childOrCreate("General").set("Folder", std::string{"/data/img"});
    const std::string text = formatTree(root);
    EXPECT_NE(text.find("[Vireon\\Vireon 9.0\\General]\n\"Language\"=dword:00000409\n\"Folder\"=\"/data/img\"\n"),
              std::string::npos)
        << text;

    Key back;
    std::string error;
    ASSERT_TRUE(parseTree(text, back, error)) << error;
    EXPECT_EQ(formatTree(back), text);
}

TEST(TextFormat, AcceptsCrLfCommentsAndUppercaseHex)
{
    Key root;
    std::string error;
    // The final [] line names the root and must be accepted.
    ASSERT_TRUE(parseTree("; note\r\n[A]\r\n\"x\"=dword:0000ABCD\r\n\"b\"=hex:FF,0a\r\n\r\n[]\r\n", root, error))
        << error;
    EXPECT_EQ(std::get<uint32_t>(*root.child("A")->find("x")), 0xabcdu);
    EXPECT_EQ(std::get<Binary>(*root.child("A")->find("b")), (Binary{0xff, 0x0a}));
}

TEST(TextFormat, ErrorNamesTheLine)
{
    Key root;
    std::string error;
    EXPECT_FALSE(parseTree("[A]\n\"x\"=dword:1\n\n\"y\"=oops\n", root, error));
    EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
}

TEST(TextFormat, EscapedBackslashInKeyNameStaysOneKey)
{
    Key root;
    std::string error;
    ASSERT_TRUE(parseTree("[Camera\\a%5cb]\n\"v\"=dword:00000001\n", root, error)) << error;
    // %5c decodes to a backslash inside the name, and writing the tree must escape it again or it
    // would read back as two keys.
    ASSERT_NE(root.child("Camera")->child("a\\b"), nullptr);
    Key again;
    ASSERT_TRUE(parseTree(formatTree(root), again, error)) << error;
    EXPECT_NE(again.child("Camera")->child("a\\b"), nullptr) << formatTree(again);
}
