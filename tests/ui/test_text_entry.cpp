/*
 * Checks the logic behind the text sheet without a window: how an edit is cut to the length limit,
 * when the text may be finished and how it is trimmed, and how the sheet is placed for a window
 * size. The tables give input and expected outcome side by side, and lengths are counted in UTF-16
 * code units.
 */
#include "sheet_layout.h"
#include "text_entry.h"

#include <QVariant>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

const QString emoji = QString::fromUtf8("😀"); // two UTF-16 code units

QString units(int count) {
    return QString(count, QLatin1Char('a'));
}

} // namespace

// Only the inserted part is cut, never the text around it. For the paste in the middle, 198 units
// leave room for 2, so "1234567" becomes "12", the tail survives, and the cursor stops after "x12"
// at 3.
TEST(LimitEdit, KeepsTheFieldWithin200CodeUnits) {
    const struct {
        const char* what;
        QString before, after, text;
        int cursor;
    } cases[] = {
        {"typing within the limit", "ab", "abc", "abc", 3},
        {"typing the 200th unit", units(199), units(200), units(200), 200},
        {"typing the 201st unit", units(200), units(201), units(200), 200},
        {"a pair that would straddle the limit", units(199), units(199) + emoji, units(199), 199},
        {"a pair that just fits", units(198), units(198) + emoji, units(198) + emoji, 200},
        {"a paste cut to the room left", units(195), units(195) + "bcdefgh", units(195) + "bcdef",
         200},
        {"a paste in the middle keeps the end", "xy" + units(196), "x1234567y" + units(196),
         "x12y" + units(196), 3},
        {"a paste whose cut falls inside a pair", units(198), units(198) + "b" + emoji + "c",
         units(198) + "b", 199},
        {"replacing a selection by a longer text", units(200), units(199) + "xyz", units(199) + "x",
         200},
        {"deleting is always allowed", units(200), units(150), units(150), 150},
    };
    for (const auto& c : cases) {
        const LimitedEdit edit = limitEdit(c.before, c.after);
        EXPECT_EQ(edit.text, c.text) << c.what;
        EXPECT_EQ(edit.cursor, c.cursor) << c.what;
        EXPECT_LE(edit.text.size(), kTextEntryLimit) << c.what;
    }
}

TEST(TextEntry, TitleFollowsTheInitialText) {
    TextEntry entry;
    EXPECT_EQ(entry.title(), "Agregar texto");
    entry.setInitialText("Hola");
    EXPECT_EQ(entry.title(), "Editar texto");
    EXPECT_EQ(entry.text(), "Hola");
    EXPECT_EQ(entry.cursor(), 4);
}

TEST(TextEntry, ListoOnlyForTextBeyondWhiteSpaceAndTrimmed) {
    TextEntry entry;
    const struct {
        const char* typed;
        bool canFinish;
        const char* result;
    } cases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {" \n\t \r\n ", false, ""},
        {"  hola \n", true, "hola"},
        {"\nuna\nlínea más\n\n", true, "una\nlínea más"},
    };
    // One entry serves all the cases, so each proposal has to replace the text left by the one
    // before.
    for (const auto& c : cases) {
        entry.propose(QString::fromUtf8(c.typed));
        EXPECT_EQ(entry.canFinish(), c.canFinish) << c.typed;
        EXPECT_EQ(entry.result(), QString::fromUtf8(c.result)) << c.typed;
    }
}

TEST(TextEntry, ALongInitialTextIsCutWithoutSplittingAPair) {
    TextEntry entry;
    // The limit of 200 falls between the two halves of the emoji, so the cut moves back to 199.
    // One more single unit then still fits.
    entry.setInitialText(units(199) + emoji + "b");
    EXPECT_EQ(entry.text(), units(199));
    entry.propose(units(199) + "c");
    EXPECT_EQ(entry.text(), units(199) + "c");
}

// The sheet is centred from a width of 1024 and is as wide as the window up to 560. A centred
// sheet scrolls at a height of 560 but not at 561.
TEST(SheetLayout, BottomOrCentredByWidthAndScrollingWhenLow) {
    const struct {
        qreal width, height;
        bool centred, scrolls;
        qreal sheetWidth;
    } cases[] = {
        {400, 800, false, false, 400},  {560, 800, false, false, 560},
        {1023, 800, false, false, 560}, {1024, 820, true, false, 560},
        {1280, 560, true, true, 560},   {380, 640, false, false, 380},
        {1280, 561, true, false, 560},
    };
    for (const auto& c : cases) {
        SheetLayout layout;
        // The name must match a declared property: for an unknown one setProperty only adds a
        // dynamic property, and the layout would not change.
        layout.setProperty("windowWidth", QVariant(c.width));
        layout.setProperty("windowHeight", QVariant(c.height));
        EXPECT_EQ(layout.centred(), c.centred) << c.width << "x" << c.height;
        EXPECT_EQ(layout.scrolls(), c.scrolls) << c.width << "x" << c.height;
        EXPECT_EQ(layout.sheetWidth(), c.sheetWidth) << c.width << "x" << c.height;
    }
}
