#pragma once

// A main window for one test, opened when the test has prepared what it starts from (a
// settings file, say), as on a first run otherwise; destroyed at the end unless the test
// closed it.

#include "app/Main.h"
#include "support/MainDriver.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <vector>

namespace zelomar::test {

class MainFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (wxFileExists(cMain::SettingsPath()))
            wxRemoveFile(cMain::SettingsPath());
    }

    void TearDown() override
    {
        if (m_main) {
            EXPECT_TRUE(DestroyAndWait(m_main));
        }
    }

    void Open()
    {
        m_main = new cMain();
        m_main->Show();
        ASSERT_TRUE(PumpUntilDrawn(*m_main));
    }

    void Command(int id) { SendMenu(*m_main, id); }

    // What the toolkit does when the user picks a radio or check item.
    void Pick(int id)
    {
        m_main->m_menuBar->Check(id, true);
        Command(id);
    }
    void Toggle(int id)
    {
        m_main->m_menuBar->Check(id, !m_main->m_menuBar->IsChecked(id));
        Command(id);
    }

    bool Strike(const std::vector<double>& capture) { return HandOver(*m_main, capture); }

    cMain* m_main = nullptr;
};

} // namespace zelomar::test
