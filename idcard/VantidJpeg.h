// JPEG compression of an RGB image into a fixed memory buffer.
#pragma once

#include <cstddef>

#include "VantidBmp.h"

namespace vantid {

// Baseline JPEG with the library defaults at `quality`, written into `out`. Returns the number of
// bytes written, or 0 when the image is empty, libjpeg fails or the result does not fit.
std::size_t EncodeJpeg(const RRgbImage &image, int quality, unsigned char *out, std::size_t capacity);

} // namespace vantid
