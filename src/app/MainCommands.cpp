#include "app/Main.h"

#include "app/MenuId.h"

#include "audio/AudioRecorder.h"
#include "app/DlgReferencePitch.h"
#include "app/DlgTargetRatios.h"
#include "audio/DlgInputDevice.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "plot/LevelMeter.h"

#include <wx/aboutdlg.h>
#include <wx/statbox.h>

void cMain::OnMenuExit(wxCommandEvent&)
{
    m_timer->Stop();
    Close(true);
}

void cMain::OnMenuInputDevice(wxCommandEvent& event)
{
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    auto* dialog = new cDlgInputDevice(devices, m_recorder->getDevice(), static_cast<int32_t>(m_sampleRate));
    if (dialog->ShowModal() == wxID_OK) {
        m_recorder->setDevice(dialog->m_selectedDevice);
        m_sampleRate = static_cast<uint32_t>(dialog->m_sampleRate);
        m_recorder->stop();
        RebuildEngine();
        if (m_recorder->m_quietLength != 0)
            m_recorder->m_quietLength = m_sampleRate / 10;
        m_recorder->start(m_sampleRate);
        UpdateLevelLine(static_cast<float>(m_levelSlider->GetValue() / 100.0));
        SaveSettings();
    }
    dialog->Destroy();
    event.Skip();
}

void cMain::OnMenuFftSize(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < MenuFftSizeFirst || id > MenuFftSizeLast)
        return;
    const uint32_t size = FftSizeOfItem(id);
    m_timer->Stop();
    m_recorder->stop();
    m_fftSize = size;
    m_recorder->m_captureLength = static_cast<int32_t>(size);
    RebuildEngine();
    m_recorder->start(m_sampleRate);
    m_timer->Start(kTimerInterval, wxTIMER_CONTINUOUS);
    SaveSettings();
}

void cMain::OnMenuFftWindow(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case MenuWindowRectangular: m_fft->SetWindow(cFFT::Rectangular); break;
    case MenuWindowHann: m_fft->SetWindow(cFFT::Hann); break;
    case MenuWindowHamming: m_fft->SetWindow(cFFT::Hamming); break;
    default: break;
    }
    SaveSettings();
}

void cMain::OnMenuFineFrequency(wxCommandEvent&)
{
    // The analysis reads it with the next capture.
    m_analysis.m_fineFrequency = m_menuSettings->IsChecked(MenuFineFrequency);
    SaveSettings();
}

void cMain::OnMenuLevelFloor(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case MenuFloorOff: m_analysis.m_levelFloor = cAnalysis::kNoLevelFloor; break;
    case MenuFloor60: m_analysis.m_levelFloor = 60.0; break;
    case MenuFloor40: m_analysis.m_levelFloor = 40.0; break;
    case MenuFloor20: m_analysis.m_levelFloor = 20.0; break;
    default: break;
    }
    SaveSettings();
}

void cMain::OnMenuReferencePitch(wxCommandEvent&)
{
    cDlgReferencePitch dialog(m_referencePitch);
    if (dialog.ShowModal() == wxID_OK)
        SetReferencePitch(dialog.m_pitch);
}

void cMain::SetReferencePitch(double hz)
{
    m_referencePitch = hz;
    m_noteTable = std::make_unique<cNoteTable>(hz);
    m_pitchText->SetLabel(wxString::Format("A4 = %.1f Hz", hz));
    m_peaksSizer->Layout();
    SaveSettings();
}

void cMain::OnMenuTarget(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case MenuTargetNone: SetTargetRatios({}); break;
    case MenuTargetMarimba: SetTargetRatios({1.0, 4.0, 10.0}); break;
    case MenuTargetXylophone: SetTargetRatios({1.0, 3.0, 6.0}); break;
    case MenuTargetCustom: {
        cDlgTargetRatios dialog(m_customRatios);
        // Cancelled, the target in use stays, and so does its mark in the menu.
        SetTargetRatios(dialog.ShowModal() == wxID_OK ? dialog.m_ratios : m_analysis.m_targetRatios);
        break;
    }
    default: break;
    }
}

