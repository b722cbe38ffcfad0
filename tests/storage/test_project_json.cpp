/*
 * Pins down the JSON text of a project: which keys are written and in what order, how numbers
 * look, and what the reader refuses. Most checks start from `richProject()`, turn it into text
 * with `writeProjectJson`, then compare that text, read it back, or damage it first and expect
 * `ProjectFormatError`. Damage is done on the parsed `Json` where JSON can hold it, on the raw
 * text where it cannot, and on the `Project` itself to test the writer.
 */
#include "factories.h"
#include "item_time.h"
#include "project_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ruvo;

namespace {

// A document using every optional record, with the fractional times a trim
// at rate 1.5 leaves.
Project richProject() {
    // The tests below reach into this project by position: track 0 holds the clip, track 1 stays
    // as the factory made it, and track 2 holds the subtitle. Moving a track or an item breaks
    // them.
    Project project = createProject("Video 20 dic 15:07", "16:9");
    project.canvas.background = Background{.kind = "blur", .color = std::nullopt, .amount = 0.8};
    MediaAsset video{.id = "v",
                     .kind = "video",
                     .path = "media/v.mp4",
                     .durationUs = 8e6,
                     .width = 1920,
                     .height = 1080,
                     .codec = "avc1.64001f",
                     .hasAudio = true,
                     .thumb = "data:image/jpeg;base64,/9j/",
                     .strip = std::vector<std::string>{"a", "b"}};
    MediaAsset audio{
        .id = "a", .kind = "audio", .path = "media/a.mp3", .durationUs = 4e6, .hasAudio = true};
    // Stored with "v" ahead of "a", which is not alphabetical, so the records are in an order that
    // sorting would change.
    project.media.write() = {{"v", video}, {"a", audio}};

    MediaItem clip = createMediaItem(video);
    // The source has 8e6 - 0.5e6 = 7.5e6 µs left after `in`, and at rate 1.5 that lasts about 5e6
    // µs. It is computed as 5333333.33 - 333333.33, so the last bits may differ from a round
    // number and must survive the round trip.
    clip.duration = 8e6 / 1.5 - 0.5e6 / 1.5; // unrounded, as a trim against the source end
    clip.in = 0.5e6;
    clip.speed.rate = 1.5;
    clip.volume = 0.35;
    clip.fadeIn = 1e5;
    clip.transform = Transform{0.25, -0.1, 1.3, -90, 0.5, {}};
    clip.effects = {Effect{.id = "glitch"}};
    clip.filter = Filter{.id = "noir", .intensity = 0.7};
    clip.adjust = Adjust{.brightness = 0.2, .vignette = 1};
    clip.animIn = TimedLook{.id = "zoomIn", .duration = 5e5};
    clip.transitionOut = TimedLook{.id = "circle", .duration = 4e5};
    clip.freeze = true;
    clip.flip = true;
    project.tracks[0].write().items.emplace_back(clip);

    TextItem subtitle = createTextItem("hola mundo", 1e6, 2e5);
    subtitle.isSubtitle = true;
    // Word times count from the start of the item: the second word ends at 2e5, the item's whole
    // duration. Just the first word has a source, and its span of 2.5e6 to 2.59e6 is the same
    // 90000 µs as the word's own.
    subtitle.words =
        std::vector<Word>{{"hola", 0, 90000, {}, WordSource{"clip", "v", 2.5e6, 2.59e6, {}}},
                          {"mundo", 90000, 2e5, {}}};
    subtitle.style.background = TextBox{"#000000AA", 0.2, 0.3, {}};
    subtitle.style.shadow = TextShadow{"#000", 0.1, 0.02, 0.03, {}};
    subtitle.style.highlight = Highlight{"#FFE14D", "pop", {}};
    // A new text item has a stroke, so the absent case has to be made by hand.
    subtitle.style.stroke.reset();
    subtitle.animOut = TimedLook{.id = "fade", .duration = 3e5};
    Track subtitles = createTrack("text");
    subtitles.subtitles = true;
    subtitles.items.emplace_back(subtitle);
    project.tracks.emplace_back(std::move(subtitles));
    return project;
}

// Returns the keys as a list in the order the object gives them, so comparing two results checks
// the order as well as which keys are present.
Json keysOf(const Json& object) {
    Json keys = Json::array();
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

} // namespace

TEST(ProjectJson, WhatIsWrittenReadsBackEqual) {
    const Project project = richProject();
    const std::string text = writeProjectJson(project);
    const Project back = readProjectJson(text);
    EXPECT_EQ(back, project);
    // Writing the read project again also compares key order and number format, which equality of
    // two projects need not show.
    EXPECT_EQ(writeProjectJson(back), text);
}

TEST(ProjectJson, NumbersAreWholeIntegersOrShortestRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values lose the decimal point, so 3000000 is not written as 3000000.0. A fraction gets
    // as many digits as it needs to read back as the same double: one for 0.1, seventeen for 5e6 /
    // 1.5. 1e300 is whole too, but far beyond a 64-bit integer, and keeps its exponent.
    for (const Case& c : {Case{3000000, "3000000"}, Case{-90, "-90"}, Case{0.1, "0.1"},
                          Case{0.35, "0.35"}, Case{1.0 / 3, "0.3333333333333333"},
                          Case{5e6 / 1.5, "3333333.3333333335"}, Case{1e300, "1e+300"}})
        EXPECT_EQ(writeCompactJson(Json(c.value)), c.text) << c.value;
}

TEST(ProjectJson, NewProjectWritesFactoryKeysInOrderCompactly) {
    Project project = createProject("Mi video");
    project.tracks[0].write().items.emplace_back(
        createMediaItem(MediaAsset{.id = "m", .kind = "image"}));
    project.tracks[1].write().items.emplace_back(createTextItem("Hola", 0));
    const std::string text = writeProjectJson(project);
    // "Mi video" is 8 characters and its closing quote makes 9, so the search starts just past the
    // name and its own space does not count.
    EXPECT_EQ(text.find(' ', text.find("Mi video") + 9), std::string::npos) << "compact";
    const Json json = Json::parse(text);
    EXPECT_EQ(
        keysOf(json),
        Json::parse(
            R"(["id","schemaVersion","name","canvas","media","tracks","createdAt","updatedAt"])"));
    EXPECT_EQ(keysOf(json["tracks"][0]),
              Json::parse(R"(["id","kind","muted","locked","hidden","items"])"));
    EXPECT_EQ(
        keysOf(json["tracks"][0]["items"][0]),
        Json::parse(
            R"(["id","type","mediaId","start","duration","in","speed","reverse","volume","fadeIn","fadeOut","transform","keyframes","effects"])"));
    EXPECT_EQ(
        keysOf(json["tracks"][1]["items"][0]),
        Json::parse(
            R"(["id","type","text","isSubtitle","start","duration","style","transform","keyframes"])"));
    EXPECT_EQ(keysOf(json["tracks"][1]["items"][0]["style"]),
              Json::parse(R"(["font","size","color","stroke","align","bold","italic"])"));
    // The parser gives this type to a non-negative number without point or exponent, so it proves
    // that the duration, a double in memory, was written as an integer.
    EXPECT_EQ(json["tracks"][0]["items"][0]["duration"].type(), Json::value_t::number_unsigned);
    EXPECT_TRUE(json["media"].is_object());
}

TEST(ProjectJson, AbsentFieldsAreNotWritten) {
    // Each record leaves out other fields. The video's `hasAudio = false` must be written while
    // the image, which never sets it, must have no such key: false and absent are different. The
    // ids a, v, i are out of alphabetical order, so sorted output would fail the last check.
    Project project = createProject("p");
    project.media.write() = {{"a", MediaAsset{.id = "a",
                                              .kind = "audio",
                                              .path = "media/a.wav",
                                              .sha256 = "",
                                              .durationUs = 1e6,
                                              .hasAudio = true}},
                             {"v", MediaAsset{.id = "v",
                                              .kind = "video",
                                              .path = "media/v.mkv",
                                              .sha256 = "",
                                              .durationUs = 1e6,
                                              .width = 640,
                                              .height = 360,
                                              .hasAudio = false}},
                             {"i", MediaAsset{.id = "i",
                                              .kind = "image",
                                              .path = "media/i.png",
                                              .sha256 = "",
                                              .width = 10,
                                              .height = 20,
                                              .thumb = "t"}}};
    const Json media = Json::parse(writeProjectJson(project))["media"];
    EXPECT_EQ(keysOf(media["a"]),
              Json::parse(R"(["id","kind","path","sha256","durationUs","hasAudio"])"));
    EXPECT_EQ(
        keysOf(media["v"]),
        Json::parse(R"(["id","kind","path","sha256","durationUs","width","height","hasAudio"])"));
    EXPECT_EQ(keysOf(media["i"]),
              Json::parse(R"(["id","kind","path","sha256","width","height","thumb"])"));
    EXPECT_EQ(keysOf(media), Json::parse(R"(["a","v","i"])")) << "records keep their order";
}

TEST(ProjectJson, AWordWritesItsSourceOnlyWhenItHasOne) {
    const Json words =
        Json::parse(writeProjectJson(richProject()))["tracks"][2]["items"][0]["words"];
    // In `richProject()` the first word was given a source and the second was not.
    EXPECT_EQ(keysOf(words[0]), Json::parse(R"(["text","start","end","source"])"));
    EXPECT_EQ(keysOf(words[0]["source"]), Json::parse(R"(["item","media","start","end"])"));
    EXPECT_EQ(keysOf(words[1]), Json::parse(R"(["text","start","end"])"));
}

TEST(ProjectJson, UnknownKeysAtEveryLevelSurviveAReadAndWrite) {
    Json json = Json::parse(writeProjectJson(richProject()));
    // One key is added at each depth, from the document down to a single word. `keyframes` differs
    // from the others: a new item already writes that key, and here it gets content that must come
    // back unchanged.
    json["futureFlag"] = true;
    json["canvas"]["safeArea"] = {{"top", 0.1}};
    json["canvas"]["background"]["tone"] = "warm";
    json["media"]["v"]["colorSpace"] = "bt709";
    json["tracks"][0]["label"] = "Principal";
    json["tracks"][0]["items"][0]["speed"]["curve"] = Json::array({1, 2});
    json["tracks"][0]["items"][0]["keyframes"] = {{"x", Json::array({0, 1})}};
    json["tracks"][0]["items"][0]["effects"][0]["params"] = {{"amount", 3}};
    json["tracks"][2]["items"][0]["style"]["letterSpacing"] = 0.02;
    json["tracks"][2]["items"][0]["words"][0]["confidence"] = 0.93;

    // The text passes through a `Project` on its way, so a key that the structures did not hold on
    // to would be missing from `back`.
    const Json back = Json::parse(writeProjectJson(readProjectJson(json.dump())));
    EXPECT_EQ(back, json);
}

TEST(ProjectJson, AFileWithAFieldOfTheWrongTypeIsUnreadable) {
    const Json good = Json::parse(writeProjectJson(richProject()));
    // Each entry damages one place in an otherwise readable document, so a failure points at the
    // check for that field. The name is printed when the reader accepts the document.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> breakages = {
        {"tracks not a list",
         [](Json& j) {
             // Doubled braces build the object {"a":1}, not a list holding a pair, so `tracks`
             // gets the wrong type.
             j["tracks"] = {{"a", 1}};
         }},
        {"start as text", [](Json& j) { j["tracks"][0]["items"][0]["start"] = "0"; }},
        {"fractional width", [](Json& j) { j["canvas"]["width"] = 1080.5; }},
        {"unknown item type", [](Json& j) { j["tracks"][0]["items"][0]["type"] = "shape"; }},
        {"item without type", [](Json& j) { j["tracks"][0]["items"][0].erase("type"); }},
        {"bold as text", [](Json& j) { j["tracks"][2]["items"][0]["style"]["bold"] = "yes"; }},
        {"media a list", [](Json& j) { j["media"] = Json::array(); }},
        {"media record a number", [](Json& j) { j["media"]["v"] = 7; }},
        {"strip with a number", [](Json& j) { j["media"]["v"]["strip"][1] = 7; }},
        {"null word", [](Json& j) { j["tracks"][2]["items"][0]["words"][0] = nullptr; }},
        {"document an array", [](Json& j) { j = Json::array({1}); }},
    };
    for (const auto& [name, breakIt] : breakages) {
        // A fresh copy for each case, so that one breakage cannot hide behind an earlier one.
        Json broken = good;
        breakIt(broken);
        EXPECT_THROW(readProjectJson(broken.dump()), ProjectFormatError) << name;
    }
    // These fail before any field is looked at, and must give the same exception type as a wrong
    // field. The last one nests 100000 lists: its brackets match, but a reader that calls itself
    // once a level could run out of stack. The message shows just the first 10 characters of the
    // text.
    for (const std::string& text :
         {std::string("{\"id\":"), std::string("not json"), std::string(""),
          std::string(100000, '[') + std::string(100000, ']')})
        EXPECT_THROW(readProjectJson(text), ProjectFormatError) << text.substr(0, 10);
}

