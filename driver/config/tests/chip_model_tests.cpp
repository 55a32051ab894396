// The chip model the configuration and property tests run on must answer
// like the chip, or those tests prove nothing.
#include "chip_model.h"

#include "nivcam/common/bytes.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::testing::ChipModel;
using nivcam::testing::ChipWrite;
using nivcam::testing::SimSensor;

TEST(ChipModel, SerialBusAnswersOnlyAtTheSelectedAddressAndWidth)
{
    ChipModel chip;
    // A sensor with 16-bit registers at bus address 0xC8, whose register 0 holds 0x148C.
    chip.addSensor(0xC8, SimSensor{true, {{0, 0x148C}}});
    uint8_t reg = 0, data[2] = {};
    EXPECT_EQ(chip.SerialBusRead(std::span(&reg, 1), 2, data), STATUS_IO_TIMEOUT); // nothing selected
    chip.WriteRegister(0xB43A, 0xC8);
    // 0xB43A takes the bus address and 0xB439 the register width: 0 for 8-bit, 1 for 16-bit. Both
    // have to match the sensor before it answers, so the right address with width 0 still times
    // out.
    chip.WriteRegister(0xB439, 0);
    EXPECT_EQ(chip.SerialBusRead(std::span(&reg, 1), 2, data), STATUS_IO_TIMEOUT); // wrong width
    chip.WriteRegister(0xB439, 1);
    ASSERT_EQ(chip.SerialBusRead(std::span(&reg, 1), 2, data), STATUS_SUCCESS);
    EXPECT_EQ(data[0], 0x14); // MSB first
    EXPECT_EQ(data[1], 0x8C);
    // 300 does not fit in one byte, so reading it back from the sensor shows that both halves of
    // the word arrived.
    ASSERT_EQ(chip.WriteSensorRegister16(0x09, 300), STATUS_SUCCESS);
    EXPECT_EQ(chip.sensorRegister(0xC8, 0x09), 300);
}

TEST(ChipModel, RegisterBitsHooksAndFaults)
{
    ChipModel chip;
    chip.setRegister(0xB847, 0x01);
    ASSERT_EQ(chip.SetRegisterBits(0xB847, 0x10), STATUS_SUCCESS);
    EXPECT_EQ(chip.registerValue(0xB847), 0x11);
    ASSERT_EQ(chip.ClearRegisterBits(0xB847, 0x01), STATUS_SUCCESS);
    EXPECT_EQ(chip.registerValue(0xB847), 0x10);
    // The log holds the whole resulting register value, not the mask: 0x01 with 0x10 set is 0x11,
    // and clearing 0x01 leaves 0x10. The setRegister call that prepared the register is not
    // logged.
    EXPECT_EQ(chip.writes(), (std::vector<ChipWrite>{{ChipWrite::Register, 0xB847, 0x11},
                                                     {ChipWrite::Register, 0xB847, 0x10}}));
    chip.setReadHook(0xB91B, [] { return uint8_t(77); });
    uint8_t v = 0;
    chip.ReadRegister(0xB91B, v);
    EXPECT_EQ(v, 77);
    // A fault on one address leaves its neighbour 0xB102 working, while failEverything below also
    // reaches the byte store.
    chip.failRegister(0xB101, STATUS_IO_TIMEOUT);
    EXPECT_EQ(chip.WriteRegister(0xB101, 1), STATUS_IO_TIMEOUT);
    EXPECT_EQ(chip.WriteRegister(0xB102, 1), STATUS_SUCCESS);
    chip.failEverything(STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(chip.ReadRegister(0xB102, v), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(chip.ReadByteStore(119, v), STATUS_DEVICE_NOT_CONNECTED);
}

TEST(ChipModel, ProcessingUnitRangesAndRefusals)
{
    ChipModel chip;
    const VideoControlTopology &t = chip.Topology();
    EXPECT_TRUE(t.processingUnitControls & (1u << 0));  // brightness
    EXPECT_TRUE(t.processingUnitControls & (1u << 10)); // power line
    uint8_t buf[2] = {};
    ASSERT_EQ(chip.ClassRequest(UVC_GET_MIN, 0x02, 0, t.processingUnitId, 2, buf), STATUS_SUCCESS);
    // The control data is little-endian and signed: -64 arrives as 0xC0 0xFF, and without the
    // int16_t cast it would compare as 65472.
    EXPECT_EQ(int16_t(buf[0] | buf[1] << 8), -64);
    storeLe16(buf, 65);
    // A set request is checked against the control's range: 65 is refused, and -10 is accepted and
    // keeps its sign in the 32-bit current value.
    EXPECT_EQ(chip.ClassRequest(UVC_SET_CUR, 0x02, 0, t.processingUnitId, 2, buf), STATUS_NOT_SUPPORTED);
    storeLe16(buf, static_cast<uint16_t>(-10));
    ASSERT_EQ(chip.ClassRequest(UVC_SET_CUR, 0x02, 0, t.processingUnitId, 2, buf), STATUS_SUCCESS);
    EXPECT_EQ(chip.processingControl(0x02).current, -10);
    EXPECT_EQ(chip.ClassRequest(UVC_GET_CUR, 0x02, 0, 9, 2, buf), STATUS_NOT_SUPPORTED); // no such unit
    // An unknown request code gets a different status from a wrong unit or a value out of range.
    EXPECT_EQ(chip.ClassRequest(0x99, 0x02, 0, t.processingUnitId, 2, buf), STATUS_NO_MATCH);
}
