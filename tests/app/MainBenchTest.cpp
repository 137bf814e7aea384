// The bar on the bench: the step from rough to tuned, the cut recorded as made, the tolerance.
#include "app/BenchPanel.h"
#include "app/DlgBar.h"
#include "app/DlgStepMade.h"
#include "app/DlgTemperature.h"
#include "app/SettingsStore.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "app/ReadingPanel.h"
#include "audio/AudioRecorder.h"
#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Reader.h"
#include "dsp/ResonatorTube.h"
#include "dsp/Signals.h"
#include "plot/BarView.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"
#include "support/Bars.h"
#include "support/Keys.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace zelomar::test;

// The bar on the bench.
static_assert(MenuBar == 1008 && MenuNewBar == 1009 && MenuViewBench == 1205);

// A bar worked from rough to tuned as its maker would: strike, read the step, cut, press
// "Schnitt ausgeführt", strike again. The bar struck is the test's own model of it, whose
// E/G is not the preset's and whose thicknesses the maker read up to 0.2 mm off.
TEST_F(MainWindow, ABarIsWorkedFromRoughToTunedWithTheHint)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    const double note = m_main->m_noteTable->Find("F4")->frequency;
    const std::vector<double> half = {23.5, 23.5, 17.8, 12.7, 9.7, 8.2};

    cBarModel real;
    real.m_length = 460.0;
    real.m_width = 60.0;
    real.m_density = 1082.0;
    real.m_youngsModulus = 24e9;
    real.m_eOverG = 3.0;  // the preset says 6
    real.m_profile = ArchedProfile(half);
    // Its fundamental 80 cents sharp of F4; the overtones as its shape gives them.
    real.m_youngsModulus *= std::pow(note * std::pow(2.0, 80.0 / 1200.0) / real.Solve(1).frequencies[0], 2.0);
    std::vector<double> f = real.Solve(3).frequencies;
    const double ratios[] = {1.0, 4.0, 10.0};
    for (std::size_t i = 0; i < 3; ++i) {
        const double off = std::abs(Cents(f[i], ratios[i] * note));
        ASSERT_GE(off, 50.0) << "partial " << i + 1 << " at the start";
        ASSERT_LE(off, 100.0) << "partial " << i + 1 << " at the start";
    }

    cBar bar = MarimbaBar("F4", "F4");
    bar.length = 460.0;
    bar.width = 60.0;
    bar.preset = "Palisander";
    bar.profile = real.m_profile;
    for (std::size_t i = 0; i < bar.profile.size(); ++i)
        bar.profile[i].thickness += 0.2 * std::sin(1.7 * static_cast<double>(i + 1));
    ASSERT_TRUE(m_main->StoreBar(bar));
    ASSERT_TRUE(m_main->m_bench->ShapeKnown());

    cBenchPanel& bench = *m_main->m_bench;
    int strikes = 0;
    std::size_t steps = 0;
    while (true) {
        ASSERT_LT(strikes, 15) << "not tuned in 15 strikes";
        ASSERT_TRUE(Strike(BarStrike(f, static_cast<uint32_t>(strikes + 1))));
        ++strikes;
        if (bench.m_step.done)
            break;
        ASSERT_TRUE(bench.m_hasStep) << bench.m_stepText->GetLabel();
        ASSERT_TRUE(bench.m_madeButton->IsEnabled());
        if (strikes == 1) {
            // The reading and the step alone, as a maker at the bench would keep them.
            for (int view : {MenuViewFft, MenuViewProject})
                Toggle(view);
            // The window grows to hold the whole hint: wait until the server has it so.
            const wxRect rect(wxPoint(0, 0), m_main->GetSize());
            m_main->SetSize(rect);
            ASSERT_TRUE(PumpUntilPlaced(m_main, rect));
            ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, bench.m_view, m_main->m_statusBar}));
            SaveScreenshot(m_main, "screenshot-bench.png");
        }
        const cBarStep step = bench.m_step;
        // The dialog of the cut as made, confirmed as proposed.
        zelomar::test::AnswerNextModal([](wxDialog& dialog) { Press(static_cast<cDlgStepMade&>(dialog).m_okButton); });
        Press(bench.m_madeButton);
        ++steps;
        // The project holds the bar as it is now.
        cBar stored;
        ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
        ASSERT_EQ(stored.history.size(), steps);
        EXPECT_EQ(stored.length, bench.m_bar.length);
        EXPECT_FALSE(bench.m_madeButton->IsEnabled()) << "one step per strike";

        cBarHint::Apply(step, real);
        const std::vector<double> before = f;
        f = real.Solve(3).frequencies;
        for (std::size_t i = 0; i < 3; ++i) {
            const double was = Cents(before[i], ratios[i] * note);
            if (was > 0.0) {
                EXPECT_GE(Cents(f[i], ratios[i] * note), -2.0) << "partial " << i + 1 << " passed its target at strike "
                                                               << strikes;
            }
        }
    }
    std::printf("tuned within the tolerance in %d strikes\n", strikes);
    EXPECT_EQ(bench.m_stepText->GetLabel(), cBenchPanel::kDone);
    EXPECT_FALSE(bench.m_madeButton->IsEnabled());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LE(std::abs(Cents(f[i], ratios[i] * note)), 1.0) << "partial " << i + 1;
        const cPartial* read = nullptr;
        for (const cPartial& partial : m_main->m_shown.partials)
            if (partial.targetRatio == ratios[i])
                read = &partial;
        ASSERT_NE(read, nullptr) << "partial " << i + 1;
        EXPECT_LE(std::abs(read->targetCents), 1.0) << "partial " << i + 1;
    }
    std::filesystem::remove_all(folder);
}

