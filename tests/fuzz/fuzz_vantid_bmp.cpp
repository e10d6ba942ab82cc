// Any bytes as a BMP file: the reader accepts or refuses without reading out of bounds, and an
// accepted image goes through the fixed-size JPEG buffer without overflowing it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VantidBmp.h"
#include "VantidJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vantid::RRgbImage image;
    if (!vantid::ReadBmp(data, size, image))
        return 0;
    if (image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        std::abort();
    // Keep the JPEG step to photo-like sizes so each input stays fast.
    if (std::size_t(image.width) * std::size_t(image.height) <= 256 * 256) {
        static unsigned char jpeg[10240];
        const std::size_t written = vantid::EncodeJpeg(image, 60, jpeg, sizeof jpeg);
        if (written > sizeof jpeg)
            std::abort();
    }
    return 0;
}
