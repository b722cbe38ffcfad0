#pragma once

// The look values of a stored item as the drawing uses them. A project file
// may hold any number (a received or damaged one: a shadow blur of 1000, a
// text size of 1000, a blur amount of 1e9), and such numbers would make the
// drawing ask for images of hundreds of gigabytes or overflow its integers.
// Every look value is taken into the range the editor's panels, presets and
// gestures can give it, here and nowhere else; the drawing entry points
// (drawClip, layoutText and drawText, drawFrame) go through it before they
// use an item. A number that is not finite takes its default. Any thread.

#include "document.h"

namespace ruvo::render {

MediaItem withinLimits(const MediaItem& item);
TextItem withinLimits(const TextItem& item);
// The amount of a blurred background; `fallback` when it is not finite.
double blurAmountWithinLimits(double amount, double fallback);

} // namespace ruvo::render
