// The filter panel's 13 tiles for a 1080p asset: the time until every tile
// is drawn, first for a new asset and then reopened from the kept tiles, and
// the longest the interface thread goes without running its events
// meanwhile (a 1 ms timer ticking on it; a stall shows as a long gap).

#include "filter_tiles.h"
#include "looks.h"
#include "snapshots.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cstdio>

using namespace ruvo;

namespace {

// A 1920 x 1080 picture with detail in it, and its thumbnail as the import makes it.
QString thumbOf1080p(int seed) {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv(seed * 40 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 180) % 360, 180, 90));
    painter.fillRect(frame.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37 + seed) % 360, 160, 200, 140));
        painter.drawEllipse(QPointF((i * 131) % 1920, (i * 71) % 1080), 30 + i % 50, 30 + i % 40);
    }
    painter.end();
    return QString::fromStdString(makeThumbnail(frame));
}

struct Run {
    double allShownMs = 0;
    double longestStallMs = 0;
};

Run tiles(const QString& assetId, const QString& thumb) {
    auto& cache = FilterTileCache::instance();
    const int size = 128; // a 64 px tile on doubled pixels
    QElapsedTimer clock;
    double lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    int missing = 0;
    clock.start();
    ticker.start(1);
    for (const auto& preset : render::filterPresets()) {
        const QString id = QString::fromUtf8(preset.id.data(), qsizetype(preset.id.size()));
        if (cache.tile(assetId, thumb, id, size).isNull()) ++missing;
    }
    longest = std::max(longest, clock.nsecsElapsed() / 1e6 - lastTick);
    lastTick = clock.nsecsElapsed() / 1e6;
    QMetaObject::Connection ready;
    QEventLoop loop;
    ready = QObject::connect(&cache, &FilterTileCache::ready, [&] {
        if (--missing == 0) loop.quit();
    });
    if (missing > 0) loop.exec();
    QObject::disconnect(ready);
    const double all = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    return {all, std::max(longest, all - lastTick)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = 5;
    double cold = 0, warm = 0, stall = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString thumb = thumbOf1080p(round);
        const QString asset = QStringLiteral("asset-%1").arg(round);
        const Run first = tiles(asset, thumb);
        const Run again = tiles(asset, thumb);
        cold += first.allShownMs;
        warm += again.allShownMs;
        stall = std::max({stall, first.longestStallMs, again.longestStallMs});
        std::printf("round %d: 13 tiles drawn in %.1f ms, reopened in %.2f ms, longest stall %.2f ms\n",
                    round + 1, first.allShownMs, again.allShownMs,
                    std::max(first.longestStallMs, again.longestStallMs));
    }
    std::printf("filter tiles of a 1080p asset: all 13 shown after %.1f ms (mean of %d), "
                "%.2f ms from the kept tiles; the interface thread's longest stall %.2f ms "
                "(target 8 ms)\n",
                cold / rounds, rounds, warm / rounds, stall);
    return 0;
}
