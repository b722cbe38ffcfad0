/*
 * Shows one panel at a time in a PanelScene over an EditorStore and drives it with real mouse and
 * key events, without the rest of the app. Each test opens the fixture project and selects a clip
 * before it builds the scene, then reads the clip and the undo steps from the store. Where a
 * control has a range, a drag beyond the track's end shows that it stops there. The last test
 * compares the filter tiles pixel by pixel with pictures it draws itself through the render code.
 */
#include "panel_fixtures.h"
#include "panel_scene.h"

#include "clip.h"
#include "filter_tiles.h"
#include "looks.h"
#include "sample_projects.h"

#include <QtQml/qqmlextensionplugin.h>

// Keeps the plugin in the program, so that the scene can load the panel's QML types.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace ruvo;

namespace {

QQuickItem* slider(const PanelScene& scene, const QString& name) {
    for (QQuickItem* item : scene.named(name))
        if (item->objectName() == "valueSlider") return item;
    return nullptr;
}

// The reference leads into the project as it stands now, so the tests ask again after each edit
// instead of keeping one. The id must exist and name a media clip.
const MediaItem& media(const EditorStore& store, std::string_view id) {
    return std::get<MediaItem>(*findItem(**store.project(), id)->item);
}

Project withThumbs() {
    Project project = fixtures::everyKind();
    // Each asset gets the same two-colour picture, so the filter tiles have something to draw and
    // the differences between filters can be seen.
    for (auto& [id, asset] : project.media.write())
        asset.write().thumb = thumbDataUrl(QColor("#ff7a30"), QColor("#2050ff"));
    return project;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // The worst channel counts, not the sum: a pixel off by 3 in red and 7 in blue gives
            // 7. Alpha is left out.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

class PanelSceneTest : public QObject {
    Q_OBJECT
  private slots:
    void aDragIsOneUndoStep() {
        EditorStore store;
        store.open(fixtures::everyKind());
        store.select("v1");
        PanelScene scene(store, "speed");
        QVERIFY(scene.model);
        QQuickItem* speed = slider(scene, "Velocidad");
        QVERIFY(speed);
        QVERIFY(scene.one("1x")->property("checked").toBool());
        const Micros before = media(store, "v1").duration;
        // The place is a fraction of the track, so -0.1 lies beyond its left end and the speed
        // stops at its slowest, 0.25x. The many moves of the drag still make one step.
        scene.drag(speed, -0.1);
        QCOMPARE(store.past().size(), std::size_t(1));
        QCOMPARE(media(store, "v1").duration, 4 * before);
        QVERIFY(scene.text("0.25x")); // the value above the track and the mark
    }

    void aKeyPressIsOneStepAndStaysOffTheEditorsKeys() {
        EditorStore store;
        store.open(fixtures::everyKind());
        store.select("v1");
        PanelScene scene(store, "volume");
        QQuickItem* volume = slider(scene, "Volumen");
        QVERIFY(volume);
        volume->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(scene.window, Qt::Key_Right);
        QTest::keyClick(scene.window, Qt::Key_Right);
        QTest::keyClick(scene.window, Qt::Key_Left);
        QCOMPARE(store.past().size(), std::size_t(3));
        // Two steps up and one down take the volume from 100 to 101 percent, stored as 1.01. Each
        // key press is its own undo step, even where it takes back the one before.
        QCOMPARE(media(store, "v1").volume, 1.01);
        QTest::keyClick(scene.window, Qt::Key_End);
        QCOMPARE(store.past().size(), std::size_t(4));
        QCOMPARE(media(store, "v1").volume, 2.0);
        // None of the four keys may get past the slider to the shortcuts around it.
        QCOMPARE(scene.shortcuts(), 0);
    }

    void fadesStopAtTheirLimit() {
        EditorStore store;
        store.open(fixtures::everyKind());
        // Shortens the clip to 0.3 s. Half of that is 0.15 s, which rounds down to a fade limit of
        // 0.1 s, or 100000 µs.
        store.edit([](Project& p) {
            const auto at = findItem(p, "a1");
            std::get<MediaItem>(p.tracks[at->track].write().items[at->index].write()).duration =
                300000;
        });
        store.select("a1");
        PanelScene scene(store, "volume");
        scene.drag(slider(scene, "Fundido de entrada"), 1.2);
        QCOMPARE(media(store, "a1").fadeIn, 100000.0);
        QVERIFY(scene.text("Fundido de entrada 0.1 s"));
        scene.drag(slider(scene, "Fundido de entrada"), -0.2);
        QCOMPARE(media(store, "a1").fadeIn, 0.0);
    }

    void animationDurationsStopAtTheClip() {
        EditorStore store;
        store.open(fixtures::everyKind());
        store.select("v1"); // 2 s
        PanelScene scene(store, "anim");
        scene.click(scene.one("Aparecer"));
        QCOMPARE(media(store, "v1").animIn->duration, 500000.0);
        // The drag runs past the right end, where the two seconds of the clip are the limit.
        scene.drag(slider(scene, "Duración"), 1.2);
        QCOMPARE(media(store, "v1").animIn->duration, 2000000.0);
        QVERIFY(scene.text("Duración 2.0 s"));
        scene.click(scene.one("Salida"));
        QVERIFY(scene.one("Hacia la derecha"));
        // The chosen animation and the drag are one step each, while changing the tab records
        // nothing.
        QCOMPARE(store.past().size(), std::size_t(2));
    }

    void aChoiceIsIgnoredWhenTheSelectionChangedKind() {
        EditorStore store;
        store.open(fixtures::everyKind());
        store.select("v1");
        PanelScene scene(store, "effect");
        QQuickItem* glitch = scene.one("Glitch");
        QVERIFY(glitch);
        const QPoint at = scene.centre(glitch);
        QTest::mousePress(scene.window, Qt::LeftButton, {}, at);
        // The selection changes between press and release, so the click is completed on a panel
        // whose clip is no longer the one it was aimed at.
        store.select("a1"); // the audio clip: no effects
        QTest::mouseRelease(scene.window, Qt::LeftButton, {}, at);
        QCOMPARE(store.past().size(), std::size_t(0));
        QVERIFY(media(store, "a1").effects.empty());
        // Either outcome will do: the panel shows its hint, or the tile is gone.
        QVERIFY(scene.text("Toca un clip de video o foto para ponerle un efecto.") ||
                !scene.named("Glitch").size());
    }

    void filterTilesShowTheDrawingEnginesPicture() {
        EditorStore store;
        store.open(withThumbs());
        store.select("v1");
        PanelScene scene(store, "filter");
        QCOMPARE(scene.named("Filtros").size(), 2); // the panel and its row of tiles
        std::vector<QQuickItem*> tiles;
        // The ids are passed with their length, because a string view need not end in a null
        // character. The tiles stay in the order of the presets, which the loop below relies on to
        // pair them by index.
        for (const auto& preset : render::filterPresets())
            tiles.push_back(scene.byObjectName("filterTile_" + QString::fromUtf8(preset.id.data(),
                                                                                preset.id.size())));
        // The tiles get their pictures some time after the panel appears. A tile that was not
        // found is null and makes this wait fail instead of crashing.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(tiles.begin(), tiles.end(),
                               [](QQuickItem* t) { return t && t->property("shown").toBool(); });
        }));
        const QImage thumb =
            decodeDataUrl(QByteArray::fromStdString(*findMedia(**store.project(), "video")->thumb))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const auto& preset = render::filterPresets()[i];
            QImage shown;
            // The picture is fetched by method name, since the tile is known here only as a
            // QQuickItem.
            QMetaObject::invokeMethod(tiles[i], "picture", Q_RETURN_ARG(QImage, shown));
            // The clip drawing of a photo with this filter, on a frame of the tile's size.
            const int size = shown.width();
            QImage frame(size, size, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::black);
            // A copy, so setting the filter for the comparison does not touch the clip in the
            // store.
            MediaItem clip = media(store, "v1");
            clip.filter = Filter{std::string(preset.id), 1, {}};
            render::Canvas canvas(frame);
            render::drawClip(canvas, size, size, render::MediaEntry{&clip, 0, {}},
                             render::FrameSource{thumb, {}}, 0);
            if (const auto tint = render::filterTint(preset.id)) {
                // The tiles lay the tint at 1.6 times the clip's strength.
                canvas.setCompositeOperation(tint->mode);
                // drawClip has already laid the tint once, so only the rest is added. With an
                // alpha of 0.2 that is 0.32 - 0.2 = 0.12, and the sum is capped at 1.
                canvas.setGlobalAlpha(std::min(1.0, tint->alpha * 1.6) - tint->alpha);
                canvas.setFillStyle(QBrush(*render::cssColor(tint->color)));
                canvas.fillRect(0, 0, size, size);
            }
            // Two thin layers do not add up exactly to one thicker one: in plain blending 0.2 and
            // then 0.12 cover 0.296, not 0.32. Tinted filters are therefore allowed 12 levels of
            // difference, the others 3.
            const int tolerance = render::filterTint(preset.id) ? 12 : 3;
            QVERIFY2(largestDifference(shown, frame) <= tolerance,
                     qPrintable(QString::fromUtf8(preset.id.data(), preset.id.size()) + " differs by " +
                                QString::number(largestDifference(shown, frame))));
        }
        // Choosing a tile sets the clip's filter in one step.
        scene.click(scene.one("Cálido"));
        QCOMPARE(media(store, "v1").filter->id, std::string("warm"));
        // With a filter set, the panel also offers the slider for its intensity.
        QVERIFY(slider(scene, "Intensidad"));
    }
};

QTEST_MAIN(PanelSceneTest)
#include "test_panel_scene.moc"