// In the smallest window, the first step takes more lines than the request to strike did.
TEST_F(MainWindow, AStepLongerThanTheTextBeforeItStaysWholeInView)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    cBar bar = MarimbaBar("F4", "F4");
    bar.length = 460.0;
    bar.width = 60.0;
    bar.preset = "Palisander";
    bar.profile = ArchedProfile({23.5, 23.5, 17.8, 12.7, 9.7, 8.2});
    ASSERT_TRUE(m_main->StoreBar(bar));
    ASSERT_TRUE(m_main->m_bench->ShapeKnown());
    // Every view but the project's: the bench gets no more than its minimum.
    Toggle(MenuViewProject);
    Toggle(MenuViewWaterfall);
    m_main->SetSize(800, 600);
    ASSERT_TRUE(PumpUntil([&] { return m_main->GetSize().y == m_main->GetMinSize().y; }));
    wxSizer* pane = m_main->m_benchSizer;
    const int before = pane->CalcMin().y;

    const double f4 = m_main->m_noteTable->Find("F4")->frequency;
    ASSERT_TRUE(Strike(BarStrike({f4 * std::pow(2.0, 80.0 / 1200.0), 4.2 * f4, 9.5 * f4}, 1)));
    ASSERT_TRUE(m_main->m_bench->m_hasStep) << m_main->m_bench->m_stepText->GetLabel();
    ASSERT_GT(pane->CalcMin().y, before) << "the step takes more lines";
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));  // the layouts the strike brings are done
    // The window grows to hold it: no group is squeezed below its minimum for it, and all
    // of the bench lies within what its pane scrolls over.
    for (wxSizerItem* group : m_main->m_mainSizer->GetChildren()) {
        if (group->IsShown()) {
            EXPECT_GE(group->GetSize().y, group->CalcMin().y);
        }
    }
    EXPECT_GE(pane->GetSize().y, pane->CalcMin().y);
    EXPECT_GE(m_main->m_lowerPanes->GetVirtualSize().y, m_main->m_lowerSizer->CalcMin().y);
    std::filesystem::remove_all(folder);
}

TEST_F(MainWindow, TheStimmhilfeViewIsRememberedAndOnlyTheBarsOwnProjectPutsItOnTheBench)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Xylophon.zelomar"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4 alt"));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("C5", "C5")));
    ASSERT_TRUE(m_main->m_menuBar->IsChecked(MenuViewBench));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 2);

    // Choosing a bar the project knows only by its strikes takes the bar off the bench;
    // choosing one it knows puts it there.
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    m_main->m_barList->SelectRow(0);
    m_main->m_barList->ProcessWindowEvent(select);
    EXPECT_FALSE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    // "Stab …" on it keeps its name, so that its strikes stay its own; the rest may be left
    // unknown for now.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_EQ(dialog.m_nameField->GetValue(), "A4 alt");
        EXPECT_FALSE(dialog.m_nameField->IsEditable());
        dialog.m_noteField->SetValue("a4");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    cBar known;
    ASSERT_TRUE(m_main->m_project->FindBar("A4 alt", known));
    EXPECT_EQ(known.note, "A4");
    EXPECT_EQ(known.preset, "Palisander");
    EXPECT_TRUE(m_main->m_bench->m_onBench);
    EXPECT_FALSE(m_main->m_bench->ShapeKnown());
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon \u2013 A4 alt");
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 2);
    m_main->m_barList->SelectRow(1);
    m_main->m_barList->ProcessWindowEvent(select);
    EXPECT_TRUE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon \u2013 C5");
    EXPECT_EQ(m_main->m_strikeChoice->GetCount(), 0u) << "no strike yet";

    Toggle(MenuViewBench);
    EXPECT_FALSE(m_main->m_lowerSizer->IsShown(m_main->m_benchSizer));
    cMain* main = Restart(m_main);
    EXPECT_FALSE(main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_FALSE(main->m_lowerSizer->IsShown(main->m_benchSizer));
    // The project keeps the bar that was on its bench; the view stays as the user left it.
    ASSERT_TRUE(main->m_bench->m_onBench);
    EXPECT_EQ(main->m_bench->m_bar.name, "C5");
    Toggle(MenuViewBench);
    main = Restart(m_main);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_TRUE(main->m_lowerSizer->IsShown(main->m_benchSizer));
    EXPECT_EQ(main->m_bench->m_bar.name, "C5");
    main->ClearBench();
    main = Restart(m_main);
    EXPECT_FALSE(main->m_bench->m_onBench) << "taken off, it stays off";
    EXPECT_EQ(main->m_bench->m_stepText->GetLabel().Left(17), L"Kein Stab auf der");
    std::filesystem::remove_all(folder);
}

