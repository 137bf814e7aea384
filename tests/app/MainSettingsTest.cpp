// The window's settings as they reach the file: the input device remembered, the window's
// place, a rate the device refuses.
#include "app/LiveInput.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/SettingsStore.h"
#include "audio/AudioRecorder.h"
#include "audio/DlgInputDevice.h"
#include "support/MainDriver.h"
#include "support/MainFixture.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace zelomar::test;

cSettings Saved()
{
    std::vector<wxString> reset;
    return cSettingsStore::Load(cMain::SettingsPath(), reset);
}

class MainSettings : public MainFixture
{
protected:
    // Opens the input-device dialog and confirms it as it opened, the device in use chosen.
    void ConfirmDevice(int32_t rate = 0)
    {
        AnswerNextModal([rate](wxDialog& shown) {
            auto& dialog = static_cast<cDlgInputDevice&>(shown);
            if (rate > 0)
                dialog.m_sampleRate = rate;
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.m_okButton);
            dialog.m_okButton->ProcessWindowEvent(click);
        });
        Command(MenuInputDevice);
    }
};

TEST_F(MainSettings, AMissingDeviceStaysRememberedUntilTheUserPicksOne)
{
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    ASSERT_FALSE(devices.empty()) << "needs the test's sound server";
    const std::string missing = "Mikrofon Gr\xc3\xb6\xc3\x9f" "e (USB)";
    cSettings settings;
    settings.device = missing;
    ASSERT_TRUE(cSettingsStore::Save(cMain::SettingsPath(), settings));

    Open();
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Einstellung zur\u00fcckgesetzt: Eingabeger\u00e4t");
    const std::string standIn = m_main->m_recorder->getDevice();
    EXPECT_NE(standIn, missing);

    // Whatever else is saved meanwhile, and a restart of the recorder on the device it has.
    MoveSlider(*m_main, 37);
    EXPECT_EQ(Saved().device, missing);
    Pick(MenuFftSizeFirst + 4);
    m_main->SetReferencePitch(440.0);
    EXPECT_EQ(Saved().level, 37);
    EXPECT_EQ(Saved().reading.fftSize, 32768u);
    EXPECT_EQ(Saved().device, missing);
    EXPECT_EQ(m_main->m_recorder->getDevice(), standIn);

    // Picked in the dialog, the device in use is the one remembered from now on.
    ConfirmDevice();
    EXPECT_EQ(Saved().device, standIn);
    EXPECT_EQ(m_main->m_recorder->getDevice(), standIn);
}

} // namespace
