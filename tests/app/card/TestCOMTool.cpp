// Card value forms.

#include "UCOMTool.h"

#include <gtest/gtest.h>

namespace {

// Int2BCD puts the tens in the high nibble and the units in the low one; 100 has ten tens and so
// gives 0xA0. BCDToInt computes high*10 + low without checks, so 0x1F gives 10 + 15 = 25.
TEST(COMTool, BCD)
{
    const struct {
        quint8 value, bcd;
    } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {12, 0x12}, {59, 0x59}, {99, 0x99}, {100, 0xA0}};
    for (const auto &c : cases) {
        EXPECT_EQ(TCOMTool::Int2BCD(c.value), c.bcd) << int(c.value);
        if (c.value < 100) {
            EXPECT_EQ(TCOMTool::BCDToInt(c.bcd), c.value) << int(c.value);
        }
    }
    EXPECT_EQ(TCOMTool::BCDToInt(0x1F), 25); // nibbles above 9 are not rejected
    EXPECT_EQ(TCOMTool::BCDToInt(0xFF), 165);
    // A two-digit year: 2100 leaves 100, which has no BCD form.
    EXPECT_EQ(TCOMTool::Int2BCD(quint8(2012 - 2000)), 0x12);
    EXPECT_EQ(2000 + TCOMTool::BCDToInt(0x12), 2012);
    EXPECT_EQ(TCOMTool::Int2BCD(quint8(2100 - 2000)), 0xA0);
}

// Put24 writes the low 24 bits most significant byte first, so 70000 = 0x011170 becomes 01 11 70.
TEST(COMTool, BigEndianNumbers)
{
    quint8 b[3] {};
    TCOMTool::Put24(b, 70000);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(b[2], 0x70);
    EXPECT_EQ(TCOMTool::Get24(b), 70000);
    TCOMTool::Put24(b, 0x12345678); // only the 24 low bits
    EXPECT_EQ(TCOMTool::Get24(b), 0x345678);
    TCOMTool::Put24(b, -1);
    EXPECT_EQ(TCOMTool::Get24(b), 0xFFFFFF);
    TCOMTool::Put16(b, 300);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x2C);
    EXPECT_EQ(TCOMTool::Get16(b), 300);
}

// The number is serial bytes 0 to 2 read least significant first, 0x345678 = 3430008, and byte 3
// plays no part. CardNoMatches trims the text, matches empty text to 0 and matches non-numbers to
// nothing.
TEST(COMTool, CardNumbers)
{
    const quint8 serial[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(TCOMTool::CardNoFromSerial(serial), 3430008);
    const quint8 top[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(TCOMTool::CardNoFromSerial(top), 16777215);

    EXPECT_TRUE(TCOMTool::CardNoMatches(3430008, QStringLiteral(" 3430008 ")));
    EXPECT_TRUE(TCOMTool::CardNoMatches(0, QString()));
    EXPECT_FALSE(TCOMTool::CardNoMatches(3430008, QStringLiteral("3430009")));
    EXPECT_FALSE(TCOMTool::CardNoMatches(0, QStringLiteral("abc")));
}

} // namespace
