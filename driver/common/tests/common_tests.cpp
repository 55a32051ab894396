/*
 * Pins down the values and text forms that the common helpers promise: status numbers and names,
 * GUID parsing and byte order, bounded reads and FOURCC names. The tests are independent of each
 * other and need no device.
 */
#include "nivcam/common/chip_access.h"
#include "nivcam/common/bytes.h"
#include "nivcam/common/guid.h"
#include "nivcam/common/property.h"
#include "nivcam/common/status.h"

#include <gtest/gtest.h>

using namespace nivcam;

TEST(Status, WindowsValuesAndSuccessRule)
{
    EXPECT_EQ(static_cast<uint32_t>(STATUS_INVALID_PARAMETER), 0xC000000Du);
    EXPECT_EQ(static_cast<uint32_t>(STATUS_IO_TIMEOUT), 0xC00000B5u);
    EXPECT_EQ(static_cast<uint32_t>(STATUS_NO_MATCH), 0xC0000272u);
    EXPECT_TRUE(NT_SUCCESS(STATUS_SUCCESS));
    // Pending counts as success because its value is positive.
    EXPECT_TRUE(NT_SUCCESS(STATUS_PENDING));
    // Warnings are not success: a size query answered with overflow must
    // not be taken as done.
    EXPECT_FALSE(NT_SUCCESS(STATUS_BUFFER_OVERFLOW));
    EXPECT_FALSE(NT_SUCCESS(STATUS_NO_MEMORY));
    EXPECT_EQ(statusName(STATUS_IO_TIMEOUT), "STATUS_IO_TIMEOUT (0xC00000B5)");
    // A code outside the name table comes back as bare hex.
    EXPECT_EQ(statusName(ntStatus(0xC0001234)), "0xC0001234");
}

TEST(Guid, ParsesPrintsAndRoundTripsBytes)
{
    auto g = Guid::parse("{18459ddb-8beb-4ef5-a3d7-099d9b3eae0f}");
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, PROPSETID_NIVCAM_PRIVATE);
    EXPECT_EQ(g->toString(), "{18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0F}");
    // The braces are optional, and letter case does not matter.
    EXPECT_EQ(Guid::parse("18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0F"), g);
    auto b = g->bytes();
    EXPECT_EQ(b[0], 0xDB); // data1 little-endian on the wire
    EXPECT_EQ(Guid::fromBytes(b.data()), *g);
    EXPECT_NE(PROPSETID_VIDCAP_VIDEOPROCAMP, PROPSETID_VIDCAP_CAMERACONTROL);
}

TEST(Guid, RefusesMalformedText)
{
    // Besides the empty forms, these have one digit too few, a non-hex G, a missing dash at the
    // right total length of 36, and no closing brace.
    for (const char *bad : {"", "{}", "{18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0}",
                            "{18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0G}", "18459DDB8BEB-4EF5-A3D7-099D9B3EAE0FF",
                            "{18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0F"})
        EXPECT_FALSE(Guid::parse(bad)) << bad;
}

TEST(ByteReader, NeverReadsPastTheEnd)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    ByteReader r(data);
    uint32_t v = 0;
    ASSERT_TRUE(r.u32(v));
    EXPECT_EQ(v, 0x04030201u);
    uint16_t w = 0;
    // Four of the five bytes are used, so a two-byte read does not fit.
    EXPECT_FALSE(r.u16(w));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.offset(), 4u); // a failed read leaves the cursor
    uint8_t b = 0;
    // An earlier failure does not block a later read that fits: the last byte can still be taken.
    EXPECT_TRUE(r.u8(b));
    EXPECT_EQ(b, 5);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.skip(1));
}

TEST(Fourcc, CodesAndNames)
{
    // The first letter sits in the lowest byte: Y is 0x59, U 0x55, Y 0x59 and 2 is 0x32.
    EXPECT_EQ(FOURCC_YUY2, 0x32595559u);
    EXPECT_EQ(fourccName(FOURCC_MJPG), "MJPG");
    // The low byte 0x7D is printable, but the next, 0xEB, is not, so the whole name becomes hex.
    EXPECT_EQ(fourccName(FOURCC_RGB24), "0xE436EB7D");
}
