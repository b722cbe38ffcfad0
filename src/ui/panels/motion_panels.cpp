/*
 * Edits how the selected item moves: its entry and exit animations, the transition to the next
 * item on the main track, and its transform. Getters read the current subject and give defaults
 * when there is none; setters pass a function to the base class, which applies it to the item.
 * Single choices use Apply::Edit and slider positions Apply::Live. Lengths are stored in Micros
 * but shown and set in seconds, within limits from the clip panel rules. The preview methods only
 * compute poses for a looping tile and leave the project alone.
 */
#include "motion_panels.h"

#include "clip_panel_rules.h"
#include "finders.h"
#include "item_time.h"
#include "looks.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString durationText(double seconds) {
    return QString::fromStdString("Duración " + render::fixedDecimal(seconds, 1) + " s");
}

// The visit returns a reference into the item, so assigning to the result changes the item itself.
// The explicit return type matters: without it the lambda would return a copy. Every item type
// must have animIn and animOut.
std::optional<TimedLook>& slotOf(Item& item, bool exit) {
    return std::visit([&](auto& i) -> std::optional<TimedLook>& { return exit ? i.animOut : i.animIn; },
                      item);
}

// Shares the lookup above. The cast is harmless because the result is const again and nothing is
// written on the way.
const std::optional<TimedLook>& slotOf(const Item& item, bool exit) {
    return slotOf(const_cast<Item&>(item), exit);
}

// The main-track item after this one, when the item is on the main track.
const Item* nextOnMain(const Project& project, const Item& item) {
    const auto at = findItem(project, itemId(item));
    // An item that is not found, or that lies on another track, has no next item here; neither has
    // the last one on the main track.
    if (!at || !isMainTrack(*project.tracks[at->track])) return nullptr;
    const auto& items = project.tracks[at->track]->items;
    return at->index + 1 < items.size() ? &*items[at->index + 1] : nullptr;
}

} // namespace

bool AnimPanel::fits(const Project& project, const Item& item) const {
    return isAnimatable(project, item);
}

// Any value other than "out" selects the entry tab.
void AnimPanel::setTab(const QString& tab) {
    const bool exit = tab == "out";
    if (exit == m_exit) return;
    m_exit = exit;
    emit changed();
}

// There are two kinds of nothing: a null pointer means no subject, while a pointer to an empty
// optional means a subject without an animation on this tab. Callers check both.
const std::optional<TimedLook>* AnimPanel::slot() const {
    const Item* item = subject();
    return item ? &slotOf(*item, m_exit) : nullptr;
}

bool AnimPanel::hasEntry() const {
    const Item* item = subject();
    return item && slotOf(*item, false).has_value();
}

bool AnimPanel::hasExit() const {
    const Item* item = subject();
    return item && slotOf(*item, true).has_value();
}

QString AnimPanel::current() const {
    const auto* s = slot();
    return s && *s ? QString::fromStdString((*s)->id) : QString();
}

QVariantList AnimPanel::animations() const {
    // The "type" animation is offered for text items only.
    const bool textItem = subjectAs<TextItem>() != nullptr;
    QVariantList list;
    for (const auto& look : m_exit ? render::exitAnimations() : render::entryAnimations())
        if (look.id != "type" || textItem)
            list.append(QVariantMap{{"id", text(look.id)}, {"label", text(look.label)}});
    return list;
}

double AnimPanel::duration() const {
    const auto* s = slot();
    return s && *s ? (*s)->duration / kSecond : 0;
}

double AnimPanel::longest() const {
    const Item* item = subject();
    return item ? panels::longestAnimation(itemDuration(*item)) : 0.2;
}

QString AnimPanel::formatDuration(double seconds) const {
    return durationText(seconds);
}

QVariantMap AnimPanel::preview(const QString& id, double loop) const {
    // The motion takes the first 60 % of the loop and holds after it.
    const double p = std::clamp(loop / 0.6, 0.0, 1.0);
    // An exit runs the same range backwards: at loop 0.15 p is 0.25, so an entry is posed at 0.25
    // and an exit at 0.75. Once p reaches 1 the exit holds at 0.
    const auto pose = render::animOffsets(id.toStdString(), m_exit ? 1 - p : p);
    return {{"dx", pose.dx}, {"dy", pose.dy}, {"s", pose.s}, {"r", pose.r}, {"a", pose.a}};
}