// The maker's loop: a step only for the strike that is the bar as it is now, the cut recorded
// as made, warnings before a wrong step.

// An F4 bar of known shape on the bench of a new project, fine frequency on; `m_rough` are
// partials whose strike calls for a step.
class BenchLoop : public MainWindow
{
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        m_folder = ProjectFolder();
        ASSERT_TRUE(m_main->NewProject(m_folder + "/Marimba.zelomar"));
        Toggle(MenuFineFrequency);
        ASSERT_TRUE(m_main->StoreBar(ShapedBar("F4", "F4")));
        ASSERT_TRUE(Bench().ShapeKnown());
        m_f4 = m_main->m_noteTable->Find("F4")->frequency;
        m_rough = {m_f4 * std::pow(2.0, 80.0 / 1200.0), 4.2 * m_f4, 9.5 * m_f4};
    }

    void TearDown() override
    {
        MainWindow::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    cBenchPanel& Bench() { return *m_main->m_bench; }
    wxString Said() { return Bench().m_stepText->GetLabel(); }

    // "Schnitt ausgeführt", and the step confirmed as proposed.
    void MakeStep()
    {
        zelomar::test::AnswerNextModal([](wxDialog& dialog) {
            Press(static_cast<cDlgStepMade&>(dialog).m_okButton);
        });
        Press(Bench().m_madeButton);
    }

    void ExpectNoStep(const wchar_t* reason)
    {
        EXPECT_FALSE(Bench().m_hasStep);
        EXPECT_FALSE(Bench().m_madeButton->IsEnabled());
        EXPECT_TRUE(Bench().m_step.cuts.empty());
        EXPECT_EQ(Bench().m_step.trimEachEnd, 0.0);
        EXPECT_TRUE(Said().Contains(reason)) << Said();
    }

    std::string m_folder;
    double m_f4 = 0.0;
    std::vector<double> m_rough;
};

TEST_F(BenchLoop, AStepOnlyForTheNewestStrikeOfTheBarAsItIsNow)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const int64_t first = m_main->m_shown.storedId;
    const std::string wav = m_folder + "/F4.wav";
    ASSERT_TRUE(m_main->SaveRecording(wav));
    MakeStep();
    ASSERT_EQ(Bench().m_bar.history.size(), 1u);
    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const int64_t newest = m_main->m_shown.storedId;

    // The newest stored strike, after the last cut: its step again.
    ASSERT_TRUE(m_main->ShowStoredStrike(newest));
    EXPECT_TRUE(Bench().m_hasStep) << Said();
    EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith("Gespeicherter Anschlag vom "));

    // The first one was read before the cut: its deviations, no step.
    ASSERT_TRUE(m_main->ShowStoredStrike(first));
    ExpectNoStep(L"Älterer Anschlag \u2013 Schnitt nur zum neuesten");
    EXPECT_TRUE(Said().StartsWith("Abweichungen:")) << Said();
    EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith("Gespeicherter Anschlag vom "));

    ASSERT_TRUE(m_main->OpenRecording(wav));
    ExpectNoStep(L"Aufnahme aus einer Datei");
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Aufnahme \u201eF4.wav\u201c");

    // Read at bin centres, the step would miss by cents.
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarStrike(m_rough, 3)));
    ExpectNoStep(L"Frequenz verfeinern einschalten");
    Toggle(MenuFineFrequency);
    EXPECT_TRUE(Bench().m_hasStep) << Said();

    // Right after "Neuer Stab …", the strike shown is the other bar's.
    ASSERT_TRUE(m_main->StoreBar(ShapedBar("G4", "G4")));
    ExpectNoStep(L"Anschlag eines anderen Stabs");
    ASSERT_TRUE(m_main->PutOnBench("F4"));
    EXPECT_TRUE(Bench().m_hasStep) << Said();

    // Deleted while shown, its step goes with it.
    ASSERT_TRUE(m_main->ShowStoredStrike(newest));
    ASSERT_TRUE(Bench().m_hasStep);
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    m_main->m_projectPanel->m_onDeleteStrike(newest);
    EXPECT_FALSE(m_main->m_shown.valid);
    ExpectNoStep(L"Stab anschlagen.");
    EXPECT_TRUE(Bench().m_step.cents.empty());
}

