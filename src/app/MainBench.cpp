// The bar on the bench: its dialogs, the reading against its note and the steps made on it.
#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/DlgBar.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "project/Project.h"

#include <wx/filename.h>

cReadingSettings cMain::ReadingInUse() const
{
    cReadingSettings settings = m_settings.reading;
    if (!m_bench || !m_bench->m_onBench)
        return settings;
    if (!m_bench->m_bar.ratios.empty())
        settings.targetRatios = m_bench->m_bar.ratios;
    settings.intendedNote = m_bench->IntendedNote(settings.referencePitch);
    // The fundamental is read against the intended note even without overtone targets.
    if (settings.intendedNote > 0.0 && settings.targetRatios.empty())
        settings.targetRatios = {1.0};
    return settings;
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

void cMain::OnBenchChanged()
{
    ShowTitle();
    m_reading->ShowBar(m_bench->m_onBench ? wxString::FromUTF8(m_bench->m_bar.name) : wxString());
    if (m_bench->m_onBench && !m_settings.viewBench) {
        m_settings.viewBench = true;
        m_itemBench->Check(true);
        UpdateViews();
    }
    // The strike shown, read again against the bar's note; the live engine likewise.
    ApplyReading();
}

bool cMain::PutOnBench(const std::string& name)
{
    cBar bar;
    // A bar known only by its strikes has nothing to put on the bench.
    if (!m_project || !m_project->FindBar(name, bar))
        return false;
    m_bench->SetBar(&bar);
    OnBenchChanged();
    return true;
}

void cMain::ClearBench()
{
    if (!m_bench->m_onBench)
        return;
    m_bench->SetBar(nullptr);
    OnBenchChanged();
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
    cBarStepMade made;
    made.cuts = m_bench->m_step.cuts;
    made.trimEachEnd = m_bench->m_step.trimEachEnd;
    std::string error;
    cBar bar;
    if (!m_project->RecordStep(m_bench->m_bar.name, made, error) || !m_project->FindBar(m_bench->m_bar.name, bar)) {
        ShowError(error);
        return false;
    }
    // The bar as it is now; its next step waits for the next strike.
    m_bench->SetBar(&bar);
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
