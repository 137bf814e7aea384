/*
 * Builds the controls for the live input and keeps them in step with it. A move of the slider goes
 * out through m_onLevelMoved alone; the text, the input and the meter change when the owner
 * answers with SetLevel. In the other direction, Tick polls the recorder's counters and shows them
 * as the meter, the gauge and the progress text. The two sizers built here must be placed in a
 * layout by the owner.
 */
#include "app/LiveInput.h"

#include "plot/LevelMeter.h"

#include <algorithm>
#include <vector>

namespace {

// Hundredths as a fraction with two decimals: 37 gives " 0.37".
wxString LevelText(int percent)
{
    return wxString::Format(" %1.2f", static_cast<float>(percent / 100.0));
}

} // namespace

cLiveInput::cLiveInput(wxWindow* box, cInput& input) : m_input(input)
{
    auto* caption = new wxStaticText(box, wxID_ANY, "Level", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    caption->Wrap(-1);
    // A vertical slider has its minimum at the top; wxSL_INVERSE puts 100 there. The starting 50
    // is only displayed: the input gets its level from the first SetLevel.
    m_levelSlider = new wxSlider(box, wxID_ANY, 50, 0, 100, wxDefaultPosition, wxDefaultSize,
                                 wxSL_VERTICAL | wxSL_LEFT | wxSL_INVERSE, wxDefaultValidator, "slider");
    m_levelText = new wxStaticText(box, wxID_ANY, LevelText(50), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_levelText->Wrap(-1);
    // Under the waveform: how much of the capture under way is collected.
    m_captureProgress = new wxGauge(box, wxID_ANY, 1, wxDefaultPosition, box->FromDIP(wxSize(-1, 10)),
                                    wxGA_HORIZONTAL | wxGA_SMOOTH);
    // With a fixed width, the changing text doesn't resize the label and the gauge beside it.
    m_progressText = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_progressText->SetMinSize(box->FromDIP(wxSize(190, -1)));
    m_progressRow = new wxBoxSizer(wxHORIZONTAL);
    m_progressRow->Add(m_captureProgress, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_progressRow->Add(m_progressText, 0, wxALIGN_CENTER_VERTICAL, 0);

    auto* grid = new wxFlexGridSizer(3, 1, 0, 0);
    grid->AddGrowableCol(0);
    // Only the row of slider and meter takes up spare height.
    grid->AddGrowableRow(1);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_ALL);
    grid->Add(caption, 0, wxALL, 5);
    // The input's peak beside the slider, on the slider's scale.
    m_inputMeter = new cLevelMeter(box);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(m_levelSlider, 1, wxEXPAND, 0);
    levelRow->Add(m_inputMeter, 0, wxEXPAND | wxTOP | wxBOTTOM, box->FromDIP(8));
    grid->Add(levelRow, 1, wxEXPAND | wxALL, 0);
    grid->Add(m_levelText, 0, wxEXPAND | wxALL, 5);
    m_levelColumn = grid;

    m_levelSlider->Bind(wxEVT_SLIDER, &cLiveInput::OnSlider, this);
}

cLiveInput::~cLiveInput()
{
    // The controls outlive this object, inside the window being taken down.
    m_levelSlider->Unbind(wxEVT_SLIDER, &cLiveInput::OnSlider, this);
}

void cLiveInput::OnSlider(wxCommandEvent& event)
{
    if (m_onLevelMoved)
        m_onLevelMoved(m_levelSlider->GetValue());
    event.Skip();
}

void cLiveInput::SetLevel(int percent)
{
    const auto level = static_cast<float>(percent / 100.0);
    // Called in answer to a move, the slider already stands there. SetValue sends no wxEVT_SLIDER,
    // so this can't loop back into OnSlider.
    if (m_levelSlider->GetValue() != percent)
        m_levelSlider->SetValue(percent);
    m_levelText->SetLabel(LevelText(percent));
    m_input.SetLevel(level);
    m_inputMeter->m_triggerLevel = level;
    m_inputMeter->Refresh(false);
}

void cLiveInput::Tick()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastTick).count();
    m_lastTick = now;
    const cAudioRecorder& recorder = *m_input.m_recorder;
    m_inputMeter->Feed(recorder.m_inputPeak.load(std::memory_order_relaxed), seconds);

    const uint32_t length = static_cast<uint32_t>(recorder.m_captureLength);
    // Capped at the length: the unsigned subtraction below can't wrap, and the gauge stays within
    // its range.
    const uint32_t collected = std::min(recorder.m_collected.load(std::memory_order_relaxed), length);
    // Range before value, as the new value may exceed the old range.
    if (m_captureProgress->GetRange() != static_cast<int>(length))
        m_captureProgress->SetRange(static_cast<int>(length));
    if (m_captureProgress->GetValue() != static_cast<int>(collected))
        m_captureProgress->SetValue(static_cast<int>(collected));
    // The time left is the missing samples over the rate: 65536 wanted, 21436 collected at 44100
    // Hz gives 1.0 s.
    const wxString text =
        collected == 0 ? wxString(recorder.m_holdingOff.load(std::memory_order_relaxed) ? L"Warte auf Abklingen …"
                                                                                          : L"Warte auf Anschlag …")
                       : wxString::Format(L"Aufnahme: noch %.1f s", (length - collected) / static_cast<double>(m_input.m_sampleRate));
    if (m_progressText->GetLabel() != text)
        m_progressText->SetLabel(text);
}
