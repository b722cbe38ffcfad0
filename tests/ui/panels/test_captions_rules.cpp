/*
 * Pins three plain functions behind the captions panel: the progress shown while captions are
 * made, the toast after pauses are cut, and the list of style tiles. None of them needs a store or
 * a window, so the tests call them directly and compare with literals. The two tables stream their
 * inputs after each check, which tells a failing row apart.
 */
#include "captions_panel_controller.h"

#include <QVariantMap>
#include <gtest/gtest.h>

using namespace ruvo;

TEST(CaptionsPanelRules, RunningHeadAndBar) {
    struct Case {
        const char* phase;
        double k;
        const char* detail;
        const char* percent;
        double fill;
    };
    // The fill follows the rounded percent, so 0.374 gives 37% and 0.37, but it stops at 0.04 at
    // the low end: 0.01 reads 1% and still fills 0.04. A download without detail text shows no
    // percent, while listen shows 0%.
    const Case cases[] = {
        {"audio", 0.5, "", "", 0.04},
        {"download", 0.0, "", "", 0.04},
        {"download", 0.374, "74 de 198 MB", "37%", 0.37},
        {"download", 0.01, "2 de 198 MB", "1%", 0.04},
        {"listen", 0.0, "", "0%", 0.04},
        {"listen", 0.995, "", "100%", 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runningPercent(c.phase, c.k, c.detail), QString(c.percent)) << c.phase << c.k;
        EXPECT_DOUBLE_EQ(runningFill(c.phase, c.k), c.fill) << c.phase << c.k;
    }
}

TEST(CaptionsPanelRules, PausesRemovedToast) {
    struct Case {
        int pauses;
        double seconds;
        const char* text;
    };
    // 3.34 keeps one decimal, written with a comma, while 23.2 loses it and 9.96 rounds up to a
    // plain 10. One pause takes the singular.
    const Case cases[] = {
        {14, 23.2, "Quitamos 14 pausas (23 s)."},
        {1, 1.0, "Quitamos 1 pausa (1 s)."},
        {3, 3.34, "Quitamos 3 pausas (3,3 s)."},
        {2, 9.96, "Quitamos 2 pausas (10 s)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pausesRemovedMessage(c.pauses, c.seconds), QString(c.text)) << c.seconds;
}

TEST(CaptionsPanelRules, StyleTilesInPresetOrder) {
    const QVariantList tiles = captionStyleTiles();
    QStringList ids;
    for (const QVariant& tile : tiles)
        ids.append(tile.toMap().value("id").toString());
    EXPECT_EQ(ids, (QStringList{"karaoke", "highlight", "pop", "classic", "box", "neon"}));
    const QVariantMap pop = tiles[2].toMap();
    EXPECT_EQ(pop.value("size").toInt(), 17);
    EXPECT_EQ(pop.value("wordSize").toInt(), 20);
    EXPECT_EQ(tiles[1].toMap().value("box").toString(), "#2F6BFF");
    EXPECT_FALSE(tiles[4].toMap().value("outline").toBool());
    EXPECT_EQ(tiles[5].toMap().value("glow").toString(), "#22D3FF");
    EXPECT_EQ(tiles[0].toMap().value("label").toString(), "Karaoke");
}
