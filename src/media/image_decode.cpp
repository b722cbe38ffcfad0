#include "image_decode.h"

#include "media_error.h"

#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace ruvo {

namespace {

// Room for a 16384 x 16384 picture with four bytes a pixel.
constexpr int kAllocationLimitMb = 1024;

// HEIF files say so in their first box; the name is not trusted.
bool looksLikeHeif(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    return in && heif_check_filetype(reinterpret_cast<const uint8_t*>(head), sizeof head) ==
                     heif_filetype_yes_supported;
}

void checkHeif(heif_error error) {
    if (error.code != heif_error_Ok) throw MediaError(error.message);
}

QImage decodeHeif(const std::filesystem::path& path) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    checkHeif(heif_context_read_from_file(context.get(), path.c_str(), nullptr));
    heif_image_handle* rawHandle = nullptr;
    checkHeif(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif_image_handle_release);
    heif_image* rawImage = nullptr;
    checkHeif(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                heif_chroma_interleaved_RGBA, nullptr));
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) throw MediaError("La imagen HEIC no tiene píxeles");
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace

QSize cappedSize(QSize size) {
    if (std::max(size.width(), size.height()) <= kLongestSide) return size;
    return size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio);
}

QImage decodeImage(const std::filesystem::path& path) {
    if (looksLikeHeif(path)) {
        const QImage image = decodeHeif(path);
        const QSize size = cappedSize(image.size());
        if (size == image.size()) return image;
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);
    // JPEG scales while it decodes; other formats decode whole first, so
    // Qt's 128 MB limit would refuse a 48 MP photo before it is scaled.
    reader.setAllocationLimit(kAllocationLimitMb);
    if (const QSize size = reader.size(); size.isValid() && cappedSize(size) != size)
        reader.setScaledSize(cappedSize(size));
    QImage image = reader.read();
    if (image.isNull())
        throw MediaError("No se pudo leer la imagen: " + reader.errorString().toStdString());
    return image;
}

} // namespace ruvo
