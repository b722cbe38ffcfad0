#pragma once

// Filter functions of the canvas `filter` property, as the web's filter
// effects define them: brightness, contrast, saturate, sepia, grayscale and
// hue-rotate act on straight (not premultiplied) colour, each clamped to the
// displayable range before the next; blur is a Gaussian on premultiplied
// pixels whose standard deviation is the amount in pixels.

#include <QImage>

#include <string_view>
#include <vector>

namespace ruvo::render {

struct FilterFunction {
    enum class Kind { Brightness, Contrast, Saturate, Sepia, Grayscale, HueRotate, Blur };
    Kind kind;
    double amount; // a factor, degrees for HueRotate, pixels for Blur
    bool operator==(const FilterFunction&) const = default;
};

using FilterChain = std::vector<FilterFunction>;

// Reads text such as "saturate(1.5) hue-rotate(12deg) blur(4px)". An empty
// text or "none" gives the empty chain; an unknown or malformed function
// makes the whole chain empty, as a browser ignores an invalid filter.
FilterChain parseFilter(std::string_view text);

// Applies the chain in place to an ARGB32_Premultiplied image.
void applyFilter(QImage& image, const FilterChain& chain);

// Gaussian blur in place of an ARGB32_Premultiplied or an Alpha8 image, as three box blurs
// (the approximation the filter effects define). Pixels outside the image
// count as transparent.
void gaussianBlur(QImage& image, double sigma);

// The image averaged over factor x factor blocks (ARGB32_Premultiplied);
// blocks past the edge count the missing pixels as transparent.
QImage reduced(const QImage& image, int factor);

// The image (any format) averaged down to `size`: each pixel of the result
// is the mean of the pixels it covers, its edges on the nearest whole pixel
// of the image. Empty for an empty image or size.
QImage averagedTo(const QImage& image, const QSize& size);

// How much a blur of this deviation may reduce its picture first: wide blurs
// erase detail, so they run on an averaged copy enlarged afterwards.
int blurReduction(double sigma);
// The deviation to use on a copy reduced by `factor`: the averaging and the
// bilinear enlargement spread the picture a little themselves (variances
// (factor^2 - 1) / 12 and factor^2 / 6), which the blur gives up.
double reducedSigma(double sigma, int factor);

// The largest blur deviation in the chain, 0 when it has none.
double largestBlur(const FilterChain& chain);

} // namespace ruvo::render