void AnimPanel::choose(const QString& id) {
    const std::string chosen = id.toStdString();
    const bool exit = m_exit;
    changeSelected(Apply::Edit, [&](Project&, Item& item) {
        auto& look = slotOf(item, exit);
        if (chosen.empty()) {
            look.reset();
            return;
        }
        // Switching to another animation keeps the length already set. A first one gets half a
        // second or the item's limit if that is shorter: an item of 0.35 s has a limit of 0.3 and
        // starts at 0.3 s.
        const Micros length = look ? look->duration
                                   : panels::firstAnimationDuration(
                                         panels::longestAnimation(itemDuration(item)));
        // The extra data also survives a change of id; only removing the animation drops it.
        look = TimedLook{chosen, length, look ? look->extra : Json()};
    });
}

void AnimPanel::setDuration(double seconds) {
    const bool exit = m_exit;
    changeSelected(Apply::Live, [&](Project&, Item& item) {
        auto& look = slotOf(item, exit);
        // The limit is worked out from the item being changed. It is never below 0.2, so the
        // clamp's bounds cannot cross.
        const double longest = panels::longestAnimation(itemDuration(item));
        if (look) look->duration = toMicros(std::clamp(seconds, 0.1, longest));
    });
}

// The item must have a follower on the main track. longest() and applyToAll() rely on this when
// they dereference their lookups unchecked.
bool TransitionPanel::fits(const Project& project, const Item& item) const {
    return std::holds_alternative<MediaItem>(item) && nextOnMain(project, item);
}

QString TransitionPanel::current() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->transitionOut ? QString::fromStdString(item->transitionOut->id)
                                       : QString();
}

QVariantList TransitionPanel::transitions() const {
    QVariantList list;
    for (const auto& look : render::transitionCatalog())
        list.append(QVariantMap{{"id", text(look.id)}, {"label", text(look.label)}});
    return list;
}

double TransitionPanel::duration() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->transitionOut ? item->transitionOut->duration / kSecond : 0;
}

double TransitionPanel::longest() const {
    const Item* item = subject();
    if (!item) return 0.2;
    // Both neighbours count: with items of 4 s and 1.27 s the limit is 1.2.
    return panels::longestTransition(itemDuration(*item),
                                     itemDuration(*nextOnMain(*project(), *item)));
}

QString TransitionPanel::formatDuration(double seconds) const {
    return durationText(seconds);
}

QVariantMap TransitionPanel::preview(const QString& id, double loop) const {
    // The junction plays in the middle of the loop: first layer, change, second layer.
    const double p = std::clamp((loop - 0.3) / 0.4, 0.0, 1.0);
    // Most looks follow the eased n, but black and white use the plain p so that their flash peaks
    // exactly halfway.
    const double n = render::easeOutCubic(p);
    // These values show the layer fully in place; each look below overrides only what it animates,
    // and an unknown id falls back to a fade.
    QVariantMap layer{{"x", 0.0}, {"y", 0.0}, {"opacity", 1.0}, {"scale", 1.0},
                      {"rotation", 0.0}, {"flash", 0.0}, {"wipe", 1.0}};
    // For black and white, loop 0.4 gives p = 0.25: opacity 0 and flash 0.5. At p = 0.5 the flash
    // is 1 just as the opacity jumps to 1, which hides the switch.
    if (id == "slideLeft")
        layer["x"] = 1 - n;
    else if (id == "slideUp")
        layer["y"] = 1 - n;
    else if (id == "wipe" || id == "circle")
        layer["wipe"] = n;
    else if (id == "zoom")
        layer["scale"] = 0.5 + 0.5 * n, layer["opacity"] = n;
    else if (id == "spin")
        layer["rotation"] = -180 * (1 - n), layer["opacity"] = n;
    else if (id == "black" || id == "white")
        layer["opacity"] = p < 0.5 ? 0.0 : 1.0, layer["flash"] = 1 - std::abs(2 * p - 1);
    else
        layer["opacity"] = n;
    return layer;
}

void TransitionPanel::choose(const QString& id) {
    const std::string chosen = id.toStdString();
    // Taken before the change because it depends on the next item too, which the function below is
    // not given.
    const double limit = longest();
    changeSelectedAs<MediaItem>(Apply::Edit, [&](MediaItem& item) {
        auto& look = item.transitionOut;
        if (chosen.empty()) {
            look.reset();
            return;
        }
        // As with animations, an existing length and extra data outlive a change of look.
        const Micros length = look ? look->duration : panels::firstTransitionDuration(limit);
        look = TimedLook{chosen, length, look ? look->extra : Json()};
    });
}

