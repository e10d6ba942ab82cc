// libEncodra.so in a process without the simulator: the hidapi backend is used.
#include "Encodra.h"

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>

namespace {

TEST(EncodraHidapi, WithoutAnEncoderNothingIsFoundAndCommandsCannotWrite)
{
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "EncodraSimTransport"), nullptr);
    if (FindTheDevice() != 0)
        GTEST_SKIP() << "an encoder is attached to this machine";
    std::array<unsigned char, 4> serial = {1, 2, 3, 4};
    EXPECT_EQ(ReadCardSNR(serial.data()), 15);
    EXPECT_EQ(serial, (std::array<unsigned char, 4> {1, 2, 3, 4}));
    EXPECT_EQ(FindTheDevice(), 0) << "searching again is harmless";
}

} // namespace
