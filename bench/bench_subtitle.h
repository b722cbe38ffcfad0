#pragma once

// The subtitle line the frame and export benchmarks draw: six words, each
// highlighted in turn for 300 ms.

#include "factories.h"

namespace ruvo::bench {

inline TextItem subtitle(Micros duration) {
    TextItem text = createTextItem("esto es una prueba de subtítulos", 0, duration);
    text.isSubtitle = true;
    text.transform.y = 0.6;
    text.words = std::vector<Word>{};
    Micros at = 0;
    for (const char* w : {"esto", "es", "una", "prueba", "de", "subtítulos"}) {
        text.words->push_back({w, at, at + 300000, {}});
        at += 300000;
    }
    text.style.highlight = Highlight{"#FFD400", "color", {}};
    return text;
}

} // namespace ruvo::bench
