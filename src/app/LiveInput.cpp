#include "app/LiveInput.h"

#include "plot/LevelMeter.h"

#include <algorithm>
#include <vector>

namespace {

const wchar_t kSilentText[] = L"Eingabegerät antwortet nicht \u2013 es wird erneut verbunden \u2026";

wxString LevelText(int percent)
{
    return wxString::Format(" %1.2f", static_cast<float>(percent / 100.0));
}

} // namespace

cLiveInput::cLiveInput(wxWindow* box)
{
    m_recorder = std::make_unique<cAudioRecorder>();
    auto* caption = new wxStaticText(box, wxID_ANY, "Level", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    caption->Wrap(-1);
    m_levelSlider = new wxSlider(box, wxID_ANY, 50, 0, 100, wxDefaultPosition, wxDefaultSize,
                                 wxSL_VERTICAL | wxSL_LEFT | wxSL_INVERSE, wxDefaultValidator, "slider");
    m_levelText = new wxStaticText(box, wxID_ANY, LevelText(50), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_levelText->Wrap(-1);
    // Under the waveform: how much of the capture under way is collected.
    m_captureProgress = new wxGauge(box, wxID_ANY, 1, wxDefaultPosition, box->FromDIP(wxSize(-1, 10)),
                                    wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progressText = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_progressText->SetMinSize(box->FromDIP(wxSize(190, -1)));
    m_progressRow = new wxBoxSizer(wxHORIZONTAL);
    m_progressRow->Add(m_captureProgress, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_progressRow->Add(m_progressText, 0, wxALIGN_CENTER_VERTICAL, 0);

    auto* grid = new wxFlexGridSizer(3, 1, 0, 0);
    grid->AddGrowableCol(0);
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
    // The controls outlive this object, inside the window being taken down; the capture
    // thread stops before anything it could reach is gone.
    m_levelSlider->Unbind(wxEVT_SLIDER, &cLiveInput::OnSlider, this);
    m_recorder.reset();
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
    if (m_levelSlider->GetValue() != percent)
        m_levelSlider->SetValue(percent);
    m_levelText->SetLabel(LevelText(percent));
    m_recorder->m_threshold = level;
    m_inputMeter->m_triggerLevel = level;
    m_inputMeter->Refresh(false);
}

void cLiveInput::SetHoldOff(bool on, uint32_t rate)
{
    // 100 ms at the rate in use; the recorder reads it with its next block.
    m_recorder->m_quietLength = on ? rate / 10 : 0;
}

bool cLiveInput::Restart(const std::string& device, uint32_t rate, uint32_t length)
{
    m_recorder->stop();
    if (!device.empty() && device != m_recorder->getDevice())
        m_recorder->setDevice(device);
    // Restarted on the device it has, it still asks for the one it fell back from.
    if (!device.empty() || m_device.empty())
        m_device = m_recorder->getDevice();
    m_recorder->m_captureLength = static_cast<int32_t>(length);
    m_sampleRate = rate;
    // A new start: the device has its second to deliver before it counts as silent.
    m_listening = true;
    m_lastReceived = m_recorder->m_received.load();
    m_lastSamples = std::chrono::steady_clock::now();
    SetDeviceProblem("");
    return m_recorder->start(rate);
}

void cLiveInput::SetDeviceProblem(const wxString& text)
{
    if (text == m_deviceProblem)
        return;
    m_deviceProblem = text;
    if (m_onDeviceProblem)
        m_onDeviceProblem();
}

void cLiveInput::Watch(std::chrono::steady_clock::time_point now)
{
    const uint64_t received = m_recorder->m_received.load(std::memory_order_relaxed);
    if (received != m_lastReceived) {
        m_lastReceived = received;
        m_lastSamples = now;
        // Flowing again; a fallback to the default device stays said.
        if (m_deviceProblem == kSilentText) {
            const std::string& used = m_recorder->getDevice();
            SetDeviceProblem(used == m_device ? wxString()
                                              : wxString::Format(L"Eingabegerät \u201e%s\u201c fehlt \u2013 "
                                                                 L"Standardgerät \u201e%s\u201c in Gebrauch",
                                                                 wxString::FromUTF8(m_device), wxString::FromUTF8(used)));
        }
        return;
    }
    if (!m_listening || now - m_lastSamples < kSilentDevice)
        return;
    if (m_deviceProblem != kSilentText) {
        m_silentSince = now;
        m_lastAttempt = now - kReconnectInterval;
        SetDeviceProblem(kSilentText);
    }
    if (now - m_lastAttempt >= kReconnectInterval)
        Reconnect(now);
}

void cLiveInput::Reconnect(std::chrono::steady_clock::time_point now)
{
    m_lastAttempt = now;
    ++m_reconnects;
    m_recorder->stop();
    // Nothing from before the gap may join a capture after it.
    m_recorder->ForgetStream();
    std::string device = m_device;
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    const bool listed = std::find(devices.begin(), devices.end(), device) != devices.end();
    if (!listed && !devices.empty() && now - m_silentSince >= kDeviceGone)
        device = sf::SoundRecorder::getDefaultDevice();
    if (device != m_recorder->getDevice())
        m_recorder->setDevice(device);
    // Started or not, the device has its second again before the next attempt is due.
    m_recorder->start(m_sampleRate);
    m_lastReceived = m_recorder->m_received.load();
    m_lastSamples = now;
}

void cLiveInput::Tick()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastTick).count();
    m_lastTick = now;
    Watch(now);
    m_inputMeter->Feed(m_recorder->m_inputPeak.load(std::memory_order_relaxed), seconds);

    const uint32_t length = static_cast<uint32_t>(m_recorder->m_captureLength);
    const uint32_t collected = std::min(m_recorder->m_collected.load(std::memory_order_relaxed), length);
    if (m_captureProgress->GetRange() != static_cast<int>(length))
        m_captureProgress->SetRange(static_cast<int>(length));
    if (m_captureProgress->GetValue() != static_cast<int>(collected))
        m_captureProgress->SetValue(static_cast<int>(collected));
    const wxString text =
        collected == 0 ? wxString(m_recorder->m_holdingOff.load(std::memory_order_relaxed) ? L"Warte auf Abklingen …"
                                                                                          : L"Warte auf Anschlag …")
                       : wxString::Format(L"Aufnahme: noch %.1f s", (length - collected) / static_cast<double>(m_sampleRate));
    if (m_progressText->GetLabel() != text)
        m_progressText->SetLabel(text);
}
