#include "caption_building.h"
#include "factories.h"
#include "subtitle_edits.h"
#include "subtitle_files.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ruvo;
using namespace ruvo::captions;

namespace {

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
    std::ofstream(in, std::ios::binary) << contents;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                            QString::fromStdString(in), "-f", "srt", QString::fromStdString(out)});
    EXPECT_TRUE(ffmpeg.waitForFinished(20000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    std::ifstream read(out, std::ios::binary);
    std::vector<ReadCue> cues;
    std::string line;
    while (std::getline(read, line)) {
        if (line.empty() || line.find("-->") != std::string::npos) continue;
        std::string times;
        std::getline(read, times);
        ReadCue cue{times.substr(0, 12), times.substr(17, 12), {}};
        while (std::getline(read, line) && !line.empty())
            cue.text += (cue.text.empty() ? "" : "\n") + line;
        cues.push_back(cue);
    }
    return cues;
}

Project projectWithSubtitles() {
    Project project = createProject("Mi video: final?");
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

} // namespace

TEST(SubtitleFiles, RoundTripThroughFfmpegsDemuxers) {
    const Project project = projectWithSubtitles();
    const std::vector<ReadCue> expected{
        {"00:00:00,500", "00:00:02,000", "Hola, qué tal? 👋"},
        {"00:00:03,000", "00:00:04,250", "fin & <adiós>"},
        {"00:01:02,000", "01:02:05,500", "largo"},
    };
    EXPECT_EQ(throughFfmpeg(subtitleFile(project, SubtitleFormat::Srt), "srt"), expected);
    const auto fromVtt = throughFfmpeg(subtitleFile(project, SubtitleFormat::WebVtt), "vtt");
    ASSERT_EQ(fromVtt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fromVtt[i].start, expected[i].start);
        EXPECT_EQ(fromVtt[i].end, expected[i].end);
    }
    EXPECT_EQ(fromVtt[0].text, "Hola, qué tal? 👋");
}

TEST(SubtitleFiles, SrtUsesCrlfAndWebVttTagsEachWord) {
    const Project project = projectWithSubtitles();
    const std::string srt = subtitleFile(project, SubtitleFormat::Srt);
    EXPECT_TRUE(srt.starts_with("1\r\n00:00:00,500 --> 00:00:02,000\r\nHola, qué tal")) << srt;
    EXPECT_EQ(srt.find("\n\n"), std::string::npos);
    const std::string vtt = subtitleFile(project, SubtitleFormat::WebVtt);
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
    EXPECT_EQ(subtitleFile(createProject("vacío"), SubtitleFormat::WebVtt), "WEBVTT\n\n");
}

TEST(SubtitleFiles, NamesComeFromTheProject) {
    EXPECT_EQ(subtitleFileName(createProject("Mi video: final?"), SubtitleFormat::Srt),
              "Mi video_ final_.srt");
    EXPECT_EQ(subtitleFileName(createProject("Viaje"), SubtitleFormat::WebVtt), "Viaje.vtt");
    EXPECT_EQ(subtitleFileName(createProject("  "), SubtitleFormat::Srt), "subtitulos.srt");
}
