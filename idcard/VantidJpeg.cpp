#include "VantidJpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vantid {

namespace {

// libjpeg's default error handler exits the process; this one jumps back instead.
struct RJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<RJpegError *>(cinfo->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr) { }

// Writes into the caller's fixed buffer; once it is full the rest goes to a scratch block and
// the result is refused, so the buffer can never overflow.
struct RFixedDestination {
    jpeg_destination_mgr base;
    unsigned char *buffer;
    std::size_t capacity;
    bool overflow;
    unsigned char scratch[512];
};

void InitDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<RFixedDestination *>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = dest->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<RFixedDestination *>(cinfo->dest);
    dest->overflow = true;
    dest->base.next_output_byte = dest->scratch;
    dest->base.free_in_buffer = sizeof dest->scratch;
    return TRUE;
}

void TermDestination(j_compress_ptr) { }

} // namespace

std::size_t EncodeJpeg(const RRgbImage &image, int quality, unsigned char *out, std::size_t capacity)
{
    if (image.width <= 0 || image.height <= 0 || out == nullptr || capacity == 0
        || image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return 0;

    // Only plain objects live across setjmp: nothing needs a destructor when libjpeg jumps back.
    jpeg_compress_struct cinfo {};
    RJpegError error {};
    RFixedDestination dest {};
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    error.base.output_message = OnJpegMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);

    dest.base.init_destination = InitDestination;
    dest.base.empty_output_buffer = EmptyOutputBuffer;
    dest.base.term_destination = TermDestination;
    dest.buffer = out;
    dest.capacity = capacity;
    cinfo.dest = &dest.base;

    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(image.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + std::size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    const std::size_t written = dest.overflow ? 0 : capacity - dest.base.free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    return written;
}

} // namespace vantid
