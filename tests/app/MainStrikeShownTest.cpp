// What the window shows and saves of the strike shown, or of none, as the bar on the bench
// and the strike's own capture decide it.
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ReadingPanel.h"
#include "dsp/Signals.h"
#include "project/Bar.h"
#include "support/Audio.h"
#include "support/MainDriver.h"
#include "support/MainFixture.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace zelomar::test;

class MainStrikeShown : public MainFixture
{
protected:
    void TearDown() override
    {
        MainFixture::TearDown();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // A new project in a folder of the test's own.
    std::string Folder()
    {
        char folder[] = "/tmp/zelomar-strike-shown.XXXXXX";
        m_folder = mkdtemp(folder) ? folder : "";
        return m_folder;
    }

    std::vector<std::string> Columns() const
    {
        std::vector<std::string> titles;
        for (unsigned c = 0; c < m_main->m_peakList->GetColumnCount(); ++c)
            titles.push_back(m_main->m_peakList->GetColumn(c)->GetTitle().utf8_string());
        return titles;
    }

    std::string m_folder;
};

TEST_F(MainStrikeShown, TheDecayColumnWithNoStrikeKeepsTheBenchsTarget)
{
    Open();
    ASSERT_TRUE(m_main->NewProject(Folder() + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    cBar bar;
    bar.name = "C5";
    bar.note = "C5";
    bar.ratios = {1.0, 4.0, 10.0};
    ASSERT_TRUE(m_main->StoreBar(bar));
    ASSERT_FALSE(m_main->m_shown.valid);
    ASSERT_TRUE(m_main->m_settings.reading.targetRatios.empty());
    // The table and the glance of the bar's target, as "Stimmziel" shows it.
    const std::vector<std::string> targetColumns = Columns();
    ASSERT_EQ(targetColumns.size(), 6u);
    ASSERT_EQ(m_main->m_targetTexts.size(), 2u);

    Toggle(MenuShowDecay);
    std::vector<std::string> withDecay = targetColumns;
    withDecay.push_back("Abklingzeit");
    EXPECT_EQ(Columns(), withDecay);
    EXPECT_EQ(m_main->m_targetTexts.size(), 2u);

    Toggle(MenuShowDecay);
    EXPECT_EQ(Columns(), targetColumns);
    EXPECT_EQ(m_main->m_targetTexts.size(), 2u);
}

// The mark of a WAV the window saved, in its comment.
std::string Mark(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    const char* comment = file ? sf_get_string(file, SF_STR_COMMENT) : nullptr;
    const std::string mark = comment ? comment : "";
    if (file)
        sf_close(file);
    return mark;
}

TEST_F(MainStrikeShown, ASavedRecordingIsMarkedWithTheLevelItsStrikeWasCaughtAt)
{
    Open();
    const std::string folder = Folder();
    struct Case
    {
        const char* origin;
        int caughtAt;
        std::function<bool()> show;
        const char* mark;
    };
    const std::string recording = folder + "/recording.wav";
    ASSERT_TRUE(WriteSoundFile(recording, BarRecording(48000, 0.3, 2.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const Case cases[] = {
        {"live", 50, [&] { return Strike(signals::Strike({{525.6, 0.6, 1.5}, {2102.4, 0.3, 3.0}}, 65536, 70.0, 1)); },
         "Zelomar-Anschlag, Ausl\u00f6sepegel 0.500000"},
        {"recording", 30, [&] { return m_main->OpenRecording(recording); },
         "Zelomar-Anschlag, Ausl\u00f6sepegel 0.300000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        MoveSlider(*m_main, c.caughtAt);
        ASSERT_TRUE(c.show());
        // The level moved after the strike was caught.
        MoveSlider(*m_main, 80);
        const std::string saved = folder + "/" + c.origin + "-saved.wav";
        ASSERT_TRUE(m_main->SaveRecording(saved));
        EXPECT_EQ(Mark(saved), c.mark);
    }
}

} // namespace
