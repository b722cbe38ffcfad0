/*
 * Derives the limits of a caption line by measuring text in the chosen preset. lineRule divides
 * the wrap width by the average character width of a sample sentence to get the budget, and
 * returns with it a test that measures each candidate line. Both measure a subtitle item built by
 * subtitleOf, so the preset's font settings and word highlight take part.
 */
#include "caption_fit.h"

#include "canvas.h"
#include "factories.h"
#include "text.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace ruvo::captions {

namespace {

// Speech as captions show it, for the width of a usual character.
constexpr char kUsualSpeech[] =
    "y entonces le dije que sí, que mañana vamos todos juntos a la playa";

// A subtitle of the preset showing `line`, each word timed, as the job
// builds them.
TextItem subtitleOf(const std::string& line, std::string_view preset) {
    TextItem item = createTextItem(line, 0);
    item.isSubtitle = true;
    std::vector<Word> words;
    for (const QString& word : render::splitWords(QString::fromStdString(line)))
        words.push_back({word.toStdString(), 0, 0, {}});
    item.words = std::move(words);
    applyCaptionPreset(item, preset);
    return item;
}

// The image is declared first because the canvas is constructed from it.
struct Surface {
    QImage image{1, 1, QImage::Format_ARGB32_Premultiplied};
    render::Canvas canvas{image};
};

} // namespace

LineRule lineRule(const Project& project, std::string_view preset) {
    const int W = project.canvas.width, H = project.canvas.height;
    // Shared, since the returned rule goes on measuring after this function ends and copies of it
    // use the same surface.
    const auto surface = std::make_shared<Surface>();
    const auto width = [surface, W, H, style = std::string(preset)](const std::string& line) {
        return render::lineWidth(surface->canvas, subtitleOf(line, style), W, H,
                                 QString::fromStdString(line));
    };
    const double limit = render::wrapWidth(subtitleOf(kUsualSpeech, preset), W);
    const double perCharacter = width(kUsualSpeech) / QString::fromUtf8(kUsualSpeech).size();
    // A wrap width of 900 at 30 per character gives 30. The floor of 1 keeps the budget positive
    // on a very narrow frame.
    const int budget = std::max(1, static_cast<int>(std::floor(limit / perCharacter)));
    return {budget, [width, limit](const std::string& line) { return width(line) <= limit; }};
}

} // namespace ruvo::captions
