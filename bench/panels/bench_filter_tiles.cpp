// The filter panel's 13 tiles for a 1080p asset: the time until every tile
// is drawn, first for a new asset and then reopened from the kept tiles, and
// the longest the interface thread goes without running its events
// meanwhile (a 1 ms timer ticking on it; a stall shows as a long gap). Then
// the same in the real panel: the filter view opened in a window over a
// store holding the asset, until every tile item shows its picture.

#include "editor_store.h"
#include "factories.h"
#include "filter_tiles.h"
#include "panel_model.h"
#include "looks.h"
#include "snapshots.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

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

// A 1 ms timer on the interface thread and the longest gap between its ticks.
struct StallWatch {
    QElapsedTimer clock;
    QTimer ticker;
    double lastTick = 0, longest = 0;
    StallWatch() {
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        clock.start();
        ticker.start(1);
    }
    double now() const { return double(clock.nsecsElapsed()) / 1e6; }
    void tick() {
        longest = std::max(longest, now() - lastTick);
        lastTick = now();
    }
    // The time so far and the longest stall, the one still running included.
    Run stop() {
        tick();
        ticker.stop();
        return {lastTick, longest};
    }
};

Run tiles(const QString& assetId, const QString& thumb) {
    auto& cache = FilterTileCache::instance();
    const int size = 128; // a 64 px tile on doubled pixels
    StallWatch watch;
    int missing = 0;
    for (const auto& preset : render::filterPresets()) {
        const QString id = QString::fromUtf8(preset.id.data(), qsizetype(preset.id.size()));
        if (cache.tile(assetId, thumb, id, size).isNull()) ++missing;
    }
    watch.tick();
    QMetaObject::Connection ready;
    QEventLoop loop;
    ready = QObject::connect(&cache, &FilterTileCache::ready, [&] {
        if (--missing == 0) loop.quit();
    });
    if (missing > 0) loop.exec();
    QObject::disconnect(ready);
    return watch.stop();
}

void collectTiles(QQuickItem* item, QList<QQuickItem*>& into) {
    if (item->objectName().startsWith("filterTile_")) into.append(item);
    for (QQuickItem* child : item->childItems()) collectTiles(child, into);
}

// The filter view in a window over a one-clip project; from the selection of
// the clip to every tile shown.
Run panel(const QString& thumb) {
    Project project = createProject("Filtros");
    MediaAsset photo;
    photo.id = newId();
    photo.kind = "image";
    photo.width = 1920;
    photo.height = 1080;
    photo.thumb = thumb.toStdString();
    project.media.write().push_back({photo.id, photo});
    MediaItem clip = createMediaItem(photo);
    project.tracks[0].write().items.emplace_back(clip);
    EditorStore store;
    store.open(project);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(R"(
import QtQuick
import Ruvo
Window { width: 420; height: 400; visible: true
    FilterView { objectName: "view"; width: parent.width } }
)");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* view = window->findChild<QQuickItem*>("view");
    view->findChild<PanelModel*>("panelModel")->setStore(&store);
    StallWatch watch;
    store.select(clip.id);
    QList<QQuickItem*> tiles;
    collectTiles(window->contentItem(), tiles);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tiles.size() == 13 &&
            std::all_of(tiles.begin(), tiles.end(), [](QQuickItem* t) { return t->property("shown").toBool(); }))
            loop.quit();
    });
    poll.start(0);
    loop.exec();
    return watch.stop();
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
    std::printf("filter tiles of a 1080p asset: all 13 drawn after %.1f ms (mean of %d), "
                "%.2f ms from the kept tiles; the interface thread's longest stall %.2f ms "
                "(target 8 ms)\n",
                cold / rounds, rounds, warm / rounds, stall);
    double shown = 0, panelStall = 0;
    for (int round = 0; round < rounds; ++round) {
        const Run run = panel(thumbOf1080p(100 + round));
        std::printf("panel round %d: shown after %.1f ms, longest stall %.2f ms\n", round + 1, run.allShownMs, run.longestStallMs);
        shown += run.allShownMs;
        panelStall = std::max(panelStall, run.longestStallMs);
    }
    std::printf("filter panel in a window: all 13 tiles shown %.1f ms after the clip is selected "
                "(mean of %d); the interface thread's longest stall %.2f ms (target 8 ms)\n",
                shown / rounds, rounds, panelStall);
    return 0;
}
