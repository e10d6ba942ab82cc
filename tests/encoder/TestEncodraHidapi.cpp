// libEncodra.so in a process without the simulator: the hidapi backend is used.
#include "Encodra.h"

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>

namespace {

TEST(EncodraHidapi, WithoutAnEncoderNothingIsFoundAndCommandsCannotWrite)
{
    if (dlsym(RTLD_DEFAULT, "EncodraSimTransport") != nullptr)
        GTEST_SKIP() << "the simulator is preloaded";
    if (FindTheDevice() != 0)
        GTEST_SKIP() << "an encoder is attached to this machine";
    std::array<unsigned char, 4> serial = {1, 2, 3, 4};
    EXPECT_EQ(ReadCardSNR(serial.data()), 15);
    EXPECT_EQ(serial, (std::array<unsigned char, 4> {1, 2, 3, 4}));
    EXPECT_EQ(FindTheDevice(), 0) << "searching again is harmless";
}

} // namespace

namespace {

// Run by CTest with LD_PRELOAD of the simulator and its demo bus; skipped in a plain run.
TEST(EncodraPreload, PreloadedSimulatorReplacesHidapi)
{
    if (dlsym(RTLD_DEFAULT, "EncodraSimTransport") == nullptr)
        GTEST_SKIP() << "the simulator is not preloaded";
    ASSERT_EQ(FindTheDevice(), 1);
    std::array<unsigned char, 4> serial {};
    EXPECT_EQ(ReadCardSNR(serial.data()), 0);
    EXPECT_EQ(serial, (std::array<unsigned char, 4> {0x12, 0x34, 0x56, 0x78}));
    std::array<unsigned char, 48> sector {};
    EXPECT_EQ(ReadRegCardSetion(1, sector.data()), 0);
}

} // namespace
