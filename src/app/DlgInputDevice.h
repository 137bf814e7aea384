#pragma once

#include "audio/AudioRecorder.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string>
#include <vector>

// Lets the user pick the capture device and the sample rate; the opener reads the choice
// from m_selectedDevice and m_sampleRate after "Ok".
class cDlgInputDevice : public wxDialog
{
public:
    // Opens with the current device and the rate in use selected.
    cDlgInputDevice(const std::vector<std::string>& devices, const std::string& currentDevice,
                    int32_t sampleRate = cAudioRecorder::kDefaultSampleRate);
    ~cDlgInputDevice() override;

    void OnSampleRateSelected(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    wxListBox* m_deviceList = nullptr;
    wxComboBox* m_sampleRateBox = nullptr;
    wxStaticText* m_maxFrequencyLabel = nullptr;
    wxButton* m_okButton = nullptr;
    // The library's names, byte for byte, in the order of the list.
    std::vector<std::string> m_devices;
    std::string m_selectedDevice;
    int32_t m_sampleRate = cAudioRecorder::kDefaultSampleRate;

private:
    std::string m_currentDevice;
};