TEST_F(BenchLoop, TheCutIsRecordedAsMadeAndTheLastOneCanBeTakenBack)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    const cBar before = Bench().m_bar;
    const cBarStep proposed = Bench().m_step;
    ASSERT_FALSE(proposed.cuts.empty());

    // Cancelled: nothing recorded.
    zelomar::test::AnswerNextModal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    Press(Bench().m_madeButton);
    EXPECT_TRUE(Bench().m_bar.history.empty());
    EXPECT_TRUE(Bench().m_hasStep);

    // The maker cut a little deeper than proposed: that is what the bar now has.
    cBarStepMade made;
    made.cuts = proposed.cuts;
    for (cBarCut& cut : made.cuts) {
        cut.depthFrom += 0.1;
        cut.depthTo += 0.1;
        cut.depth += 0.1;
    }
    ASSERT_TRUE(m_main->RecordStep(made));
    cBar stored;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    ASSERT_EQ(stored.history.size(), 1u);
    EXPECT_EQ(stored.history[0].cuts.size(), made.cuts.size());
    EXPECT_EQ(stored.history[0].cuts[0].depth, made.cuts[0].depth);
    EXPECT_EQ(stored.history[0].centsBefore, proposed.cents);
    cBarModel expected = before.Model();
    for (const cBarCut& cut : made.cuts)
        expected.Cut(cut.from, cut.to, cut.depthFrom, cut.depthTo);
    EXPECT_EQ(stored.Model().m_profile.size(), expected.m_profile.size());
    EXPECT_TRUE(Bench().m_historyText->GetLabel().Contains("Bisherige Schnitte")) << Bench().m_historyText->GetLabel();
    EXPECT_TRUE(Bench().m_undoButton->IsEnabled());

    // Taken back: profile and length as before, the strike shown the newest again.
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(Bench().m_undoButton);
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    EXPECT_TRUE(stored.history.empty());
    EXPECT_EQ(stored.length, before.length);
    ASSERT_EQ(stored.profile.size(), before.profile.size());
    for (std::size_t i = 0; i < before.profile.size(); ++i) {
        EXPECT_EQ(stored.profile[i].position, before.profile[i].position);
        EXPECT_EQ(stored.profile[i].thickness, before.profile[i].thickness);
    }
    EXPECT_FALSE(Bench().m_undoButton->IsEnabled());
    EXPECT_TRUE(Bench().m_hasStep) << Said();
}

// With the toolkit's own focus handling on the X server: the button pressed by the mouse,
// the dialog confirmed with Enter, the next strike stored with the space bar.
TEST_F(BenchLoop, TheSpaceBarStoresAfterTheCutIsMadeByHand)
{
    wxUIActionSimulator user;
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    wxButton* made = Bench().m_madeButton;
    // The reading and the bench alone, so that the button is in view.
    for (int view : {MenuViewLiveAudio, MenuViewFft, MenuViewProject})
        if (m_main->m_menuBar->IsChecked(view))
            Toggle(view);
    // In the pane and on the screen: the window may have moved to keep it there.
    ASSERT_TRUE(PumpUntil([&] {
        const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
        return made->IsShownOnScreen() && m_main->m_lowerPanes->GetScreenRect().Contains(made->GetScreenRect()) &&
               screen.Contains(made->GetScreenRect()) && gtk_widget_get_mapped(made->GetHandle());
    }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 3));
    zelomar::test::AnswerNextModal([&](wxDialog&) { user.Char(WXK_RETURN); });
    user.MouseMove(made->ClientToScreen(wxPoint(made->GetSize().x / 2, made->GetSize().y / 2)));
    user.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return Bench().m_bar.history.size() == 1; }));
    EXPECT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(made));

    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(made)) << "the space bar would press it";
    user.Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 1; }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
    EXPECT_EQ(m_main->m_project->Strikes().size(), 1u);
    EXPECT_EQ(Bench().m_bar.history.size(), 1u) << "no second step";

    // Stored again by key: nothing, and it is said.
    user.Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_statusBar->GetStatusText(0) == "Schon gespeichert"; }));
    EXPECT_EQ(m_main->m_project->Strikes().size(), 1u);

    // A click on the note display takes nothing from the space bar either.
    ASSERT_TRUE(Strike(BarStrike(m_rough, 3)));
    wxWindow* note = m_main->m_noteText;
    user.MouseMove(note->ClientToScreen(wxPoint(note->GetSize().x / 2, note->GetSize().y / 2)));
    user.MouseClick();
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
    user.Char(' ');
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 2; }));
}

