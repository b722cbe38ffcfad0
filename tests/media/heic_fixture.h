#pragma once

// Debian 12's ffmpeg cannot write HEIF, so the HEIC test photo is encoded
// here through libheif's own encoder.

#include <libheif/heif.h>

#include <filesystem>

inline bool writeHeic(const std::filesystem::path& path, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    heif_image* image = nullptr;
    if (ok)
        ok = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                               &image)
                 .code == heif_error_Ok;
    if (ok) {
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                pixels[y * stride + x] = static_cast<uint8_t>(x + y);
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                 heif_error_Ok &&
             heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}
