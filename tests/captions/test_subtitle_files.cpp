/*
 * Writes projects out as SRT and WebVTT and checks that other readers accept the files. Two
 * readers judge them: a strict one that lists each rule a cue breaks, and the ffmpeg program,
 * which converts the file to plain SRT that is parsed here. The strict reader is itself tested
 * first on files with known faults, since an empty fault list proves something only if it can find
 * them. Small builders make the projects, with times in microseconds, while the cues are compared
 * in milliseconds.
 */
#include "caption_building.h"
#include "factories.h"
#include "strict_subtitles.h"
#include "subtitle_edits.h"
#include "subtitle_files.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ruvo;
using namespace ruvo::captions;
using namespace ruvo::captions::testing;

namespace {

// Times stay as the 12 characters ffmpeg wrote, such as 00:00:02,000. The defaulted comparison
// lets whole vectors of cues be compared at once.
struct ReadCue {
    std::string start, end, text;
    bool operator==(const ReadCue&) const = default;
};

// The file as FFmpeg's subtitle demuxer and decoder read it, written back
// out as plain SRT.
std::vector<ReadCue> throughFfmpeg(const std::string& contents, const std::string& extension) {
    QTemporaryDir folder;
    const std::string in = folder.path().toStdString() + "/in." + extension;
    const std::string out = folder.path().toStdString() + "/out.srt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ffmpeg starts. Binary mode keeps the line endings as they were generated.
    std::ofstream(in, std::ios::binary) << contents;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                            QString::fromStdString(in), "-f", "srt", QString::fromStdString(out)});
    // Also false if the program could not be started, so a missing ffmpeg fails here and not just
    // as an empty list of cues.
    EXPECT_TRUE(ffmpeg.waitForFinished(20000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    std::ifstream read(out, std::ios::binary);
    std::vector<ReadCue> cues;
    std::string line;
    // Each round reads one cue: its number, its time line, then text up to a blank line or the end
    // of the file.
    while (std::getline(read, line)) {
        if (line.empty() || line.find("-->") != std::string::npos) continue;
        std::string times;
        std::getline(read, times);
        // The start takes characters 0 to 11 and the arrow with its spaces 12 to 16, so the end
        // begins at 17. A time line shorter than that throws.
        ReadCue cue{times.substr(0, 12), times.substr(17, 12), {}};
        while (std::getline(read, line) && !line.empty())
            cue.text += (cue.text.empty() ? "" : "\n") + line;
        cues.push_back(cue);
    }
    return cues;
}

Project projectWithSubtitles() {
    Project project = createProject("Mi video: final?");
    // The groups are out of time order on purpose, since the files must list them by start. They
    // also cover characters WebVTT has to escape, an emoji, and an end past one hour: 3725.5 s is
    // 01:02:05,500.
    std::vector<CaptionGroup> groups{
        {3.0, 4.25, "fin & <adiós>", {{"fin", 3.0, 3.2}, {"&", 3.3, 3.4}, {"<adiós>", 3.5, 4.25}}},
        {0.5,
         2.0,
         "Hola, qué tal? 👋",
         {{"Hola,", 0.5, 0.8}, {"qué", 0.9, 1.2}, {"tal?", 1.3, 1.6}, {"👋", 1.7, 2.0}}},
        {62.0, 3725.5, "largo", {{"largo", 62.0, 3725.5}}},
    };
    installSubtitles(project, buildSubtitleItems(groups, "karaoke", 0.5));
    return project;
}

// Word starts count from the start of the subtitle, not of the project. There must be no more of
// them than words in the text separated by single spaces, because each one picks its word by
// index.
TextItem subtitle(const std::string& text, Micros start, Micros duration,
                  std::vector<Micros> wordStarts = {}) {
    TextItem item = createTextItem(text, start, duration);
    item.isSubtitle = true;
    // Without word starts the item has no word list at all, so its WebVTT cue carries no tags.
    if (wordStarts.empty()) return item;
    const QStringList pieces = QString::fromStdString(text).split(' ');
    item.words.emplace();
    for (std::size_t i = 0; i < wordStarts.size(); ++i)
        item.words->push_back(
            {pieces[static_cast<qsizetype>(i)].toStdString(), wordStarts[i], duration, {}});
    return item;
}

// The frame rate matters for subtitles of almost no length, which are stretched to one frame.
Project projectWith(std::vector<TextItem> items, double fps = 30) {
    Project project = createProject("p");
    project.canvas.fps = fps;
    installSubtitles(project, items);
    return project;
}

struct Expected {
    long long start, end; // milliseconds
    std::string text;     // lines joined by line feeds
};

// Joins the lines of a cue into one string, so a cue of two lines compares with a literal such as
// "arriba\nabajo".
std::vector<Expected> cuesRead(const StrictReading& reading) {
    std::vector<Expected> cues;
    for (const StrictCue& cue : reading.cues) {
        std::string text;
        for (const std::string& line : cue.lines)
            text += (text.empty() ? "" : "\n") + line;
        cues.push_back({cue.start, cue.end, text});
    }
    return cues;
}

// "01:02:03,456" in milliseconds.
long long millisOf(const std::string& time) {
    int h = 0, m = 0, sec = 0, ms = 0;
    std::sscanf(time.c_str(), "%d:%d:%d,%d", &h, &m, &sec, &ms);
    return ((h * 60LL + m) * 60 + sec) * 1000 + ms;
}

void expectCues(const std::vector<Expected>& read, const std::vector<Expected>& expected,
                const std::string& what) {
    // Guards the indexing below. A mismatch leaves this function only, so the calling test goes on
    // with its other checks.
    ASSERT_EQ(read.size(), expected.size()) << what;
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].start, expected[i].start) << what << " cue " << i;
        EXPECT_EQ(read[i].end, expected[i].end) << what << " cue " << i;
        EXPECT_EQ(read[i].text, expected[i].text) << what << " cue " << i;
    }
}

} // namespace

