// What the window shows and saves of the strike shown, or of none, as the bar on the bench
// and the strike's own capture decide it.
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ReadingPanel.h"
#include "project/Bar.h"
#include "support/MainDriver.h"
#include "support/MainFixture.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

} // namespace
