#include "app/DlgInputDevice.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

namespace {

using zelomar::test::AnswerNextModal;

// What the toolkit sends when the user picks a rate.
void ChooseRate(cDlgInputDevice& dialog, const wxString& rate)
{
    ASSERT_TRUE(dialog.m_sampleRateBox->SetStringSelection(rate));
    wxCommandEvent event(wxEVT_COMBOBOX, dialog.m_sampleRateBox->GetId());
    event.SetEventObject(dialog.m_sampleRateBox);
    event.SetInt(dialog.m_sampleRateBox->GetSelection());
    dialog.m_sampleRateBox->ProcessWindowEvent(event);
}

// Shows the dialog modally and presses "Ok" from inside its modal loop, optionally with
// nothing selected in the device list (the toolkit may select the first entry on showing).
int ShowAndPressOk(cDlgInputDevice& dialog, bool withoutSelection = false)
{
    AnswerNextModal([withoutSelection](wxDialog& shown) {
        auto& d = static_cast<cDlgInputDevice&>(shown);
        if (withoutSelection)
            d.m_deviceList->SetSelection(wxNOT_FOUND);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(d.m_okButton);
        d.m_okButton->ProcessWindowEvent(click);
    });
    return dialog.ShowModal();
}

TEST(DlgInputDevice, OpensWithTheDevicesAndTheRates)
{
    cDlgInputDevice dialog({"Eingebautes Mikrofon", "Monitor of Null Output", "USB"},
                           "Monitor of Null Output");
    EXPECT_EQ(dialog.GetTitle(), L"Eingabegerät");
    EXPECT_EQ(dialog.GetSize(), wxSize(400, 200));
    EXPECT_EQ(dialog.m_okButton->GetId(), wxID_OK);
    EXPECT_EQ(dialog.m_okButton->GetLabel(), "Ok");
    ASSERT_EQ(dialog.m_deviceList->GetCount(), 3u);
    EXPECT_EQ(dialog.m_deviceList->GetSelection(), 1);
    EXPECT_EQ(dialog.m_devices.size(), 3u);
    EXPECT_TRUE(dialog.m_sampleRateBox->HasFlag(wxCB_READONLY));
    ASSERT_EQ(dialog.m_sampleRateBox->GetCount(), 12u);
    EXPECT_EQ(dialog.m_sampleRateBox->GetString(0), "8000");
    EXPECT_EQ(dialog.m_sampleRateBox->GetString(11), "384000");
    EXPECT_EQ(dialog.m_sampleRateBox->GetSelection(), 6);
    EXPECT_EQ(dialog.m_maxFrequencyLabel->GetLabel(), "24000");
    EXPECT_EQ(dialog.m_sampleRate, 48000);
    EXPECT_TRUE(dialog.m_selectedDevice.empty());
}

TEST(DlgInputDevice, MaximumFrequencyFollowsTheRate)
{
    cDlgInputDevice dialog({"A"}, "A");
    const std::pair<const char*, const char*> cases[] = {
        {"11025", "5512"}, {"384000", "192000"}, {"8000", "4000"}, {"44100", "22050"}};
    for (const auto& [rate, maximum] : cases) {
        ChooseRate(dialog, rate);
        EXPECT_EQ(dialog.m_maxFrequencyLabel->GetLabel(), maximum) << rate;
        EXPECT_EQ(dialog.m_sampleRate, std::atoi(rate));
    }
}

TEST(DlgInputDevice, OkHandsBackTheLastRateAndTheDeviceByteForByte)
{
    // A name outside ASCII, as the library reports it: UTF-8 bytes.
    const std::string name = "Mikrofon \xc3\x9f\xc3\xa4 (USB)";
    cDlgInputDevice dialog({"Monitor of Null Output", name}, "Monitor of Null Output");
    dialog.m_deviceList->SetSelection(1);
    ChooseRate(dialog, "96000");
    ChooseRate(dialog, "22050");
    EXPECT_EQ(ShowAndPressOk(dialog), wxID_OK);
    EXPECT_EQ(dialog.m_selectedDevice, name);
    EXPECT_EQ(dialog.m_sampleRate, 22050);
}

TEST(DlgInputDevice, OkWithoutASelectionKeepsTheCurrentDevice)
{
    struct Case { std::vector<std::string> devices; std::string current; };
    const Case cases[] = {
        {{}, ""},                              // no capture device at all
        {{}, "Alt"},
        {{"A", "B"}, "Nicht mehr da"},         // the current one is not listed
    };
    for (const Case& c : cases) {
        cDlgInputDevice dialog(c.devices, c.current);
        EXPECT_EQ(dialog.m_deviceList->GetSelection(), wxNOT_FOUND);
        ChooseRate(dialog, "16000");
        EXPECT_EQ(ShowAndPressOk(dialog, true), wxID_OK);
        EXPECT_EQ(dialog.m_selectedDevice, c.current);
        EXPECT_EQ(dialog.m_sampleRate, 16000);
    }
}

// The library names devices in UTF-8: the list shows each name as it reads, and the device
// in use, outside ASCII too, is the one selected.
TEST(DlgInputDevice, NamesOutsideAsciiAreShownAndTheOneInUseSelected)
{
    const std::string size = "Mikrofon Gr\xc3\xb6\xc3\x9f" "e";
    const std::string usb = "USB-Ger\xc3\xa4t \xe2\x80\x93 Eingang 2";
    cDlgInputDevice dialog({"Monitor of Null Output", size, usb}, usb);
    ASSERT_EQ(dialog.m_deviceList->GetCount(), 3u);
    EXPECT_EQ(dialog.m_deviceList->GetString(1).utf8_string(), size);
    EXPECT_EQ(dialog.m_deviceList->GetString(2).utf8_string(), usb);
    EXPECT_EQ(dialog.m_deviceList->GetSelection(), 2);
    EXPECT_EQ(ShowAndPressOk(dialog), wxID_OK);
    EXPECT_EQ(dialog.m_selectedDevice, usb);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelomar::test::StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
