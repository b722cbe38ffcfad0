/*
 * Checks the small rules behind the home screen: age labels, default names, what a card shows and
 * which still stands for a version. The functions under test get the current time as an argument,
 * so no controller, event loop or disk is needed and the results don't depend on the day of the
 * run. Most checks are tables whose rows sit on both sides of a limit.
 */
#include "factories.h"
#include "finders.h"
#include "project_card.h"
#include "project_name.h"
#include "relative_time.h"
#include "versions_controller.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Built in UTC so that isoBefore() writes the trailing Z that the documents' timestamps have.
const QDateTime now(QDate(2026, 12, 20), QTime(15, 7), Qt::UTC);

// A negative argument gives a moment after `now`, which the first row of the next table uses.
QString isoBefore(qint64 msecs) {
    return now.addMSecs(-msecs).toString(Qt::ISODateWithMs);
}

} // namespace

// Rounding goes to the nearest unit and a half goes up: 29 s is still no minute, 30 s is one. 59
// min 30 s rounds to 60 min and so moves on to "1 h", and 23 h 30 min becomes a day, written
// "ayer". 35 h is under a day and a half, 36 h is exactly that and gives two days.
TEST(RelativeTimeLabel, RoundsEachStepHalfUp) {
    constexpr qint64 s = 1000, min = 60 * s, h = 60 * min;
    const struct {
        qint64 ago;
        const char* label;
    } cases[] = {
        {-5 * min, "justo ahora"}, // the future
        {0, "justo ahora"},
        {29 * s, "justo ahora"},
        {30 * s, "hace 1 min"},
        {59 * min + 29 * s, "hace 59 min"},
        {59 * min + 30 * s, "hace 1 h"},
        {89 * min, "hace 1 h"},
        {90 * min, "hace 2 h"},
        {23 * h + 29 * min, "hace 23 h"},
        {23 * h + 30 * min, "ayer"},
        {35 * h, "ayer"},
        {36 * h, "hace 2 días"},
        {40 * 24 * h, "hace 40 días"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeTimeLabel(isoBefore(c.ago), now), QString::fromUtf8(c.label))
            << c.ago << " ms ago";
}

TEST(RelativeTimeLabel, ReadsTheDocumentsTimestampsAndNothingElse) {
    EXPECT_EQ(relativeTimeLabel("2026-12-20T14:07:00.000Z", now), "hace 1 h");
    // Text that isn't a timestamp gives an empty label, not an error or a made-up age.
    EXPECT_EQ(relativeTimeLabel("ayer", now), "");
    EXPECT_EQ(relativeTimeLabel("", now), "");
}

TEST(NewProjectName, MexicanSpanishDayMonthAndTime) {
    // The day has no leading zero but the hour does, and September is shortened to four letters,
    // "sept".
    const struct {
        QDateTime at;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 20), QTime(15, 7)), "Video 20 dic 15:07"},
        {QDateTime(QDate(2026, 9, 5), QTime(9, 3)), "Video 5 sept 09:03"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), "Video 1 ene 00:00"},
        {QDateTime(QDate(2027, 5, 31), QTime(23, 59)), "Video 31 may 23:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newProjectName(c.at), QString::fromUtf8(c.name));
}

namespace {

// Passing nullopt makes a record without a preview, which is different from one with an empty
// string.
Shared<MediaAsset> asset(std::string id, std::optional<std::string> thumb) {
    MediaAsset media;
    media.id = id;
    media.kind = "image";
    media.thumb = std::move(thumb);
    return media;
}

} // namespace

TEST(ProjectCard, PreviewIsTheFirstMediaRecordWithAThumb) {
    Project project = createProject("p");
    EXPECT_EQ(cardThumb(project), std::nullopt);
    project.media.write() = {{"a", asset("a", std::nullopt)}, {"b", asset("b", std::nullopt)}};
    EXPECT_EQ(cardThumb(project), std::nullopt);
    // Now b and c both have a thumb while a has none, so the answer must skip a and stop at b.
    project.media.write()[1].second.write().thumb = "data:image/jpeg;base64,Qg==";
    project.media.write().push_back({"c", asset("c", "data:image/jpeg;base64,Qw==")});
    EXPECT_EQ(cardThumb(project), "data:image/jpeg;base64,Qg==");
}

TEST(ProjectCard, ShowsAspectLengthAndAge) {
    Project wide = createProject("Ancho", "16:9");
    wide.updatedAt = isoBefore(2 * 60 * 60 * 1000).toStdString();
    auto& texts = wide.tracks[1].write().items;
    // Times are in microseconds: 65.4e6 is 65.4 s, shown as 1:05.
    texts.emplace_back(createTextItem("hola", 0, 65.4e6));
    const ProjectCard card = projectCard(wide, now);
    EXPECT_EQ(card.aspect, "16:9");
    EXPECT_EQ(card.duration, "1:05");
    EXPECT_EQ(card.updated, "hace 2 h");
    EXPECT_EQ(card.name, "Ancho");
    EXPECT_EQ(card.thumb, "");

    Project odd = createProject("Raro");
    // 1000 by 700 is none of the offered formats; the card then falls back to "9:16".
    odd.canvas.width = 1000;
    odd.canvas.height = 700;
    EXPECT_EQ(projectCard(odd, now).aspect, "9:16");
    EXPECT_EQ(projectCard(odd, now).duration, "0:00");
}

// Minutes are used only below an hour: 08:05 is 115 minutes before 10:00 and already reads as a
// time of day. "ayer" goes by the calendar, as 18:40 the evening before is less than 24 hours
// away. The year appears only when it differs from the current one.
TEST(VersionTimeLabel, MinutesThenTheDayAndTime) {
    const QDateTime local(QDate(2026, 3, 5), QTime(10, 0));
    const struct {
        QDateTime then;
        const char* label;
    } cases[] = {
        {local.addSecs(-20), "justo ahora"},
        {local.addSecs(-12 * 60), "hace 12 min"},
        {local.addSecs(-59 * 60), "hace 59 min"},
        {QDateTime(QDate(2026, 3, 5), QTime(8, 5)), "hoy 08:05"},
        {QDateTime(QDate(2026, 3, 4), QTime(18, 40)), "ayer 18:40"},
        {QDateTime(QDate(2026, 2, 27), QTime(9, 3)), "27 feb 09:03"},
        {QDateTime(QDate(2025, 9, 5), QTime(21, 0)), "5 sept 2025 21:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionTimeLabel(c.then, local), QString::fromUtf8(c.label)) << c.label;
}

TEST(VersionsController, TheStillIsOfTheMediaTheMainTrackStartsWith) {
    Project project = createProject("p");
    project.media.write() = {{"a", asset("a", "data:image/jpeg;base64,QQ==")},
                             {"b", asset("b", "data:image/jpeg;base64,Qg==")}};
    // With nothing on the main track yet, the still comes from the media list.
    EXPECT_EQ(firstFrameThumb(project), "data:image/jpeg;base64,QQ==");
    // The item at 2 s shows a and is put first in the track's list below, yet b is expected: the
    // start time decides, not the position in the list.
    MediaItem later = createMediaItem(*(*project.media)[0].second);
    later.start = 2 * kSecond;
    const MediaItem first = createMediaItem(*(*project.media)[1].second);
    for (auto& track : project.tracks)
        if (isMainTrack(*track)) track.write().items = {Shared<Item>(later), Shared<Item>(first)};
    EXPECT_EQ(firstFrameThumb(project), "data:image/jpeg;base64,Qg==");
}
