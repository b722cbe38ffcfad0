#include "library_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QLoggingCategory>

#include <cstdarg>
#include <cstring>

namespace ruvo {

namespace {

Q_LOGGING_CATEGORY(libraryLog, "ruvo.ffmpeg", QtInfoMsg)

// Called on whichever thread the library logs from.
void toDebugLog(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_DEBUG || !libraryLog().isDebugEnabled()) return;
    // A message may come in pieces; the name of its source starts a line only.
    thread_local int atLineStart = 1;
    char line[1024];
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &atLineStart);
    std::size_t length = std::strlen(line);
    while (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
    if (length > 0) qCDebug(libraryLog, "%s", line);
}

} // namespace

void routeLibraryLogToDebug() {
    av_log_set_callback(toDebugLog);
}

} // namespace ruvo
