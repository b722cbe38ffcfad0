/*
 * Checks which stored strings become an image source: base64 JPEG and PNG data URLs pass, and the
 * other strings in the table give an empty one.
 */
#include "stored_image.h"

#include <gtest/gtest.h>

using namespace ruvo;

TEST(StoredImageSource, OnlyTheDataUrlsThisProgramWritesPass) {
    const struct {
        const char* stored;
        bool shown;
    } cases[] = {
        {"data:image/jpeg;base64,/9j/4AAQ", true},
        {"data:image/png;base64,iVBORw0K", true},
        {"", false},
        {"http://127.0.0.1:8080/beacon.jpg", false},
        {"https://example.com/a.png", false},
        {"file:///etc/passwd", false},
        {"/home/u/a.jpg", false},
        {"qrc:/fonts/Archivo_900Black.ttf", false},
        {"image://provider/x", false},
        {"data:image/svg+xml;base64,PHN2Zz4=", false},
        {"data:text/html;base64,PGI+", false},
        {"DATA:image/jpeg;base64,/9j/", false},
        {"data:image/jpeg,raw", false},
        {" data:image/jpeg;base64,/9j/", false},
    };
    // An empty result means refusal. The upper-case scheme and the leading space are refused too,
    // so the start must match exactly.
    for (const auto& c : cases)
        EXPECT_EQ(storedImageSource(c.stored).isEmpty(), !c.shown) << c.stored;
    // The table only tests for emptiness; this shows an accepted string comes back unchanged.
    EXPECT_EQ(storedImageSource("data:image/png;base64,iVBORw0K"),
              "data:image/png;base64,iVBORw0K");
}
