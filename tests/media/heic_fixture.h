/*
 * Writes a synthetic HEIC photo and reads one back as an RGB picture, both through libheif's C
 * interface. The writer fills three planes with ramps, encodes them as HEVC and saves the file;
 * the reader gives a reference picture to compare other decoders with. Each function carries on
 * only while the calls succeed, then frees what it obtained in one place at the end. Failure shows
 * as false from the writer and as a null QImage from the reader.
 */
#pragma once

// Debian 12's ffmpeg cannot write HEIF, so the HEIC test photo is encoded
// here through libheif's own encoder.

#include <libheif/heif.h>

#include <QImage>

#include <filesystem>

// Y'CbCr 4:2:0 at 8 bits, as phones store their photos.
inline bool writeHeic(const std::filesystem::path& path, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    heif_image* image = nullptr;
    if (ok)
        ok =
            heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &image).code ==
            heif_error_Ok;
    if (ok) {
        // Smooth ramps, so that pictures scaled by different filters still
        // compare closely.
        const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
        const struct {
            heif_channel channel;
            int width, height;
            bool across; // the ramp runs across, else down
        } planes[] = {{heif_channel_Y, width, height, true},
                      {heif_channel_Cb, halfWidth, halfHeight, false},
                      {heif_channel_Cr, halfWidth, halfHeight, true}};
        for (const auto& plane : planes) {
            heif_image_add_plane(image, plane.channel, plane.width, plane.height, 8);
            int stride = 0;
            // Rows may be padded, so a pixel is found through the stride and not through the
            // width.
            uint8_t* pixels = heif_image_get_plane(image, plane.channel, &stride);
            // At a width of 640 luma runs from 16 to 16 + 639 * 219 / 640 = 234, inside the 16 to
            // 235 video range. A colour ramp down 240 rows runs from 64 to 191, around the neutral
            // 128.
            for (int y = 0; y < plane.height; ++y)
                for (int x = 0; x < plane.width; ++x)
                    pixels[y * stride + x] = static_cast<uint8_t>(
                        plane.across ? 16 + x * 219 / plane.width : 64 + y * 128 / plane.height);
        }
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                 heif_error_Ok &&
             heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    // A pointer is still null if its step was not reached, so this cleanup serves success and
    // failure alike.
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// The photo as libheif converts it to RGB itself, at full size.
inline QImage readHeicWithLibheif(const std::filesystem::path& path) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    QImage picture;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
                .code == heif_error_Ok) {
        int stride = 0;
        const uint8_t* pixels =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        // This QImage only borrows libheif's pixels. copy() gives the picture its own, as the
        // release below frees the borrowed ones.
        picture = QImage(pixels, heif_image_get_width(image, heif_channel_interleaved),
                         heif_image_get_height(image, heif_channel_interleaved), stride,
                         QImage::Format_RGBA8888)
                      .copy();
    }
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return picture;
}
