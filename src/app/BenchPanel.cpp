#include "app/BenchPanel.h"

#include "dsp/NoteTable.h"
#include "plot/BarView.h"

#include <wx/statbox.h>

#include <algorithm>
#include <cmath>

cBenchPanel::cBenchPanel(wxWindow* frame)
{
    auto* box = new wxStaticBox(frame, wxID_ANY, "Stimmhilfe", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    m_sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    m_view = new cBarView(box);
    m_stepText = new wxStaticText(box, wxID_ANY, "");
    m_madeButton = new wxButton(box, wxID_ANY, L"Schnitt ausgeführt");
    m_madeButton->Enable(false);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_stepText, 1, wxEXPAND | wxBOTTOM, 5);
    column->Add(m_madeButton, 0, wxALIGN_LEFT);
    m_sizer->Add(m_view, 3, wxEXPAND | wxRIGHT, 5);
    m_sizer->Add(column, 1, wxEXPAND);
    m_madeButton->Bind(wxEVT_BUTTON, &cBenchPanel::OnMade, this);
    SetBar(nullptr);
}

cBenchPanel::~cBenchPanel()
{
    m_madeButton->Unbind(wxEVT_BUTTON, &cBenchPanel::OnMade, this);
}

void cBenchPanel::SetBar(const cBar* bar)
{
    m_onBench = bar != nullptr;
    m_bar = bar ? *bar : cBar();
    m_step = cBarStep();
    m_hasStep = false;
    m_madeButton->Enable(false);
    if (!m_onBench) {
        m_view->Clear();
        Say(L"Kein Stab auf der Werkbank: einen Stab in der Projektansicht wählen.");
        return;
    }
    m_view->Set(m_bar.Model(), m_step, {});
    Say(ShapeKnown() ? L"Stab anschlagen." : L"Form des Stabs unbekannt: Länge, Breite, Profil und Material unter "
                                             L"\u201eStab \u2026\u201c eintragen.");
}

double cBenchPanel::IntendedNote(double referencePitch) const
{
    if (!m_onBench)
        return 0.0;
    const cNoteTable notes(referencePitch);
    const cNote* note = notes.Find(m_bar.note);
    return note ? note->frequency : 0.0;
}

bool cBenchPanel::ShapeKnown() const
{
    const cBarModel model = m_bar.Model();
    return m_onBench && model.m_length > 0.0 && model.m_width > 0.0 && model.m_profile.size() >= 2 &&
           model.m_density > 0.0 && model.m_eOverG > 0.0;
}

void cBenchPanel::Show(const cReadingSettings& settings, const std::vector<cPartial>& partials)
{
    if (!m_onBench || !ShapeKnown())
        return;
    m_step = cBarStep();
    m_hasStep = false;
    m_madeButton->Enable(false);
    if (!(settings.intendedNote > 0.0)) {
        m_view->Set(m_bar.Model(), m_step, {});
        Say(L"Ohne Sollton kein Schritt: den Sollton unter \u201eStab \u2026\u201c eintragen.");
        return;
    }
    // Each target's partial as the reading assigned it; 0 where none answered.
    const std::vector<double>& ratios = settings.targetRatios;
    std::vector<double> measured(ratios.size(), 0.0);
    for (const cPartial& partial : partials) {
        const auto r = std::find(ratios.begin(), ratios.end(), partial.targetRatio);
        if (partial.targetRatio != 0.0 && r != ratios.end())
            measured[static_cast<std::size_t>(r - ratios.begin())] = partial.frequency;
    }
    m_step = cBarHint::Next(m_bar.Model(), measured, ratios, settings.intendedNote);
    m_view->Set(m_bar.Model(), m_step, ratios);
    if (m_step.cents.empty()) {
        Say(L"Kein Grundton beim Sollton gefunden.");
        return;
    }
    m_hasStep = !m_step.done && (!m_step.cuts.empty() || m_step.trimEachEnd > 0.0);
    m_madeButton->Enable(m_hasStep);
    Say(Words(m_step, m_bar.length));
}

wxString cBenchPanel::Words(const cBarStep& step, double length)
{
    return wxString::FromUTF8(cBarHint::Words(step, length));
}

void cBenchPanel::Say(const wxString& text)
{
    m_stepText->SetLabel(text);
    m_sizer->Layout();
}

void cBenchPanel::OnMade(wxCommandEvent&)
{
    if (m_hasStep && m_onStepMade)
        m_onStepMade(m_step);
}
