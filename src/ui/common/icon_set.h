#pragma once

// The interface's icons: line drawings on a 24 x 24 grid with round caps and
// joins, or filled shapes for the transport marks. Any thread.

#include <QByteArray>
#include <QColor>
#include <QStringList>

#include <optional>

namespace ruvo {

// Every icon name, in the order of the set.
QStringList iconNames();

// The icon as an SVG document on the 24 x 24 view box, drawn in `color`;
// lines get `strokeWidth` grid units. Nothing for an unknown name.
std::optional<QByteArray> iconSvg(const QString& name, const QColor& color,
                                  double strokeWidth = 1.75);

} // namespace ruvo
