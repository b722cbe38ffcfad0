/*
 * Works out which clips and texts show at a time and paints them as one frame. visibleAt lists the
 * main track's media first and overlays after it, and keeps texts apart, so drawFrame paints
 * background, main clips, overlays, then texts. That order also lets the first media entry supply
 * the blurred background. The entries are bare pointers into the project, used only while it
 * lives.
 */
#include "frame.h"

#include "clip.h"
#include "finders.h"
#include "item_time.h"
#include "look_limits.h"
#include "text.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace ruvo::render {

namespace {

// A blur background written without its amount gets the middle level.
constexpr double kDefaultBlurAmount = 0.8;

const MediaItem* asMedia(const Shared<Item>& item) {
    return std::get_if<MediaItem>(&*item);
}

// The transition window is centred on a's end: with an end of 5000000 and an overlap of 1000000 it
// runs from 4500000 up to, but not including, 5500000. The first pair whose window holds t
// supplies both entries and returns, so neither clip is listed again as a plain one.
void addMainTrack(const Track& track, Micros t, VisibleSet& out) {
    std::vector<const MediaItem*> items;
    for (const auto& item : track.items)
        if (const MediaItem* media = asMedia(item)) items.push_back(media);
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const MediaItem& a = *items[i];
        const MediaItem& b = *items[i + 1];
        const Micros L = transitionOverlap(a, b);
        if (L == 0) continue;
        const Micros c = a.start + a.duration;
        if (t < c - L / 2 || t >= c + L / 2) continue;
        const double k = (t - (c - L / 2)) / L;
        const std::string& id = a.transitionOut->id;
        // Both clips show for the whole window, so a is held just before its end once t passes it,
        // and b at its start until t reaches it.
        out.media.push_back(
            {&a, sourceTimeAt(a, std::min(t, c - 1)), ActiveTransition{id, k, "out"}});
        out.media.push_back(
            {&b, sourceTimeAt(b, std::max(t, b.start)), ActiveTransition{id, k, "in"}});
        return;
    }
    for (const MediaItem* item : items)
        if (item->start <= t && t < item->start + item->duration)
            out.media.push_back({item, sourceTimeAt(*item, t), std::nullopt});
}

void blurredBackdrop(Canvas& canvas, int W, int H, const FrameSource& source, double amount) {
    const double w = source.image.width(), h = source.image.height();
    if (w == 0 || h == 0) return;
    // The larger ratio covers the canvas; the extra 8% pushes the blur's fading edges outwards. A
    // 1920 x 1080 picture on a 1080 x 1920 canvas gets 1920 / 1080 * 1.08 = 1.92.
    const double s = std::max(W / w, H / h) * 1.08;
    const double R = roundHalfUp(std::max(W, H) * 0.04 * amount);
    canvas.save();
    canvas.setFilter(fmt::format("blur({}px) brightness(0.8)", R));
    canvas.drawImage(source.image, QRectF((W - w * s) / 2, (H - h * s) / 2, w * s, h * s));
    canvas.restore();
}

} // namespace

Micros transitionOverlap(const MediaItem& a, const MediaItem& b) {
    if (!a.transitionOut) return 0;
    // Capped by both clips: a 1000000 transition between clips of 600000 and 2000000 overlaps by
    // 600000.
    return std::min({a.transitionOut->duration, a.duration, b.duration});
}

VisibleSet visibleAt(const Project& project, Micros t) {
    VisibleSet out;
    if (const auto main = findMainTrack(project); main && !project.tracks[*main]->hidden)
        addMainTrack(*project.tracks[*main], t, out);
    for (const auto& track : project.tracks) {
        if (track->hidden || track->kind == "main" || track->kind == "audio") continue;
        for (const auto& item : track->items) {
            if (t < itemStart(*item) || t >= itemEnd(*item)) continue;
            if (const MediaItem* media = asMedia(item)) {
                // Media on a track of another kind is dropped, while texts are taken from each
                // track that gets this far.
                if (track->kind == "overlay")
                    out.media.push_back({media, sourceTimeAt(*media, t), std::nullopt});
            } else {
                out.texts.push_back(&std::get<TextItem>(*item));
            }
        }
    }
    return out;
}

void drawFrame(Canvas& canvas, int W, int H, const Project& project, Micros t,
               const FrameFor& frameFor) {
    const VisibleSet visible = visibleAt(project, t);
    std::map<std::string, std::optional<FrameSource>> sources;
    const auto sourceOf = [&](const MediaItem& clip) -> const std::optional<FrameSource>& {
        auto it = sources.find(clip.id);
        // An empty answer is stored too, so a clip without a picture is not asked for again in
        // this frame.
        if (it == sources.end()) it = sources.emplace(clip.id, frameFor(clip)).first;
        return it->second;
    };

    canvas.save();
    canvas.setGlobalAlpha(1);
    canvas.setCompositeOperation("source-over");
    canvas.setFilter("none");
    const Background& background = project.canvas.background;
    const bool colored = background.kind == "color";
    canvas.setFillStyle(
        cssColor(colored ? background.color.value_or("#000") : "#000").value_or(Qt::black));
    canvas.fillRect(0, 0, W, H);
    if (background.kind == "blur" && !visible.media.empty())
        if (const auto& source = sourceOf(*visible.media.front().clip))
            blurredBackdrop(canvas, W, H, *source,
                            blurAmountWithinLimits(background.amount.value_or(kDefaultBlurAmount),
                                                   kDefaultBlurAmount));

    std::optional<QColor> flash;
    double strength = 0;
    for (std::size_t i = 0; i < visible.media.size(); ++i) {
        const MediaEntry& entry = visible.media[i];
        if (const auto& source = sourceOf(*entry.clip)) drawClip(canvas, W, H, entry, *source, t);
        if (entry.trans && (entry.trans->id == "black" || entry.trans->id == "white")) {
            flash = entry.trans->id == "black" ? QColor(Qt::black) : QColor(Qt::white);
            // Peaks midway: k = 0.25 gives 0.5, k = 0.5 gives 1.
            strength = 1 - std::abs(2 * entry.trans->k - 1);
        }
        // The flash waits for the last transition entry, so it covers both clips but stays beneath
        // the overlays.
        const bool last = i + 1 == visible.media.size() || !visible.media[i + 1].trans;
        if (flash && last) {
            canvas.setGlobalAlpha(strength);
            canvas.setFillStyle(*flash);
            canvas.fillRect(0, 0, W, H);
            canvas.setGlobalAlpha(1);
            flash.reset();
        }
    }
    for (const TextItem* text : visible.texts)
        drawText(canvas, W, H, *text, t);
    canvas.restore();
}

} // namespace ruvo::render