TEST_F(BenchLoop, WarningsComeBeforeAWrongStep)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<double>()> strike;
        int fftItem;
        const char* code;
        const wchar_t* status;
        double fundamental;  // where the 1x target must be, Hz; 0: none
    };
    const double e4 = m_main->m_noteTable->Find("E4")->frequency;
    const Case cases[] = {
        {"a louder neighbouring bar",
         [&] {
             return signals::Strike({{m_rough[0], 0.3, 1.5}, {m_rough[1], 0.15, 3.0}, {m_rough[2], 0.1, 4.5},
                                     {e4, 0.5, 1.2}},
                                    65536, 70.0, 5);
         },
         MenuFftSize65536, "second-tone", L"Zweiter Ton bei ", m_rough[0]},
        {"mains hum at 131072 points",
         [&] {
             std::vector<double> x = signals::Strike(
                 {{m_rough[0], 0.3, 1.5}, {m_rough[1], 0.15, 3.0}, {m_rough[2], 0.1, 4.5}}, 131072, 70.0, 6);
             for (std::size_t i = 0; i < x.size(); ++i) {
                 const double t = static_cast<double>(i) / 48000.0;
                 x[i] = signals::Quantise(x[i] + 0.2 * std::sin(2.0 * M_PI * 50.0 * t) +
                                          0.1 * std::sin(2.0 * M_PI * 150.0 * t + 1.0));
             }
             return x;
         },
         MenuFftSize65536 + 1, "hum", L"Netzbrummen bei 50 Hz", m_rough[0]},
        {"another note struck",
         [&] { return BarStrike({m_f4 * std::pow(2.0, 640.0 / 1200.0), 4.0 * m_f4 * std::pow(2.0, 640.0 / 1200.0)}, 7); },
         MenuFftSize65536, "far", L"", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_main->m_menuBar->Check(c.fftItem, true);
        Command(c.fftItem);
        ASSERT_TRUE(Strike(c.strike()));
        std::vector<std::string> codes;
        for (const cWarning& warning : m_main->m_shown.warnings)
            codes.push_back(warning.code);
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
        EXPECT_FALSE(Bench().m_hasStep) << Said();
        EXPECT_FALSE(Bench().m_madeButton->IsEnabled());
        EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith(c.status)) << m_main->m_statusBar->GetStatusText(0);
        EXPECT_FALSE(m_main->m_statusBar->GetStatusText(0).Contains(L"größere FFT")) << m_main->m_statusBar->GetStatusText(0);
        const cPartial* fundamental = nullptr;
        for (const cPartial& partial : m_main->m_shown.partials) {
            EXPECT_FALSE(partial.hum && partial.targetRatio != 0.0) << partial.frequency << " Hz";
            if (partial.targetRatio == 1.0)
                fundamental = &partial;
        }
        if (c.fundamental > 0.0) {
            ASSERT_NE(fundamental, nullptr);
            EXPECT_NEAR(Cents(fundamental->frequency, c.fundamental), 0.0, 0.1);
            EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
        }
    }
}

// A stored strike is read at its own concert pitch and against its own bar's target, however
// the window's are set now; the menu shows the bar's target while it is on the bench.
TEST_F(BenchLoop, AStoredStrikeKeepsItsOwnPitchAndTarget)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const int64_t id = m_main->m_shown.storedId;
    const std::vector<std::vector<wxString>> rows = AllRows(m_main->m_peakList);
    const wxString pitch = m_main->m_pitchText->GetLabel();
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetMarimba));
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuTargetXylophone));
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuTargetNone));

    m_main->ClearBench();
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuTargetXylophone));
    m_main->SetReferencePitch(441.5);
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    ASSERT_TRUE(m_main->ShowStoredStrike(id));
    EXPECT_EQ(AllRows(m_main->m_peakList), rows);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), pitch);
    // A change of pitch or target while it is shown leaves it as it was stored.
    m_main->SetReferencePitch(440.0);
    m_main->SetTargetRatios({});
    EXPECT_EQ(AllRows(m_main->m_peakList), rows);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), pitch);
    for (const cPartial& partial : m_main->m_shown.partials)
        if (partial.targetRatio != 0.0) {
            EXPECT_NEAR(partial.targetCents - partial.cents,
                        Cents(cNoteTable(442.0).NearestNote(partial.frequency).frequency, partial.targetFrequency), 1e-9);
        }

    // Stored without the bench while the menu says 1 : 3 : 6, a strike keeps its bar's target.
    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const std::vector<cStoredStrike> strikes = m_main->m_project->StrikesOf("F4");
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[1].settings.targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    EXPECT_GT(strikes[1].settings.intendedNote, 0.0);
}

