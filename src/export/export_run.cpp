/*
 * Formats the figures of a finished export as one line of text, leaving the result untouched.
 */
#include "export_run.h"

namespace ruvo::exporting {

QString exportSummary(const ExportResult& result, double seconds) {
    const auto name = [](std::string_view codec) { return QString::fromLatin1(codec); };
    // Decimal megabytes: 12345678 bytes print as 12.3, and a result without bytes prints 0.0.
    const double megabytes = result.bytes ? static_cast<double>(result.bytes->size()) / 1e6 : 0.0;
    return QStringLiteral("[export] %1x%2 %3/%4 %5 MB en %6s")
        .arg(result.width)
        .arg(result.height)
        .arg(name(codecName(result.videoCodec)),
             result.audioCodec ? name(codecName(*result.audioCodec)) : QStringLiteral("null"))
        .arg(megabytes, 0, 'f', 1)
        .arg(seconds, 0, 'f', 1);
}

} // namespace ruvo::exporting