void TransitionPanel::setDuration(double seconds) {
    const Micros length = toMicros(std::clamp(seconds, 0.1, longest()));
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) {
        if (item.transitionOut) item.transitionOut->duration = length;
    });
}

void TransitionPanel::applyToAll() {
    changeFromSelected([](Project& p, const Item& selected) {
        const auto& look = std::get<MediaItem>(selected).transitionOut;
        // The main track is dereferenced without a check, which holds as long as the selected item
        // lies on it.
        auto& items = p.tracks[*findMainTrack(p)].write().items;
        // Stops before the last item, which has nothing to change into. Writing i + 1 < size
        // instead of size - 1 also keeps an empty list from wrapping around.
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            if (auto* media = std::get_if<MediaItem>(&items[i].write()))
                media->transitionOut =
                    look ? std::optional(TimedLook{look->id, look->duration, {}}) : std::nullopt;
    });
}

bool TransformPanel::fits(const Project& project, const Item& item) const {
    return isAnimatable(project, item);
}

// Points into the subject itself, so use it right away and do not keep it across a change.
const Transform* TransformPanel::transform() const {
    const Item* item = subject();
    return item ? std::visit([](const auto& i) { return &i.transform; }, *item) : nullptr;
}

double TransformPanel::opacity() const {
    const auto* t = transform();
    return t ? std::round(t->opacity * 100) : 100;
}

double TransformPanel::size() const {
    const auto* t = transform();
    return t ? std::round(t->scale * 100) : 100;
}

double TransformPanel::rotation() const {
    const auto* t = transform();
    return t ? std::round(t->rotation) : 0;
}

bool TransformPanel::isMedia() const {
    return subjectAs<MediaItem>() != nullptr;
}

bool TransformPanel::flipped() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->flip.value_or(false);
}

QString TransformPanel::formatOpacity(double position) const {
    return "Opacidad " + QString::number(std::lround(position)) + "%";
}

QString TransformPanel::formatSize(double position) const {
    return "Tamaño " + QString::number(std::lround(position)) + "%";
}

QString TransformPanel::formatRotation(double position) const {
    return "Rotación " + QString::number(std::lround(position)) + "°";
}

// Applies one change to the transform of whichever type the item holds, so the setters need not
// know the type.
void TransformPanel::changeTransform(Apply how, const std::function<void(Transform&)>& change) {
    changeSelected(how, [&](Project&, Item& item) {
        std::visit([&](auto& i) { change(i.transform); }, item);
    });
}

void TransformPanel::setOpacity(double position) {
    const double v = std::clamp(std::round(position), 0.0, 100.0) / 100;
    changeTransform(Apply::Live, [&](Transform& t) { t.opacity = v; });
}

void TransformPanel::setSize(double position) {
    // Size keeps a floor of 10 %, so the scale never reaches 0 here: a position of 3 is stored as
    // 0.1.
    const double v = std::clamp(std::round(position), 10.0, 400.0) / 100;
    changeTransform(Apply::Live, [&](Transform& t) { t.scale = v; });
}

void TransformPanel::setRotation(double position) {
    // The slider accepts both ends, so 180 can be stored here, whereas a quarter turn reports the
    // same angle as -180.
    const double v = std::clamp(std::round(position), -180.0, 180.0);
    changeTransform(Apply::Live, [&](Transform& t) { t.rotation = v; });
}

void TransformPanel::turnQuarter() {
    changeTransform(Apply::Edit, [](Transform& t) { t.rotation = panels::turnedQuarter(t.rotation); });
}

// Unflipping clears the field instead of storing false, so an unflipped clip has no value, as
// after reset().
void TransformPanel::toggleFlip() {
    changeSelectedAs<MediaItem>(Apply::Edit, [](MediaItem& item) {
        if (item.flip.value_or(false))
            item.flip.reset();
        else
            item.flip = true;
    });
}

void TransformPanel::reset() {
    changeSelected(Apply::Edit, [](Project&, Item& item) {
        std::visit(
            [](auto& i) {
                // Decided at compile time because flip is touched for media items only. Other
                // items also keep their y, so resetting a text returns it to x = 0 at its present
                // height.
                constexpr bool media = std::is_same_v<std::decay_t<decltype(i)>, MediaItem>;
                i.transform.x = 0;
                if constexpr (media) {
                    i.transform.y = 0;
                    i.flip.reset();
                }
                i.transform.scale = 1;
                i.transform.rotation = 0;
                i.transform.opacity = 1;
            },
            item);
    });
}

} // namespace ruvo
