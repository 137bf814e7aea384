/*
 * Builds a modal dialog with a list of capture devices and a drop-down of sample rates, and keeps
 * the choice in public members for the opener. A new rate goes into m_sampleRate as soon as it is
 * picked, along with the highest frequency shown for it, while the device is settled when "Ok" is
 * pressed. Until then m_selectedDevice is empty, so both members count only once the dialog has
 * ended with wxID_OK.
 */
#include "app/DlgInputDevice.h"
#include "dsp/ReadingSettings.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

cDlgInputDevice::cDlgInputDevice(const std::vector<std::string>& devices,
                                 const std::string& currentDevice, int32_t sampleRate)
    : wxDialog(nullptr, wxID_ANY, L"Eingabegerät", wxDefaultPosition, wxSize(400, 200),
               wxDEFAULT_DIALOG_STYLE)
    , m_sampleRate(sampleRate)
    , m_currentDevice(currentDevice)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBox(this, wxID_ANY, L"Auswahl des Eingabegeräts");
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);

    m_deviceList = new wxListBox(box, wxID_ANY);
    boxSizer->Add(m_deviceList, 1, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    auto text = [box](const wxString& label, long style = 0) {
        auto* t = new wxStaticText(box, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style);
        t->Wrap(-1);
        return t;
    };
    grid->Add(text("Abtastrate:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_sampleRateBox = new wxComboBox(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                     nullptr, wxCB_READONLY);
    for (uint32_t rate : cReadingSettings::kDeviceRates)
        m_sampleRateBox->Append(wxString::Format("%u", rate));
    // Selects by text: a rate that is not among those offered selects nothing, and m_sampleRate
    // keeps it until another is picked.
    m_sampleRateBox->SetStringSelection(wxString::Format("%d", m_sampleRate));
    grid->Add(m_sampleRateBox, 0, wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(text("Hz", wxALIGN_CENTRE_HORIZONTAL), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(text("max. Frequenz:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Half the sample rate is the highest frequency a recording can hold: 44100 Hz gives 22050.
    m_maxFrequencyLabel = text(wxString::Format("%d", m_sampleRate / 2));
    grid->Add(m_maxFrequencyLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 5);
    grid->Add(text("Hz", wxALIGN_CENTRE_HORIZONTAL), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    boxSizer->Add(grid, 1, wxEXPAND, 5);
    mainSizer->Add(boxSizer, 1, wxEXPAND | wxALL, 5);

    m_okButton = new wxButton(this, wxID_OK, "Ok");
    mainSizer->Add(m_okButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    m_sampleRateBox->Bind(wxEVT_COMBOBOX, &cDlgInputDevice::OnSampleRateSelected, this);
    m_okButton->Bind(wxEVT_BUTTON, &cDlgInputDevice::OnOk, this);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    // The library's names are UTF-8, whatever the locale says.
    for (const std::string& device : devices) {
        // Both lists grow in step, so a row of the list box has the same index in m_devices. OnOk
        // relies on this; a sorted list box would return the wrong device.
        m_devices.push_back(device);
        m_deviceList->Append(wxString::FromUTF8(device));
    }
    m_deviceList->SetStringSelection(wxString::FromUTF8(currentDevice));
}

cDlgInputDevice::~cDlgInputDevice() = default;

void cDlgInputDevice::OnSampleRateSelected(wxCommandEvent& event)
{
    const int selection = m_sampleRateBox->GetSelection();
    long rate = 0;
    // With no selection, or a text that is no number, the rate and the label stay as they are, so
    // the two agree.
    if (selection != wxNOT_FOUND && m_sampleRateBox->GetString(selection).ToLong(&rate)) {
        m_sampleRate = static_cast<int32_t>(rate);
        m_maxFrequencyLabel->SetLabel(wxString::Format("%d", m_sampleRate / 2));
    }
    event.Skip();
}

void cDlgInputDevice::OnOk(wxCommandEvent&)
{
    // Without a selection (no device at all, or the current one not listed) the current
    // device stays, so that a new rate still applies.
    const int selection = m_deviceList->GetSelection();
    // The name is taken from m_devices rather than from the list's text, so it goes back without a
    // round trip through wxString.
    if (selection != wxNOT_FOUND && static_cast<std::size_t>(selection) < m_devices.size())
        m_selectedDevice = m_devices[static_cast<std::size_t>(selection)];
    else
        m_selectedDevice = m_currentDevice;
    EndModal(wxID_OK);
}