// The reader the files are checked with refuses each fault it is there to
// find.
TEST(StrictSubtitleReaders, RefuseInvalidCues) {
    struct Case {
        const char* name;
        bool webVtt;
        std::string file;
        std::string fault;
    };
    // The formats differ on overlap: SRT cues may not overlap, while WebVTT cues only have to
    // start in order. A WebVTT word tag must lie strictly inside its cue and after the tag before
    // it, hence the cases at the start, at the end and with equal tags.
    const Case cases[] = {
        {"zero-length SRT cue", false, "1\r\n00:00:05,000 --> 00:00:05,000\r\nya\r\n\r\n",
         "does not end after it starts"},
        {"overlapping SRT cues", false,
         "1\r\n00:00:01,000 --> 00:00:01,200\r\na\r\n\r\n2\r\n00:00:01,100 --> "
         "00:00:02,000\r\nb\r\n\r\n",
         "starts before the one before ends"},
        {"SRT with bare line feeds", false, "1\n00:00:01,000 --> 00:00:02,000\na\n\n", "CRLF"},
        {"SRT numbered from 0", false, "0\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n",
         "cue number 1"},
        {"zero-length WebVTT cue", true, "WEBVTT\n\n00:00:05.000 --> 00:00:05.000\nya\n\n",
         "does not end after it starts"},
        {"WebVTT tag at the cue's start", true,
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na <00:00:01.000>b\n\n", "timestamp"},
        {"WebVTT tag equal to the one before", true,
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na <00:00:01.500>b <00:00:01.500>c\n\n",
         "timestamp"},
        {"WebVTT tag at the cue's end", true,
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na <00:00:02.000>b\n\n", "timestamp"},
        {"WebVTT cues out of order", true,
         "WEBVTT\n\n00:00:03.000 --> 00:00:04.000\na\n\n00:00:01.000 --> 00:00:02.000\nb\n\n",
         "starts before the one before it"},
        {"WebVTT raw ampersand", true, "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na & b\n\n",
         "character reference"},
        {"WebVTT without header", true, "00:00:01.000 --> 00:00:02.000\na\n\n", "header"},
    };
    for (const Case& c : cases) {
        const StrictReading reading =
            c.webVtt ? readWebVttStrictly(c.file) : readSrtStrictly(c.file);
        // Must stop the test when nothing was found, since the next line takes the first fault of
        // the list. Only that first fault is compared, so each file is built around a single one.
        ASSERT_FALSE(reading.faults.empty()) << c.name;
        EXPECT_NE(reading.faults.front().find(c.fault), std::string::npos)
            << c.name << ": " << reading.faults.front();
    }
}

// Each fixture holds subtitles that once gave cues strict readers refuse;
// both files must now read without a fault, here and in FFmpeg's demuxers.
TEST(SubtitleFiles, StrictReadersAndFfmpegAcceptEveryCue) {
    struct Case {
        const char* name;
        Project project;
        std::vector<Expected> srt;
        std::vector<Expected> vtt;
    };
    // The first group lasts 0.1 s and the second starts as it ends. Building the items stretches
    // the first to 0.2 s, which is what makes them overlap.
    const std::vector<CaptionGroup> cutShort{
        {1.0, 1.1, "a b", {{"a", 1.0, 1.05}, {"b", 1.05, 1.1}}},
        {1.1, 2.0, "c", {{"c", 1.1, 2.0}}}};
    // In the first case the cue starts at 1000 ms. Words at 0 get no tag, 400000 gives 1.400,
    // 400300 is the same millisecond, 200000 goes back, 700000 gives 1.700 and the last equals the
    // end. One frame is 33 ms at 30 fps and 17 ms at 60. In the last case the shared SRT cue would
    // run to 4000, the later of its two ends, but stops at 3800 where the next begins, while
    // WebVTT keeps all three cues whole.
    const Case cases[] = {
        {"word tags that would not advance: at the cue's start, at the tag before (also within "
         "the same millisecond), going back, at the cue's end",
         projectWith({subtitle("uno dos tres cuatro cinco seis siete", kSecond, kSecond,
                               {0, 0, 400000, 400300, 200000, 700000, kSecond})}),
         {{1000, 2000, "uno dos tres cuatro cinco seis siete"}},
         {{1000, 2000, "uno dos <00:00:01.400>tres cuatro cinco <00:00:01.700>seis siete"}}},
        {"subtitles of no length last one frame",
         projectWith({subtitle("ya", 5 * kSecond, 0), subtitle("casi", 6 * kSecond, 300)}),
         {{5000, 5033, "ya"}, {6000, 6033, "casi"}},
         {{5000, 5033, "ya"}, {6000, 6033, "casi"}}},
        {"one frame at 60 fps",
         projectWith({subtitle("ya", 5 * kSecond, 0)}, 60),
         {{5000, 5017, "ya"}},
         {{5000, 5017, "ya"}}},
        {"a subtitle cut short overlaps the next one: SRT ends it there",
         projectWith(buildSubtitleItems(cutShort, "karaoke", 0.5)),
         {{1000, 1100, "a b"}, {1100, 2000, "c"}},
         {{1000, 1200, "a <00:00:01.050>b"}, {1100, 2000, "c"}}},
        {"subtitles starting together share one SRT cue",
         projectWith({subtitle("arriba", 3 * kSecond, kSecond),
                      subtitle("abajo", 3 * kSecond, kSecond / 2),
                      subtitle("luego", 3.8 * kSecond, kSecond)}),
         {{3000, 3800, "arriba\nabajo"}, {3800, 4800, "luego"}},
         {{3000, 4000, "arriba"}, {3000, 3500, "abajo"}, {3800, 4800, "luego"}}},
    };
    for (const Case& c : cases) {
        const std::string srt = subtitleFile(c.project, SubtitleFormat::Srt);
        const StrictReading srtReading = readSrtStrictly(srt);
        // Comparing with an empty list, rather than asking whether it is empty, prints the faults
        // when the check fails.
        EXPECT_EQ(srtReading.faults, std::vector<std::string>{}) << c.name << "\n" << srt;
        expectCues(cuesRead(srtReading), c.srt, std::string("SRT: ") + c.name);
        const std::string vtt = subtitleFile(c.project, SubtitleFormat::WebVtt);
        const StrictReading vttReading = readWebVttStrictly(vtt);
        EXPECT_EQ(vttReading.faults, std::vector<std::string>{}) << c.name << "\n" << vtt;
        expectCues(cuesRead(vttReading), c.vtt, std::string("WebVTT: ") + c.name);

        // Sends both files through ffmpeg and compares times only. The text was already compared
        // above, and word tags need not survive the conversion to SRT.
        for (const auto& [file, extension, expected] :
             {std::tuple{srt, "srt", c.srt}, std::tuple{vtt, "vtt", c.vtt}}) {
            const std::vector<ReadCue> read = throughFfmpeg(file, extension);
            // Stops the whole test on a mismatch, since the loop below indexes both lists by the
            // same position.
            ASSERT_EQ(read.size(), expected.size()) << extension << ": " << c.name;
            for (std::size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(millisOf(read[i].start), expected[i].start)
                    << extension << ": " << c.name;
                EXPECT_EQ(millisOf(read[i].end), expected[i].end) << extension << ": " << c.name;
            }
        }
    }
}

TEST(SubtitleFiles, RoundTripThroughFfmpegsDemuxers) {
    const Project project = projectWithSubtitles();
    // In order of start, unlike the groups the project was built from.
    const std::vector<ReadCue> expected{
        {"00:00:00,500", "00:00:02,000", "Hola, qué tal? 👋"},
        {"00:00:03,000", "00:00:04,250", "fin & <adiós>"},
        {"00:01:02,000", "01:02:05,500", "largo"},
    };
    // Compares text as well as times, so the ampersand and angle brackets must come through SRT
    // unchanged.
    EXPECT_EQ(throughFfmpeg(subtitleFile(project, SubtitleFormat::Srt), "srt"), expected);
    const auto fromVtt = throughFfmpeg(subtitleFile(project, SubtitleFormat::WebVtt), "vtt");
    ASSERT_EQ(fromVtt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fromVtt[i].start, expected[i].start);
        EXPECT_EQ(fromVtt[i].end, expected[i].end);
    }
    // The word tags of this cue must be gone from the text after the conversion. How special
    // characters are escaped in WebVTT is checked on the file itself in the next test.
    EXPECT_EQ(fromVtt[0].text, "Hola, qué tal? 👋");
}

TEST(SubtitleFiles, SrtUsesCrlfAndWebVttTagsEachWord) {
    const Project project = projectWithSubtitles();
    const std::string srt = subtitleFile(project, SubtitleFormat::Srt);
    EXPECT_TRUE(srt.starts_with("1\r\n00:00:00,500 --> 00:00:02,000\r\nHola, qué tal")) << srt;
    // With CRLF a blank line reads \r\n\r\n, so two line feeds in a row could only come from a
    // bare one.
    EXPECT_EQ(srt.find("\n\n"), std::string::npos);
    const std::string vtt = subtitleFile(project, SubtitleFormat::WebVtt);
    // The first word has no tag because it starts with the cue. Each later tag is in project time:
    // the second word starts at 0.9 s, not 0.4 s into the cue.
    EXPECT_NE(vtt.find("00:00:00.500 --> 00:00:02.000\nHola, <00:00:00.900>qué <00:00:01.300>tal? "
                       "<00:00:01.700>👋\n"),
              std::string::npos)
        << vtt;
    EXPECT_NE(vtt.find("fin <00:00:03.300>&amp; <00:00:03.500>&lt;adiós&gt;"), std::string::npos)
        << vtt;

    // Edited text whose words no longer match carries no tags.
    Project edited = project;
    for (auto& track : edited.tracks)
        if (track->subtitles)
            std::get<TextItem>(track.write().items[1].write()).text = "Hola a todos";
    EXPECT_NE(subtitleFile(edited, SubtitleFormat::WebVtt).find("\nHola a todos\n"),
              std::string::npos);
    // A project without subtitles still gives a valid WebVTT file, made of the header alone.
    EXPECT_EQ(subtitleFile(createProject("vacío"), SubtitleFormat::WebVtt), "WEBVTT\n\n");
}

TEST(SubtitleFiles, NamesComeFromTheProject) {
    // The colon and the question mark each become an underscore, while spaces inside the name
    // stay.
    EXPECT_EQ(subtitleFileName(createProject("Mi video: final?"), SubtitleFormat::Srt),
              "Mi video_ final_.srt");
    EXPECT_EQ(subtitleFileName(createProject("Viaje"), SubtitleFormat::WebVtt), "Viaje.vtt");
    // A name of nothing but spaces counts as no name and gets the default one.
    EXPECT_EQ(subtitleFileName(createProject("  "), SubtitleFormat::Srt), "subtitulos.srt");
}
