// What the libraries print reaches the log only when its debug level is on.

#include "library_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList logged;

// Qt hands this handler messages of all categories, so comparing the category keeps unrelated Qt
// output from spoiling the checks.
void keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "ruvo.ffmpeg") logged.append(message);
}

} // namespace

TEST(LibraryLog, GoesToTheDebugLogOnlyWhenItIsOn) {
    ruvo::routeLibraryLogToDebug();
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    logged.clear();
    av_log(nullptr, AV_LOG_INFO, "frame I:1     Avg QP:22.00  size:  1200\n");
    // A warning has to stay out too: the category's debug switch decides, not the library's own
    // level.
    av_log(nullptr, AV_LOG_WARNING, "Qavg: nan\n");
    EXPECT_TRUE(logged.isEmpty());

    QLoggingCategory::setFilterRules(QStringLiteral("ruvo.ffmpeg.debug=true"));
    av_log(nullptr, AV_LOG_WARNING, "Qavg: %s\n", "nan");
    av_log(nullptr, AV_LOG_TRACE, "too fine to keep\n");
    // The rules and the handler are process-wide, so both are put back before the last check.
    QLoggingCategory::setFilterRules({});
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{QStringLiteral("Qavg: nan")});
}