TEST_F(BenchLoop, TheBenchAndTheToleranceAreRememberedWithTheProject)
{
    const std::string path = m_folder + "/Marimba.zelomar";
    ASSERT_TRUE(m_main->OpenProject(path));
    EXPECT_TRUE(Bench().m_onBench) << "reopened, the bar is on the bench again";
    m_main->SetTolerance(3.0);
    EXPECT_EQ(m_main->ToleranceInUse(), 3.0);
    cMain* main = Restart(m_main);
    ASSERT_TRUE(main->m_bench->m_onBench);
    EXPECT_EQ(main->m_bench->m_bar.name, "F4");
    EXPECT_EQ(main->m_bench->m_bar.tolerance, 3.0);
    EXPECT_EQ(main->m_settings.tolerance, 3.0);
    main->ClearBench();
    ASSERT_TRUE(main->OpenProject(path));
    EXPECT_FALSE(main->m_bench->m_onBench) << "taken off the bench, it stays off";
}

// "Temperatur …": the strike shown is read again as at 20 °C by the coefficient of the bar on
// the bench, and the status line says at which temperature; with no bar of known material on
// the bench nothing is converted, and the status line says that too.
TEST_F(BenchLoop, TheTemperatureConvertsTheStrikeShownAndTheStatusLineSaysSo)
{
    ASSERT_TRUE(Strike(signals::Strike({{m_rough[0], 0.4, 1.5}, {m_rough[1], 0.2, 3.0}, {m_rough[2], 0.1, 4.5}},
                                       65536, 70.0, 4)));
    const std::vector<cPartial> plain = m_main->m_shown.partials;
    ASSERT_FALSE(plain.empty());
    auto status = [&] { return m_main->m_statusBar->GetStatusText(1); };
    EXPECT_EQ(status().Find(L"\u00b0C"), wxNOT_FOUND) << status();

    // The dialog refuses what is no temperature and stays open; then takes 30 °C.
    bool refused = false;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgTemperature&>(shown);
        EXPECT_EQ(dialog.GetTitle(), "Temperatur");
        EXPECT_EQ(dialog.m_temperatureField->GetValue(), "") << "none set";
        EXPECT_EQ(dialog.m_referenceField->GetValue(), "20");
        dialog.m_temperatureField->SetValue("50,5");
        Press(dialog.m_okButton);
        refused = dialog.IsModal() && dialog.m_message->GetLabel().Contains(L"-20 bis 50");
        dialog.m_temperatureField->SetValue("30");
        Press(dialog.m_okButton);
    });
    Command(MenuTemperature);
    EXPECT_TRUE(refused);
    EXPECT_EQ(m_main->m_settings.reading.temperature, 30.0);
    EXPECT_TRUE(status().EndsWith(L"bei 20 \u00b0C (gemessen 30 \u00b0C)")) << status();
    ASSERT_EQ(m_main->m_shown.partials.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
        EXPECT_NEAR(1200.0 * std::log2(m_main->m_shown.partials[k].frequency / plain[k].frequency), 9.0, 1e-9) << k;

    // Beside the clock, with a decimal comma; remembered for the next start.
    m_main->m_settings.reading.clockPpm = 37.0;
    ASSERT_TRUE(m_main->SetTemperature(17.5, 20.0));
    EXPECT_TRUE(status().EndsWith(L"Uhr +37 ppm  \u00b7  bei 20 \u00b0C (gemessen 17,5 \u00b0C)")) << status();
    m_main->m_settings.reading.clockPpm = 0.0;
    EXPECT_FALSE(m_main->SetTemperature(51.0, 20.0));
    EXPECT_FALSE(m_main->SetTemperature(17.5, -21.0));
    EXPECT_EQ(m_main->m_settings.reading.temperature, 17.5);
    std::vector<wxString> reset;
    EXPECT_EQ(cSettingsStore::Load(cMain::SettingsPath(), reset).reading.temperature, 17.5);

    m_main->ClearBench();
    EXPECT_TRUE(status().EndsWith(L"gemessen 17,5 \u00b0C, nicht umgerechnet: kein Stabmaterial")) << status();
    ASSERT_EQ(m_main->m_shown.partials.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
        EXPECT_EQ(m_main->m_shown.partials[k].frequency, plain[k].frequency) << "as measured, " << k;

    ASSERT_TRUE(m_main->SetTemperature(cReadingSettings::kNoTemperature, 20.0));
    EXPECT_EQ(status().Find(L"\u00b0C"), wxNOT_FOUND) << status();
    EXPECT_EQ(cSettingsStore::Load(cMain::SettingsPath(), reset).reading.temperature, cReadingSettings::kNoTemperature);
}

// A strike near a corner of the bar on the bench, whose E/G is twice its material's: the
// window names every row by its mode in a column of its own, the targets on the bending
// modes, and the bar's E/G is measured from its twist and kept.
TEST_F(BenchLoop, ACornerStrikeIsNamedModeByModeAndMeasuresTheBarsEOverG)
{
    const cBar bar = m_main->m_bench->m_bar;
    cBarModel truth = bar.Model();
    truth.m_eOverG *= 2.0;
    const double scale = m_rough[0] / truth.Solve(1).frequencies[0];
    const std::vector<double> bending = truth.Solve(3).frequencies;
    const double torsion1 = scale * truth.SolveTorsion(1).frequencies[0];
    const std::vector<signals::Partial> corner = {{scale * bending[0], 0.3, 2.0},
                                                  {torsion1, 0.4, 3.0},
                                                  {scale * bending[1], 0.15, 4.0},
                                                  {scale * bending[2], 0.05, 6.0}};
    ASSERT_TRUE(Strike(signals::Strike(corner, 65536, 70.0, 5)));

    const std::vector<cPartial>& rows = m_main->m_shown.partials;
    const char* const names[] = {"Biegung 1", "Torsion 1", "Biegung 2", "Biegung 3"};
    const double ratios[] = {1.0, 0.0, 4.0, 10.0};
    for (std::size_t k = 0; k < corner.size(); ++k) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const cPartial& p) {
            return std::fabs(Cents(p.frequency, corner[k].frequency)) < 1.0;
        });
        ASSERT_NE(row, rows.end()) << corner[k].frequency << " Hz";
        EXPECT_EQ(row->modeText, names[k]);
        EXPECT_EQ(row->targetRatio, ratios[k]) << names[k];
        const unsigned line = static_cast<unsigned>(row - rows.begin());
        unsigned column = 0;
        while (column < m_main->m_peakList->GetColumnCount() &&
               m_main->m_peakList->GetColumn(column)->GetTitle() != L"Mode")
            ++column;
        ASSERT_LT(column, m_main->m_peakList->GetColumnCount()) << "a column \"Mode\"";
        EXPECT_EQ(m_main->m_peakList->GetTextValue(line, column), wxString::FromUTF8(names[k]));
    }
    EXPECT_NEAR(m_main->m_bench->m_bar.eOverGMeasured, truth.m_eOverG, 0.05 * truth.m_eOverG);
    cBar stored;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    EXPECT_EQ(stored.eOverGMeasured, m_main->m_bench->m_bar.eOverGMeasured);

    // The picture of it, where the screen holds the window wide enough for every column.
    Toggle(MenuViewProject);
    const wxRect rect(wxPoint(0, 0), wxSize(1900, 1000));
    if (wxRect(wxGetDisplaySize()).Contains(rect)) {
        m_main->SetSize(rect);
        ASSERT_TRUE(PumpUntilPlaced(m_main, rect));
        ASSERT_TRUE(PumpUntilDrawn(*m_main));
        ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, m_main->m_statusBar}));
        SaveScreenshot(m_main, "screenshot-modes.png");
    }
}

