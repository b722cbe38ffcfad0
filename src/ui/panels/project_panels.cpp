/*
 * Feeds the sticker, audio, format and canvas panels with rows from constant tables and carries
 * out what is picked in them. Format and canvas mark the pressed row by comparing the table with
 * the open project, and their choices replace values in it as single edits. Sticker and audio
 * choices go through run() to a controller and are also emitted as signals. The audio panel also
 * measures loudness: it collects the audible items, opens their media, mixes and measures on a
 * worker, and drops replies that a newer measurement has overtaken.
 */
#include "project_panels.h"

#include "audible_media.h"
#include "editing_controller.h"
#include "factories.h"
#include "finders.h"
#include "import_controller.h"
#include "item_time.h"
#include "loudness.h"
#include "worker.h"

#include <cmath>
#include <cstdio>

namespace ruvo {

namespace {

struct Category {
    const char* label;
    // stickers() splits at every space, so pieces of a literal must join with exactly one; a
    // doubled or trailing space would show as an empty sticker.
    const char* stickers; // separated by spaces
};
// Some end in the variation selector U+FE0F, which asks for the colour face.
constexpr Category kCategories[] = {
    {"Caras", "😀 😂 🤣 😍 🥰 😎 🤩 😭 😱 🤯 😡 🥺 😴 🤔 🙄 😏 🤫 🥳 😇 🤡 💀 👻 🙈 "
              "😈"},
    {"Gestos",
     "👍 👎 👏 🙌 🙏 💪 ✌️ 🤞 👌 🤙 👉 👈 👆 👇 ✋ 🫶 👀 💅"},
    {"Símbolos", "❤️ 🔥 ✨ ⭐ 💯 💥 💫 ⚡ 🎉 🎊 💖 💔 ✅ ❌ ❗ ❓ ➡️ ⬅️ ⬆️ ⬇️ 🆕 🔴 🟢 "
                 "💬"},
    {"Cosas", "🎬 🎥 📸 🎵 🎧 🎮 🏆 💰 💸 🍕 🍔 ☕ 🌮 🎂 🚀 🌈 ☀️ 🌙 🌊 🌸 🐶 🐱 🦄 "
              "🐸"},
};

// QML picks a choice by its id; invoke and argument are what run() receives. "record" thus becomes
// setOpenPanel("record"), and "extract" becomes pickFiles("extract").
struct AudioChoice {
    const char* id;
    const char* icon;
    const char* title;
    const char* line;
    const char* invoke;
    const char* argument;
};
constexpr AudioChoice kAudioChoices[] = {
    {"pick", "music", "Importar audio", "Un audio tuyo o con licencia", "pickFiles", "audio"},
    {"record", "mic", "Grabar voz", "Narración con el micrófono", "setOpenPanel", "record"},
    {"extract", "extract", "Extraer audio", "Solo el sonido de otro video", "pickFiles", "extract"},
};

struct FormatHint {
    const char* key;
    const char* hint;
};
constexpr FormatHint kFormatHints[] = {{"9:16", "Historias, reels"},
                                       {"16:9", "YouTube"},
                                       {"1:1", "Publicación"},
                                       {"4:5", "Vertical corto"}};

// The amount is compared exactly with the project's, so a blur of 0.5 would show none of the three
// as pressed.
struct BlurLevel {
    const char* label;
    double amount;
};
constexpr BlurLevel kBlurs[] = {{"Suave", 0.4}, {"Medio", 0.8}, {"Fuerte", 1.4}};

// Keep these in upper case: colors() turns the project's colour to upper case and compares it with
// them letter by letter.
constexpr const char* kBackgrounds[] = {"#000000", "#FFFFFF", "#0B0F1C", "#2F6BFF",
                                        "#22D3FF", "#FFE14D", "#FF4FA3", "#4FD99A"};

// Runs one of the editor's commands, when there is an editing controller.
void run(EditingController* editing, ImportController* imports, std::string_view invoke,
         const QString& argument) {
    // Picking files needs only the import controller, so it comes before the check for an editor;
    // the other commands do nothing without one.
    if (invoke == "pickFiles" && imports) imports->pickFiles(argument);
    if (!editing) return;
    if (invoke == "setOpenPanel")
        editing->setOpenPanel(argument);
    else if (invoke == "addSticker")
        editing->addSticker(argument);
}

} // namespace

QVariantList StickerPanel::categories() const {
    QVariantList list;
    for (int i = 0; i < static_cast<int>(std::size(kCategories)); ++i)
        list.append(QVariantMap{{"label", QString::fromUtf8(kCategories[i].label)},
                                {"pressed", i == m_category}});
    return list;
}

QStringList StickerPanel::stickers() const {
    return QString::fromUtf8(kCategories[m_category].stickers).split(' ');
}

void StickerPanel::setCategory(int index) {
    // stickers() indexes the table with m_category without a check of its own, so an index outside
    // the table must never be stored.
    if (index < 0 || index >= static_cast<int>(std::size(kCategories)) || index == m_category)
        return;
    m_category = index;
    emit categoryChanged();
    emit changed(); // the categories' pressed one
}

void StickerPanel::add(const QString& emoji) {
    run(editing(), imports(), "addSticker", emoji);
    emit stickerChosen(emoji);
}

namespace {

// The menu simply shows no loudness then; the cause goes to the log.
void noteUnmeasured(const std::string& error) {
    std::fprintf(stderr, "[audio] no se pudo medir el volumen del proyecto: %s\n", error.c_str());
}

} // namespace

AudioPanel::AudioPanel(QObject* parent) : PanelModel(parent) {
    // On the first setEditing(), changed() comes before editingChanged(), so measure() finds no
    // media yet; the measurement starts from setMedia() here.
    connect(this, &PanelModel::editingChanged, this,
            [this] { setMedia(editing() ? &editing()->media() : nullptr); });
    connect(this, &PanelModel::changed, this, &AudioPanel::measure);
}

void AudioPanel::setMedia(MediaSources* media) {
    m_media = media;
    // The same items may sound different or open differently through other media, so forgetting
    // them forces a new measurement.
    m_measured.reset();
    measure();
}

void AudioPanel::measure() {
    const Project* current = project();
    if (!current || !m_media) return setLoudness({});
    std::vector<MediaItem> items = audibleItems(*current);
    // This runs at every change of the panel, so edits that leave the audible items equal, such as
    // a new background colour, stop here. An unset m_measured equals no list, not even an empty
    // one, so the first call goes on.
    if (m_measured == items) return;
    m_measured = std::move(items);
    // Each run keeps its own number. If run 1 is still opening media when the sound changes, the
    // counter moves to 2 and run 1 stops at its next check.
    const std::uint64_t generation = ++m_generation;
    const auto stillCurrent = [this, generation] { return generation == m_generation; };
    setLoudness({});
    // The project is captured by value: the replies come later, when the store may already hold
    // another project, and the mix must match the items this run was started for.
    openAudibleMedia(*m_media, *current, this,
                     [this, stillCurrent, project = *current](Outcome<OpenedMap> opened) {
                         // Checked before the mix as well as after it, so an overtaken run does
                         // not start the costly work on the worker.
                         if (!stillCurrent()) return;
                         if (!opened.ok()) return noteUnmeasured(opened.error);
                         runOnWorker<std::optional<double>>(
                             this,
                             [project, opened = std::move(*opened.value)] {
                                 // The worker's function holds only its own project copy and the
                                 // opened media, not the panel, whose members stay with the
                                 // interface thread.
                                 const AudioBuffer mix = mixdown(audibleItems(project), opened,
                                                                 projectDuration(project));
                                 return integratedLoudness(mix, 48000);
                             },
                             [this, stillCurrent](Outcome<std::optional<double>> measured) {
                                 if (!stillCurrent()) return;
                                 if (!measured.ok()) return noteUnmeasured(measured.error);
                                 // Without a value there is nothing to show, and the text stays
                                 // empty as it was set when the run began.
                                 if (!*measured.value) return;
                                 // Rounds to the nearest whole number, halves away from zero:
                                 // -18.6 and -18.5 both show as -19.
                                 setLoudness(QString::number(std::lround(**measured.value)) +
                                             QStringLiteral(" LUFS · se ajustará al exportar"));
                             });
                     });
}

void AudioPanel::setLoudness(const QString& text) {
    // measure() clears the text on many paths, so repeated clears must not signal a change.
    if (text == m_loudness) return;
    m_loudness = text;
    emit loudnessChanged();
}

QVariantList AudioPanel::choices() const {
    QVariantList list;
    for (const auto& choice : kAudioChoices)
        list.append(QVariantMap{{"id", choice.id},
                                {"icon", choice.icon},
                                {"title", QString::fromUtf8(choice.title)},
                                {"line", QString::fromUtf8(choice.line)}});
    return list;
}

void AudioPanel::choose(const QString& id) {
    // An id outside the table matches nothing, so no command runs and nothing is emitted.
    for (const auto& choice : kAudioChoices)
        if (id == choice.id) {
            run(editing(), imports(), choice.invoke, choice.argument);
            emit chosen(choice.invoke, choice.argument);
        }
}

QVariantList FormatPanel::options() const {
    const std::string_view current = project() ? detectAspect(*project()) : "";
    QVariantList list;
    for (const auto& preset : aspectPresets) {
        // The preset's key is a view with its own length, so the length is passed on rather than
        // relying on a closing null.
        const QString key = QString::fromUtf8(preset.key.data(), qsizetype(preset.key.size()));
        QString hint;
        for (const auto& h : kFormatHints)
            if (key == h.key) hint = QString::fromUtf8(h.hint);
        list.append(QVariantMap{{"key", key},
                                {"label", key},
                                {"hint", hint},
                                {"width", preset.width},
                                {"height", preset.height},
                                {"pressed", preset.key == current}});
    }
    return list;
}

void FormatPanel::choose(const QString& key) {
    for (const auto& preset : aspectPresets)
        if (key.toStdString() == preset.key)
            apply(Apply::Edit, [&](Project& p) {
                p.canvas.width = preset.width;
                p.canvas.height = preset.height;
            });
}

bool CanvasPanel::plain() const {
    return project() && project()->canvas.background.kind == "color";
}

QVariantList CanvasPanel::blurs() const {
    const Background* current = project() ? &project()->canvas.background : nullptr;
    QVariantList list;
    for (const auto& blur : kBlurs)
        list.append(QVariantMap{
            {"label", blur.label},
            {"amount", blur.amount},
            {"pressed", current && current->kind == "blur" && current->amount == blur.amount}});
    return list;
}

QVariantList CanvasPanel::colors() const {
    const Background* current = project() ? &project()->canvas.background : nullptr;
    // A project colour of "#ffe14d" becomes "#FFE14D" and presses its swatch. With a blur, or with
    // no project, no swatch is pressed.
    const QString colour = current && current->kind == "color" && current->color
                               ? QString::fromStdString(*current->color).toUpper()
                               : QString();
    QVariantList list;
    for (const char* swatch : kBackgrounds)
        list.append(QVariantMap{{"color", swatch}, {"pressed", colour == swatch}});
    return list;
}

// Replaces the whole background rather than merging, so each caller must fill in every field that
// should differ from the default.
void CanvasPanel::setBackground(Background background) {
    apply(Apply::Edit, [&](Project& p) { p.canvas.background = background; });
}

void CanvasPanel::chooseNone() {
    if (!project()) return;
    const Background& current = project()->canvas.background;
    Background plain;
    // From "#2F6BFF" the colour stays; from a blur it becomes black. The kind is left at the
    // default of Background, which has to be "color" for plain() and colors() to recognise the
    // result.
    plain.color = current.kind == "color" && current.color ? *current.color : "#000000";
    setBackground(std::move(plain));
}

void CanvasPanel::chooseBlur(double amount) {
    Background blur;
    blur.kind = "blur";
    // Clears the colour a default Background may start with, so a blur is stored without one.
    blur.color.reset();
    blur.amount = amount;
    setBackground(std::move(blur));
}

void CanvasPanel::chooseColor(const QString& hex) {
    Background plain;
    // Stored as it is given; colors() evens out the case when it compares.
    plain.color = hex.toStdString();
    setBackground(std::move(plain));
}

} // namespace ruvo
