// The bar on the bench: its dialogs, the reading against its note and the steps made on it.
#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/DlgBar.h"
#include "app/DlgStepMade.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "project/Project.h"

#include <wx/filename.h>

cReadingSettings cMain::ReadingInUse() const
{
    return m_session.ReadingOver(m_settings.reading);
}

void cMain::ShowTitle()
{
    wxString title = "Zelomar";
    // The file, not the name stored inside it: a copy of a project is told apart from it.
    if (m_project)
        title += L" \u2013 " + wxFileName(wxString::FromUTF8(m_project->m_path)).GetName();
    if (m_bench->m_onBench)
        title += L" \u2013 " + wxString::FromUTF8(m_bench->m_bar.name);
    SetTitle(title);
}

void cMain::OnBenchChanged(bool showView)
{
    ShowTitle();
    // The "Stimmziel" menu shows the bar's target while it is on the bench.
    ShowSettings();
    m_reading->ShowBar(m_bench->m_onBench ? wxString::FromUTF8(m_bench->m_bar.name) : wxString());
    if (showView && m_bench->m_onBench && !m_settings.viewBench) {
        m_settings.viewBench = true;
        m_itemBench->Check(true);
        UpdateViews();
    }
    // The strike shown, read again against the bar's note; the live engine likewise.
    ApplyReading();
}

bool cMain::PutOnBench(const std::string& name)
{
    // A bar known only by its strikes has nothing to put on the bench.
    if (!m_session.PutOnBench(name))
        return false;
    m_bench->ShowBar();
    RememberBench();
    OnBenchChanged();
    return true;
}

void cMain::ClearBench()
{
    if (!m_bench->m_onBench)
        return;
    m_session.ClearBench();
    m_bench->ShowBar();
    RememberBench();
    OnBenchChanged();
}

void cMain::RememberBench()
{
    // The bench is a convenience: a project that cannot take it still holds every strike.
    std::string error;
    if (m_project)
        m_project->SetBench(m_bench->m_onBench ? m_bench->m_bar.name : std::string(), error);
}

wxString cMain::NoStepReason() const
{
    const Origin& origin = m_shown.origin;
    if (origin.kind == Origin::Recording)
        return L"Aufnahme aus einer Datei";
    if (cBar::Key(origin.bar) != cBar::Key(m_bench->m_bar.name))
        return L"Anschlag eines anderen Stabs";
    // Wood taken off since the strike makes its reading that of another bar.
    const std::vector<cBarStepMade>& history = m_bench->m_bar.history;
    bool newest = origin.steps == history.size();
    if (origin.kind == Origin::Stored) {
        const std::vector<cStoredStrike> strikes = m_project ? m_project->StrikesOf(origin.bar) : std::vector<cStoredStrike>();
        newest = !strikes.empty() && strikes.back().id == m_shown.storedId;
        // Stored before the count was kept: by the clock, where a step in the same second may
        // have come after it.
        if (strikes.empty() || strikes.back().barSteps < 0)
            newest = newest && (history.empty() || origin.time > history.back().time);
        else
            newest = newest && static_cast<std::size_t>(strikes.back().barSteps) == history.size();
    }
    if (!newest)
        return L"Älterer Anschlag \u2013 Schnitt nur zum neuesten";
    if (!m_shown.settings.fineFrequency)
        return L"Frequenz verfeinern einschalten";
    for (const cWarning& warning : m_shown.warnings)
        if (warning.code != "coarse")
            return wxString::FromUTF8(warning.message);
    if (m_shown.overdriven)
        return L"Übersteuert \u2013 Eingangspegel verringern";
    return {};
}

void cMain::ShowBench(const cBarStep* step)
{
    if (!m_bench->m_onBench)
        return;
    if (!m_shown.valid) {
        // The step of a strike that is gone goes with it.
        m_bench->ShowBar();
        return;
    }
    m_bench->Show(m_shown.settings, step ? *step : m_session.StepOf(m_shown.settings, m_shown.partials), NoStepReason());
}

double cMain::ToleranceInUse() const
{
    return m_bench->m_onBench ? m_bench->m_bar.tolerance : m_settings.tolerance;
}

void cMain::SetTolerance(double cents)
{
    if (!cBarHint::IsTolerance(cents))
        return;
    m_settings.tolerance = cents;
    SaveSettings();
    if (m_bench->m_onBench && m_bench->m_bar.tolerance != cents) {
        cBar bar = m_bench->m_bar;
        bar.tolerance = cents;
        StoreBar(bar);
    }
}

bool cMain::StoreBar(const cBar& bar)
{
    if (!m_project) {
        ShowError("Kein Projekt offen.");
        return false;
    }
    std::string error;
    if (!m_project->StoreBar(bar, error)) {
        ShowError(error);
        return false;
    }
    m_projectPanel->Refresh(m_project.get());
    return PutOnBench(bar.name);
}

bool cMain::StepMade()
{
    if (!m_project || !m_bench->m_onBench || !m_bench->m_hasStep)
        return false;
    cDlgStepMade dialog(this, m_bench->m_step, m_bench->m_bar);
    const bool made = dialog.ShowModal() == wxID_OK && RecordStep(dialog.m_made);
    // The button is disabled now and GTK gives its focus to no one, so the space bar, which
    // stores the next strike, would reach nothing.
    m_peakList->SetFocus();
    return made;
}

bool cMain::RecordStep(const cBarStepMade& step)
{
    if (!m_project || !m_bench->m_onBench)
        return false;
    const std::string error = m_session.RecordStep(step);
    if (!error.empty()) {
        ShowError(error);
        return false;
    }
    // The bar as it is now; its next step waits for the next strike.
    m_bench->ShowBar();
    return true;
}

bool cMain::UndoStep()
{
    if (!m_project || !m_bench->m_onBench || m_bench->m_bar.history.empty())
        return false;
    const std::string error = m_session.UndoStep();
    if (!error.empty()) {
        ShowError(error);
        return false;
    }
    m_bench->ShowBar();
    // The strike shown may be the newest again.
    ShowBench();
    m_peakList->SetFocus();
    return true;
}

void cMain::OnMenuNewBar(wxCommandEvent&)
{
    if (!m_project)
        return;
    cDlgBar dialog(this, cBar(), true);
    if (dialog.ShowModal() != wxID_OK)
        return;
    cBar existing;
    if (m_project->FindBar(dialog.m_bar.name, existing)) {
        ShowError("Einen Stab \u201e" + existing.name + "\u201c gibt es schon; \u201eStab \u2026\u201c bearbeitet ihn.");
        return;
    }
    StoreBar(dialog.m_bar);
}

void cMain::OnMenuBar(wxCommandEvent&)
{
    if (!m_project)
        return;
    const std::string name = m_bench->m_onBench ? m_bench->m_bar.name : m_projectPanel->SelectedBar();
    if (name.empty()) {
        ShowError("Bitte zuerst einen Stab in der Projektansicht wählen.");
        return;
    }
    cBar bar;
    // A bar known so far only by its strikes keeps the name they were stored under.
    if (!m_project->FindBar(name, bar))
        bar.name = name;
    cDlgBar dialog(this, bar, false);
    if (dialog.ShowModal() == wxID_OK)
        StoreBar(dialog.m_bar);
}