// The tube's length for the bar's note, at the temperature set, for the diameter given in
// the bar's dialog; no diameter, no tube line.
TEST_F(BenchLoop, TheStimmhilfeGivesTheTubeLengthForTheBarsNote)
{
    EXPECT_EQ(Bench().m_tubeText->GetLabel(), "");
    AnswerNextModal([](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_EQ(dialog.m_tubeField->GetValue(), "");
        EXPECT_EQ(dialog.m_centsPerDegreeField->GetValue(), "-0.9") << "the preset's";
        EXPECT_FALSE(dialog.m_centsPerDegreeField->IsEnabled());
        dialog.m_tubeField->SetValue("40,5");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    cBar bar;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", bar));
    EXPECT_EQ(bar.tubeDiameter, 40.5);
    auto expected = [&](double celsius, const wchar_t* shown) {
        wxString length = wxString::Format("%.1f", cResonatorTube::Length(m_f4, 40.5, celsius));
        length.Replace(".", ",");
        return L"Resonatorrohr \u00d8 40,5 mm: " + length + L" mm lang (bei " + shown + L" \u00b0C)";
    };
    EXPECT_EQ(Bench().m_tubeText->GetLabel(), expected(20.0, L"20"));
    ASSERT_TRUE(m_main->SetTemperature(27.5, 20.0));
    EXPECT_EQ(Bench().m_tubeText->GetLabel(), expected(27.5, L"27,5"));

    // A bar of own material takes its coefficient from the dialog; an empty diameter is none.
    AnswerNextModal([](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        dialog.m_materialChoice->SetSelection(static_cast<int>(std::size(kBarMaterials)));
        wxCommandEvent choose(wxEVT_CHOICE, dialog.m_materialChoice->GetId());
        choose.SetEventObject(dialog.m_materialChoice);
        dialog.m_materialChoice->ProcessWindowEvent(choose);
        EXPECT_TRUE(dialog.m_centsPerDegreeField->IsEnabled());
        dialog.m_centsPerDegreeField->SetValue("-7");
        Press(dialog.m_okButton);
        EXPECT_TRUE(dialog.m_message->GetLabel().Contains("Temperaturbeiwert")) << dialog.m_message->GetLabel();
        dialog.m_centsPerDegreeField->SetValue("-0,75");
        dialog.m_tubeField->SetValue("");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    ASSERT_TRUE(m_main->m_project->FindBar("F4", bar));
    EXPECT_EQ(bar.preset, "");
    EXPECT_EQ(bar.centsPerDegree, -0.75);
    EXPECT_EQ(bar.tubeDiameter, 0.0);
    EXPECT_EQ(Bench().m_tubeText->GetLabel(), "");
    EXPECT_EQ(m_main->ReadingInUse().centsPerDegree, -0.75);
    EXPECT_TRUE(m_main->m_statusBar->GetStatusText(1).EndsWith(L"bei 20 \u00b0C (gemessen 27,5 \u00b0C)"));
}

// Tuned to 1 : 4 : 10, the bar's torsion 2 lies 90 cents below its 10x partial: named beside
// the step with what would move it. Tuned to 1 : 4, nothing is named.
TEST_F(BenchLoop, AModeNearATunedPartialIsNamedWithItsLevers)
{
    ASSERT_TRUE(Strike(BarStrike({m_f4, 4.0 * m_f4, 10.0 * m_f4}, 1)));
    EXPECT_EQ(Said(), cBenchPanel::kDone);
    ASSERT_EQ(Bench().m_step.collisions.size(), 1u);
    EXPECT_EQ(Bench().m_step.collisions[0].levers.size(), 2u);
    const wxString text = Bench().m_collisionText->GetLabel();
    EXPECT_TRUE(text.StartsWith(L"Kollision: Torsion 2 (")) << text;
    EXPECT_TRUE(text.Contains(L"unter dem Teilton 10\u00d7")) << text;
    EXPECT_TRUE(text.Contains(L"Mitte 1 mm schmaler")) << text;
    EXPECT_TRUE(text.Contains(L"Mitte 0.5 mm d\u00fcnner")) << text;

    cBar twoPartials = ShapedBar("F4 1:4", "F4");
    twoPartials.ratios = {1.0, 4.0};
    ASSERT_TRUE(m_main->StoreBar(twoPartials));
    ASSERT_TRUE(Strike(BarStrike({m_f4, 4.0 * m_f4}, 2)));
    EXPECT_EQ(Said(), cBenchPanel::kDone);
    EXPECT_TRUE(Bench().m_step.collisions.empty());
    EXPECT_EQ(Bench().m_collisionText->GetLabel(), wxString());
}

TEST_F(BenchLoop, ATuningWithinTheToleranceIsDone)
{
    // +0.88, +1.46, +0.23 cents: in tune at 2, a step at 0.5.
    const double cents[] = {0.88, 1.46, 0.23};
    std::vector<double> f;
    const double ratios[] = {1.0, 4.0, 10.0};
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back(ratios[i] * m_f4 * std::pow(2.0, cents[i] / 1200.0));
    ASSERT_TRUE(Strike(BarStrike(f, 1)));
    m_main->SetTolerance(2.0);
    EXPECT_TRUE(Bench().m_step.done) << Said();
    EXPECT_EQ(Said(), cBenchPanel::kDone);
    m_main->SetTolerance(0.5);
    EXPECT_FALSE(Bench().m_step.done) << Said();
    for (const cBarCut& cut : Bench().m_step.cuts)
        EXPECT_GE(cut.depth, 0.1 - 1e-9);
}

} // namespace