// Infinity from a crafted file or from arithmetic on huge values: never read,
// never written (it would be written as null and the project lost).
TEST(ProjectJson, NumbersThatAreNotFiniteAreNeitherReadNorWritten) {
    // The text itself is edited, because a double ends near 1.8e308 and a `Json` number could not
    // carry 1e400 into the document. The last case puts the number in a list under an unknown key,
    // so the check must reach data that the project has no field for.
    const std::string good = writeProjectJson(richProject());
    for (const auto& [field, replacement] : std::vector<std::pair<std::string, std::string>>{
             {"\"fps\":30", "\"fps\":1e400"},
             {"\"fps\":30", "\"fps\":-1e400"},
             {"\"schemaVersion\":1", "\"schemaVersion\":1,\"desconocido\":[1e999]"}}) {
        std::string crafted = good;
        const auto at = crafted.find(field);
        // Without this, a change in how the writer prints the field would leave nothing to
        // replace.
        ASSERT_NE(at, std::string::npos) << field;
        crafted.replace(at, field.size(), replacement);
        EXPECT_THROW(readProjectJson(crafted), ProjectFormatError) << replacement;
    }

    const double inf = std::numeric_limits<double>::infinity();
    // Positive infinity, negative infinity and NaN, set in an item, in the background and on the
    // canvas. Each must be refused with the name of its own field.
    for (const auto& [name, poison] :
         std::vector<std::pair<std::string, std::function<void(Project&)>>>{
             {"duration",
              [&](Project& p) { durationOf(p.tracks[0].write().items[0].write()) = inf; }},
             {"amount", [&](Project& p) { p.canvas.background.amount = -inf; }},
             {"fps", [&](Project& p) { p.canvas.fps = std::nan(""); }}}) {
        Project broken = richProject();
        poison(broken);
        try {
            writeProjectJson(broken);
            // Reached when the writer did not throw. EXPECT_THROW would not do here, since the
            // message is checked as well.
            ADD_FAILURE() << name << " was written";
        } catch (const ProjectFormatError& error) {
            EXPECT_EQ(std::string(error.what()), "el campo «" + name + "» no es un número finito");
        }
    }
}