void cMain::SetTargetRatios(const std::vector<double>& ratios)
{
    int item = MenuTargetCustom;
    if (ratios.empty())
        item = MenuTargetNone;
    else if (ratios == std::vector<double>{1.0, 4.0, 10.0})
        item = MenuTargetMarimba;
    else if (ratios == std::vector<double>{1.0, 3.0, 6.0})
        item = MenuTargetXylophone;
    else
        m_customRatios = ratios;
    m_menuTarget->Check(item, true);

    const bool columnsChange = ratios.empty() != m_analysis.m_targetRatios.empty();
    m_analysis.m_targetRatios = ratios;
    if (columnsChange)
        SetUpPeakColumns(!ratios.empty());

    for (wxStaticText* text : m_targetTexts)
        text->Destroy();
    m_targetTexts.clear();
    for (std::size_t k = 1; k < ratios.size(); ++k) {
        auto* text = new wxStaticText(m_peaksSizer->GetStaticBox(), wxID_ANY, "");
        text->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        m_targetSizer->Add(text, 0, wxALL, 3);
        m_targetTexts.push_back(text);
    }
    ShowTargets();
    SaveSettings();
}

void cMain::OnMenuRetriggerAfterTail(wxCommandEvent&)
{
    // 100 ms at the rate in use; the recorder reads it with its next block.
    const bool wait = m_menuSettings->IsChecked(MenuRetriggerAfterTail);
    m_recorder->m_quietLength = wait ? m_sampleRate / 10 : 0;
    SaveSettings();
}

void cMain::OnMenuView(wxCommandEvent& event)
{
    UpdateViews();
    SaveSettings();
    event.Skip();
}

void cMain::OnMenuAbout(wxCommandEvent&)
{
    wxAboutDialogInfo info;
    info.SetName("Zelomar");
    info.SetVersion("0.0.1 Alpha");
    info.SetDescription(
        L"Programm zum Stimmen von Obertönen bei Instrumenten. Entwickelt speziell für das "
        "Stimmen von Malletinstrumenten.\r\n"
        L"Für Fehler im Programm wird keine Haftung übernommen. Auftretende Fehler und Bugs "
        L"können gerne über die unten \r\n"
        "gezeigte Website mitgeteilt werden.");
    info.SetCopyright(L"© 2026 Zelomar-Entwickler");
    info.SetWebSite("https://zelomar.example");
    wxAboutBox(info);
}

void cMain::OnLevelSlider(wxCommandEvent& event)
{
    ApplyLevel();
    SaveSettings();
    event.Skip();
}

void cMain::ApplyLevel()
{
    const auto level = static_cast<float>(m_levelSlider->GetValue() / 100.0);
    m_levelText->SetLabel(LevelText(level));
    m_recorder->m_threshold = level;
    m_inputMeter->m_triggerLevel = level;
    m_inputMeter->Refresh(false);
    UpdateLevelLine(level);
}

wxString cMain::LevelText(float level)
{
    return wxString::Format(" %1.2f", level);
}

void cMain::RebuildEngine()
{
    // The window in use is always the one the menu shows checked.
    int32_t window = cFFT::Hann;
    if (m_menuFftWindow->IsChecked(MenuWindowRectangular))
        window = cFFT::Rectangular;
    else if (m_menuFftWindow->IsChecked(MenuWindowHamming))
        window = cFFT::Hamming;
    // The old engine goes first: at the largest size its tables are tens of megabytes, and
    // the new ones can then take their place instead of adding to them.
    m_fft.reset();
    m_fft = std::make_unique<cFFT>(static_cast<int32_t>(m_sampleRate), m_fftSize);
    m_fft->SetWindow(window);
    ShowDetectorRange();
    UpdateLiveFeedback();
}
