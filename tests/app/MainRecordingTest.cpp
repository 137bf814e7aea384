// Recordings opened in the window: shown as the command line prints them, or refused.
#include "app/BenchPanel.h"
#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "app/ReadingPanel.h"
#include "audio/AudioRecorder.h"
#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Reader.h"
#include "dsp/Signals.h"
#include "plot/BarView.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"
#include "support/Audio.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace zelomar::test;

// The peak table's rows as the command line prints them: cells joined by tabs.
std::vector<std::string> TableLines(wxDataViewListCtrl* list)
{
    std::vector<std::string> lines;
    // Each row becomes one string with tabs only between its cells, so cells "a" and "b" give
    // "a\tb" with no tab at the end.
    for (const std::vector<wxString>& row : AllRows(list)) {
        wxString line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += (c ? "\t" : "") + row[c];
        lines.push_back(line.utf8_string());
    }
    return lines;
}

// Runs the command line inside the test process and splits its standard output at the line breaks.
// A non-zero result is recorded with the error text, but the lines are still returned, so the
// caller's own comparison runs too.
std::vector<std::string> CommandLineLines(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    EXPECT_EQ(cCommandLine::Run(args, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(MainWindow, ARecordingShowsWhatTheCommandLinePrints)
{
    // The fine setting, the target ratios and the slider have to match --fine, --target 1:4:10 and
    // --level 0.3 in the call below, or the two sides would analyse differently. Slider position
    // 30 stands for level 0.3.
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    MoveSlider(30);
    struct Case
    {
        const char* name;
        int format;
        int channels;
        int rate;
    };
    // Container, sample type, channel count and rate all vary, while the note and the number of
    // rows expected stay the same.
    const Case cases[] = {{"wav16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000},
                          {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100},
                          {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 96000}};
    for (const Case& c : cases) {
        const std::string path = zelomar::test::TempPath(c.name);
        ASSERT_TRUE(zelomar::test::WriteSoundFile(path, zelomar::test::BarRecording(c.rate, 0.3, 2.0),
                                                  c.channels, c.rate, c.format));
        ASSERT_TRUE(m_main->OpenRecording(path)) << c.name;
        EXPECT_EQ(m_main->m_shown.settings.sampleRate, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(m_main->m_noteText->GetLabel(), "C5");
        const std::vector<std::string> shown = TableLines(m_main->m_peakList);
        // Stops here on a wrong count, so that two empty results can't pass as equal below.
        ASSERT_EQ(shown.size(), 3u) << c.name;
        // The whole output is compared, so the command line may print nothing besides these rows,
        // in the same order.
        EXPECT_EQ(shown, CommandLineLines({"--analyze", path, "--fine", "--target", "1:4:10", "--level", "0.3"}))
            << c.name;
        EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSaveRecording));

        // Saved and opened again: the same capture, so the same rows.
        const std::string saved = zelomar::test::TempPath("saved.wav");
        ASSERT_TRUE(m_main->SaveRecording(saved));
        // libsndfile wants the format field zero when it opens a file for reading, and fills in
        // the rest from the header.
        SF_INFO info{};
        SNDFILE* file = sf_open(saved.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        // Holds for the float and the FLAC source too: saving doesn't keep the format of the
        // opened file.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << "its samples are 16-bit values";
        EXPECT_EQ(info.samplerate, c.rate);
        // The length is counted in samples, not time: 65536 frames last about 1.49 s at 44100 Hz
        // but 0.68 s at 96000 Hz.
        EXPECT_EQ(info.frames, 65536);
        const std::vector<double> before = m_main->m_capture;
        // Whatever the level now: its strike peaks at 0.87.
        for (const int level : {30, 50, 90}) {
            // At 90 the level lies above the strike's peak of 0.87, yet the saved file must still
            // open.
            MoveSlider(level);
            ASSERT_TRUE(m_main->OpenRecording(saved)) << level;
            // Compared exactly, without a tolerance: writing and reading back must not change a
            // single sample.
            EXPECT_EQ(m_main->m_capture, before) << level;
            EXPECT_EQ(TableLines(m_main->m_peakList), shown) << level;
        }
        // The next case is compared with --level 0.3 again.
        MoveSlider(30);
        std::filesystem::remove(path);
        std::filesystem::remove(saved);
    }
}

TEST_F(MainWindow, ARecordingThatCannotBeShownLeavesTheWindowAsItWas)
{
    wxString message;
    // The answer is set up before the call that raises the message; the text shown ends up in
    // message.
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->SaveRecording(zelomar::test::TempPath("nothing.wav")));
    EXPECT_TRUE(message.Contains("kein Anschlag")) << message;

    // Gives the window rows and a capture, which the refused files below must leave alone.
    ASSERT_TRUE(Strike(BarCapture()));
    const auto rows = AllRows(m_main->m_peakList);
    const std::vector<double> capture = m_main->m_capture;
    const std::string quiet = zelomar::test::TempPath("quiet.wav");
    // Two seconds at a constant 0.01, too weak to reach the trigger level.
    ASSERT_TRUE(zelomar::test::WriteSoundFile(quiet, std::vector<double>(96000, 0.01), 1, 48000,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string cut = zelomar::test::TempPath("cut.wav");
    ASSERT_TRUE(zelomar::test::WriteSoundFile(cut, zelomar::test::BarRecording(48000, 0.3, 1.0), 1, 48000,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string text = zelomar::test::TempPath("text.wav");
    std::ofstream(text) << "Kein Ton.";
    for (const auto& [path, reason] : {std::pair{quiet, "Auslösepegel"}, std::pair{cut, "endet vor"},
                                       std::pair{text, "Keine lesbare Tondatei"}}) {
        // At 48000 Hz, 131072 points take about 2.73 s. The size stays set for the text file as
        // well, and changing it must not alter the rows or the capture either.
        if (path == cut)
            Command(MenuFftSizeFirst + 6);  // 131072 points: more than the file holds after the strike
        zelomar::test::AnswerNextMessage(wxID_OK, &message);
        EXPECT_FALSE(m_main->OpenRecording(path));
        // The path differs in each round, so text left over from an earlier message would not
        // pass.
        EXPECT_TRUE(message.Contains(wxString::FromUTF8(path))) << message;
        EXPECT_TRUE(message.Contains(wxString::FromUTF8(reason))) << message;
        EXPECT_EQ(AllRows(m_main->m_peakList), rows);
        EXPECT_EQ(m_main->m_capture, capture);
        EXPECT_EQ(m_main->m_shown.settings.sampleRate, 48000u);
        std::filesystem::remove(path);
    }
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    // A capture exists by now, so the missing folder is what stops the saving, not the missing
    // strike as at the start.
    EXPECT_FALSE(m_main->SaveRecording(zelomar::test::TempPath("no-folder") + "/x.wav"));
    EXPECT_TRUE(message.Contains("den Ordner gibt es nicht")) << message;
}

} // namespace
