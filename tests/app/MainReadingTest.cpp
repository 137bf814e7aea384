// A strike read: the table of partials, the displays, the concert pitch and the targets.
#include "app/BenchPanel.h"
#include "app/DlgReferencePitch.h"
#include "app/DlgTargetRatios.h"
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
#include "dsp/Signals.h"
#include "plot/BarView.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"
#include "support/Audio.h"
#include "support/Bars.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace zelomar::test;

// Feeds made-up strikes of a bar to the main window and checks the table, the large note, the
// glance, the plots and the status line against values worked out beforehand. A test sets the
// window through its menus, dialogs or setters, hands it samples with Strike and then reads the
// widgets and the members behind them. Settings, bench and project live in the window, so the
// steps of a test build on each other and their order matters. Pitch, target, fine frequency and
// floor act on the strike already shown, while a new FFT size or window waits for the next one.
// Tests that create a project remove its folder at their end.
TEST_F(MainWindow, AStrikeBecomesNamedPartials)
{
    // Position 73 comes back as the level 0.73 in the level line at the end of this test.
    MoveSlider(73);
    ASSERT_TRUE(Strike(BarCapture()));

    // A bin is 48000 / 65536 = 0.732 Hz wide and the partials lie on bins 600, 2400 and 6000. With
    // A4 at 442 Hz, bin 600 is 439.45 Hz, 10 cents flat. Bin 6000 is 4394.53 Hz, nearer to the
    // semitone above C8, but without a target the names end at C8, hence +76.31.
    EXPECT_EQ(Rows(), (std::vector<std::vector<wxString>>{
                          {"A4", "439.45 Hz", "-10.00 Cent"},
                          {"A6", "1757.81 Hz", "-10.00 Cent"},
                          {"C8", "4394.53 Hz", "+76.31 Cent"},
                      }));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    // Red, since 10 cents flat is outside the 5 cents that count as in tune.
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(m_main->m_centText->GetLabel(), "-10.00 Cent");

    const cPlotSeries& wave = *m_main->m_liveAudioSeries;
    EXPECT_EQ(wave.m_pointCount, 65536);
    EXPECT_EQ(wave.m_xMin, 0.0);
    EXPECT_EQ(wave.m_xMax, 65536 * (1.0 / 48000.0));
    EXPECT_EQ(wave.m_yMin, -1.0);
    EXPECT_EQ(wave.m_yMax, 1.0);
    // The plot's own series is checked beside the window's, so data that stopped short of the plot
    // would show here.
    EXPECT_EQ(m_main->m_liveAudioPlot->m_series[0].m_pointCount, 65536);

    const cPlotSeries& spectrum = *m_main->m_fftSeries;
    EXPECT_EQ(spectrum.m_pointCount, 32768);
    // Exact equality is possible because 600 times 0.732421875 has no rounding error in binary.
    EXPECT_EQ(spectrum.m_points[600].first, 439.453125);
    EXPECT_EQ(spectrum.m_xMin, 1.0);
    EXPECT_EQ(spectrum.m_xMax, 100000.0);
    EXPECT_GT(spectrum.m_yMax, 1000.0);
    EXPECT_EQ(m_main->m_fftPlot->m_xLabels,
              Texts({"+1e+00", "+1e+01", "+1e+02", "+1e+03", "+1e+04", "+1e+05"}));

    // The level line follows the slider's position with every capture.
    EXPECT_EQ(m_main->m_levelSeries->m_points,
              (std::vector<std::pair<double, double>>{{0.0, 0.73f}, {65536 / 48000.0, 0.73f}}));
    // Series 0 of this plot is the wave, series 1 the level line.
    EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, m_main->m_levelSeries->m_points);
}

// Checks when the two settings take hold and that neither loses a capture on the way. Toggling
// fine frequency must leave the waiting capture in the recorder and keep the FFT engine, which is
// compared by its address.
TEST_F(MainWindow, FineFrequencyAndLevelFloorApplyFromTheNextCapture)
{
    ASSERT_TRUE(Strike(BarCapture()));
    const auto before = Rows();
    const cFFT* engine = m_main->m_fft.get();
    // Bin 600.4 lies between two bins. Read by whole bins it would give 439.45 Hz again, so the
    // first row can change only if this capture is read between the bins.
    zelomar::test::PutCapture(*m_main, BarCapture(65536, 600.4));
    // Checked while a capture waits: the rows shown stay, the waiting capture is kept and
    // read between the bins, the engine stays.
    m_main->m_timer->Stop();
    // The timer is stopped before this, so no cycle can take the waiting capture between the
    // toggle and the checks. The bar shown lies on whole bins, and its rows read the same with
    // fine frequency on or off.
    Toggle(MenuFineFrequency);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(m_main->m_recorder->HasCapture());
    EXPECT_EQ(m_main->m_fft.get(), engine);
    m_main->m_timer->Start(cMain::kTimerInterval);
    ASSERT_TRUE(PumpUntil([&] { return !m_main->m_recorder->HasCapture(); }));
    // Bin 600.4 at 48 kHz: 439.746 Hz, -8.85 cents from A4.
    EXPECT_EQ(Rows()[0], (std::vector<wxString>{"A4", "439.75 Hz", "-8.85 Cent"}));

    // Back to whole bins; the same bar must give the rows it gave at the start.
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Rows(), before);

    // A hum 50 dB below the bar is its lowest peak, until the floor leaves it out.
    std::vector<double> hummed = BarCapture();
    // 0.00316 is -50 dB, relative to the bar's 0.5. The hum makes 200 full cycles in the capture,
    // so it lies on bin 200, 146.5 Hz, which is D3 at A4 = 442 Hz.
    for (std::size_t i = 0; i < hummed.size(); ++i)
        hummed[i] += 0.5 * 0.00316 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 65536.0);
    ASSERT_TRUE(Strike(hummed));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "D3");
    // A floor of 60 dB keeps the hum at -50 dB, 40 dB drops it, and Off brings it back. Ending
    // with Off shows that the 40 dB floor leaves nothing behind.
    for (int id : {MenuFloor60, MenuFloor40, MenuFloorOff}) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        ASSERT_TRUE(Strike(hummed));
        // The large note is the lowest partial left, so it moves from D3 to A4 when the hum is
        // dropped.
        EXPECT_EQ(m_main->m_noteText->GetLabel(), id == MenuFloor40 ? "A4" : "D3") << id;
    }
}

// Follows the concert pitch from its starting value through the dialog into the note table, the
// label and the next reading, then back to 442 Hz, where the first rows must return unchanged.
TEST_F(MainWindow, ConcertPitch)
{
    EXPECT_EQ(m_main->m_referencePitch, 442.0);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 442.0 Hz");
    ASSERT_TRUE(Strike(BarCapture()));
    const auto at442 = Rows();

    // The dialog shows the pitch in use and offers 400.0 to 480.0 in steps of 0.1.
    struct Answer
    {
        double typed;
        bool ok;
        double expected;
    };
    // The rows form a chain, each dialog opening with the pitch the row before left behind. 399.9
    // and 480.1 end on the nearest limit, the cancelled 415.3 keeps 480.0, and the last row leaves
    // 440.0 for the bar read after the loop.
    const Answer answers[] = {{440.0, true, 440.0}, {400.0, true, 400.0}, {480.0, true, 480.0},
                              {399.9, true, 400.0}, {480.1, true, 480.0}, {415.3, false, 480.0},
                              {440.0, true, 440.0}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.typed);
        // Taken before the command, which changes the pitch before it returns.
        const double before = m_main->m_referencePitch;
        double shown = 0.0;
        // The answer has to be in place before the command is sent: the command stays inside the
        // modal dialog until a button ends it, and this function runs in the meantime.
        AnswerNextModal([&](wxDialog& shownDialog) {
            auto& dialog = static_cast<cDlgReferencePitch&>(shownDialog);
            shown = dialog.m_pitchField->GetValue();
            EXPECT_EQ(dialog.m_pitchField->GetMin(), 400.0);
            EXPECT_EQ(dialog.m_pitchField->GetMax(), 480.0);
            EXPECT_EQ(dialog.m_pitchField->GetIncrement(), 0.1);
            // A value set by code is brought into the range by the field. Text typed by hand goes
            // another way, which the next test covers.
            dialog.m_pitchField->SetValue(answer.typed);
            Press(answer.ok ? dialog.m_okButton : dialog.m_cancelButton);
        });
        Command(MenuReferencePitch);
        EXPECT_DOUBLE_EQ(shown, before);
        EXPECT_EQ(m_main->m_referencePitch, answer.expected);
        // The note table holds a pitch of its own, and names and cents come from there; a change
        // that missed it would alter the label but not the readings.
        EXPECT_EQ(m_main->m_noteTable->m_referencePitch, answer.expected);
        EXPECT_EQ(m_main->m_pitchText->GetLabel(), wxString::Format("A4 = %.1f Hz", answer.expected));
    }

    // A bar tuned to A4 = 440 Hz reads in tune at 440 (bin 600.75), 7 cents flat at 442.
    ASSERT_TRUE(Strike(BarCapture(65536, 600.75)));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    // Without fine frequency the peak at 600.75 is read as bin 601, so the bar shows +0.73 cents
    // although it was made almost exactly in tune.
    EXPECT_EQ(m_main->m_centText->GetLabel(), "+0.73 Cent");  // bin 601: 440.19 Hz
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(0, 255, 0));

    m_main->SetReferencePitch(442.0);
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Rows(), at442);
}

// Types text into the pitch field, once pressing Ok straight away and once leaving the field
// first. A refused text must keep the dialog open, stay as typed and show its reason, until a
// pitch in range is typed over it.
TEST_F(MainWindow, ThePitchTypedIsReadAsTypedAndRefusedOutsideItsRange)
{
    struct Typed
    {
        const char* text;
        // Zero can stand for refusal because it lies far outside 400 to 480 and so is no valid
        // answer.
        double taken;  // 0: refused with this message
        const wchar_t* message;
    };
    // A comma or a point separates the decimals, and blanks around the number are ignored. A
    // number out of range and a text that is no number get different messages. "4,4e2" would be
    // 440 in exponent form but counts as no number.
    const Typed typed[] = {
        {"441,5", 441.5, L""},
        {" 439.9 ", 439.9, L""},
        {"480", 480.0, L""},
        {"400,0", 400.0, L""},
        {"500", 0.0, L"\u201e500\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"39,5", 0.0, L"\u201e39,5\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"480,1", 0.0, L"\u201e480,1\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"4,4e2", 0.0, L"\u201e4,4e2\u201c ist keine Zahl. Bitte einen Kammerton von 400.0 \u2013 480.0 Hz eingeben."},
        {"", 0.0, L"\u201e\u201c ist keine Zahl. Bitte einen Kammerton von 400.0 \u2013 480.0 Hz eingeben."},
    };
    for (const Typed& t : typed) {
        for (const bool focusLeaves : {false, true}) {
            SCOPED_TRACE(wxString::Format("\"%s\", focus leaves: %d", t.text, focusLeaves).utf8_string());
            // Each pass starts at 442.0, since the pass before left another pitch behind.
            m_main->SetReferencePitch(442.0);
            bool stayedOpen = false;
            wxString left, message, shownText;
            AnswerNextModal([&](wxDialog& shown) {
                auto& dialog = static_cast<cDlgReferencePitch&>(shown);
                TypePitch(dialog, t.text, focusLeaves);
                // Said when the field is left, not while typing: "4" is on its way to "441,5".
                left = dialog.m_message->GetLabel();
                Press(dialog.m_okButton);
                // An accepted text has closed the dialog by now, and its controls must not be used
                // further; the rest is for refused texts.
                if (!dialog.IsModal())
                    return;
                // Refused: still open, the text as typed beside the reason, and "Ok" again
                // does not take the old value instead.
                stayedOpen = true;
                message = dialog.m_message->GetLabel();
                shownText = dialog.m_pitchField->GetTextValue();
                // Ok a second time with the text untouched: it must be refused again.
                Press(dialog.m_okButton);
                EXPECT_TRUE(dialog.IsModal());
                // A pitch in range typed over the refused one must clear the message, and Ok must
                // then take it.
                TypePitch(dialog, "443,2", focusLeaves);
                EXPECT_EQ(dialog.m_message->GetLabel(), "");
                Press(dialog.m_okButton);
                if (dialog.IsModal()) {
                    ADD_FAILURE() << "a pitch in range refused";
                    // Without this a wrongly refused pitch would leave the dialog open, and the
                    // command below would not return.
                    dialog.EndModal(wxID_CANCEL);
                }
            });
            Command(MenuReferencePitch);
            EXPECT_EQ(stayedOpen, t.taken == 0.0);
            // The message stands before Ok only if the field was left; a text in range has an
            // empty message either way.
            EXPECT_EQ(left, focusLeaves ? t.message : L"");
            EXPECT_EQ(message, t.message);
            if (stayedOpen) {
                EXPECT_EQ(shownText, t.text);
            }
            // A refused text ends at 443.2, the pitch typed after it.
            EXPECT_EQ(m_main->m_referencePitch, t.taken == 0.0 ? 443.2 : t.taken);
        }
    }
}

std::vector<wxString> ColumnTitles(wxDataViewListCtrl* list)
{
    std::vector<wxString> titles;
    for (unsigned c = 0; c < list->GetColumnCount(); ++c)
        titles.push_back(list->GetColumn(c)->GetTitle());
    return titles;
}

// Goes through the targets in turn: marimba, marimba with fine frequency, xylophone and none.
// Target columns, glance and colours must follow each change, and the last step must give back the
// plain table.
TEST_F(MainWindow, TuningTargetColumnsAndGlance)
{
    // Partials at 4 and 10 times the fundamental's bin: with the fundamental at bin 600
    // (A4 - 10 cents), 4 x A4 lies 10 cents above the 4 x 600 bin's frequency.
    m_main->m_menuBar->Check(MenuTargetMarimba, true);
    // Checking a menu item in code sends no event, so the command is sent as well; it is what sets
    // the target.
    Command(MenuTargetMarimba);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    EXPECT_EQ(ColumnTitles(m_main->m_peakList),
              (std::vector<wxString>{"Note", "Frequenz", "Cent", "Ziel", "Sollfrequenz", "Abweichung"}));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_EQ(m_main->m_peakList->GetItemCount(), 3);
    auto cell = [&](int row, unsigned column) {
        return m_main->m_peakList->GetTextValue(static_cast<unsigned>(row), column);
    };
    // Target frequencies are multiples of the note's own 442 Hz, not of the 439.45 Hz measured: 4
    // x 442 = 1768. The third partial stands at +76.31 from C8 in the cent column, yet at -10.00
    // from its target of 4420 Hz.
    const wchar_t* expected[3][3] = {{L"1\u00d7", L"442.00 Hz", L"-10.00 Cent"},
                                     {L"4\u00d7", L"1768.00 Hz", L"-10.00 Cent"},
                                     {L"10\u00d7", L"4420.00 Hz", L"-10.00 Cent"}};
    for (int r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(cell(r, 3 + c), expected[r][c]) << r << " " << c;
    }
    // Three ratios give two texts, because the fundamental is the large note itself.
    ASSERT_EQ(m_main->m_targetTexts.size(), 2u);
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"4\u00d7  -10.00 Cent");
    EXPECT_EQ(m_main->m_targetTexts[1]->GetLabel(), L"10\u00d7  -10.00 Cent");
    EXPECT_EQ(m_main->m_targetTexts[0]->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(m_main->m_targetTexts[0]->IsShownOnScreen());

    // What a tuner sees: a C5 bar read between the bins, its fundamental in tune, the first
    // overtone 2 cents sharp, the second 12 cents flat.
    m_main->m_menuBar->Check(MenuFineFrequency, true);
    Command(MenuFineFrequency);
    // Index 48 of the table is A4, so 51, three semitones up, is C5.
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // A factor of 2^(c / 1200) shifts a frequency by c cents.
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    ASSERT_TRUE(Strike(signals::Strike(bar, 65536, 70.0, 1)));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "C5");
    // The overtone is measured from 4 times the nominal C5. Measured from the bar's own
    // fundamental, which is 0.8 cents sharp, it would read +1.20.
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"4\u00d7  +2.00 Cent");
    // The overtones in the glance have a darker green for in tune than the large note's (0, 255,
    // 0).
    EXPECT_EQ(m_main->m_targetTexts[0]->GetForegroundColour(), wxColour(0, 160, 0));
    EXPECT_EQ(m_main->m_targetTexts[1]->GetLabel(), L"10\u00d7  -12.00 Cent");
    // The window must have drawn the new values before the picture is taken.
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    SaveScreenshot(m_main, "screenshot-target.png");
    // The steps that follow expect readings by whole bins again.
    Toggle(MenuFineFrequency);

    // A xylophone target: 3 : 1 and 6 : 1 have no partial here.
    m_main->m_menuBar->Check(MenuTargetXylophone, true);
    Command(MenuTargetXylophone);
    ASSERT_TRUE(Strike(BarCapture()));
    // The bar's partials lie at 1, 4 and 10 times the fundamental. The rows without a ratio keep
    // empty target cells, and the ratio without a partial shows a dash in the glance.
    EXPECT_EQ(cell(0, 3), L"1\u00d7");
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_EQ(cell(2, 5), "");
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"3\u00d7  \u2013");

    // "Kein Stimmziel": the three columns of old, and the rows of old.
    m_main->m_menuBar->Check(MenuTargetNone, true);
    Command(MenuTargetNone);
    EXPECT_EQ(ColumnTitles(m_main->m_peakList), (std::vector<wxString>{"Note", "Frequenz", "Cent"}));
    EXPECT_TRUE(m_main->m_targetTexts.empty());
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Rows(), (std::vector<std::vector<wxString>>{{"A4", "439.45 Hz", "-10.00 Cent"},
                                                          {"A6", "1757.81 Hz", "-10.00 Cent"},
                                                          {"C8", "4394.53 Hz", "+76.31 Cent"}}));
}

// Enters bad lists in one dialog and then cancels, which must leave both target and menu mark
// alone. A second dialog then takes a valid list.
TEST_F(MainWindow, CustomRatiosRefusedUntilTheyAreARatioList)
{
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    // Each text breaks a different rule, and a fragment of the message is enough to tell which
    // rule refused it.
    const std::pair<const char*, const wchar_t*> refused[] = {
        {"", L"Bitte Verhältnisse eingeben"}, {"0", L"größer als 0"},
        {"1 : 4 : 3", L"aufsteigen"}, {"2 : 4", L"erste Verhältnis muss 1"},
        {"1 : 2 : 3 : 4 : 5 : 6 : 7 : 8 : 9", L"Höchstens 8"},
        {"1 : a : 4", L"keine Zahl"}, {"1,4,10", L"Komma"}};
    bool stayedOpen = true;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgTargetRatios&>(shown);
        // The field starts with 1 : 4 : 10 although 1 : 3 : 6 is in use.
        EXPECT_EQ(dialog.m_ratioField->GetValue(), "1 : 4 : 10");
        for (const auto& [text, message] : refused) {
            dialog.m_ratioField->SetValue(text);
            Press(dialog.m_okButton);
            // Gathered over all the texts, so that one that closed the dialog still shows after
            // the command returns.
            stayedOpen = stayedOpen && dialog.IsModal();
            EXPECT_TRUE(dialog.m_message->GetLabel().Contains(message)) << text;
        }
        Press(dialog.m_cancelButton);
    });
    m_main->m_menuBar->Check(MenuTargetCustom, true);
    Command(MenuTargetCustom);
    EXPECT_TRUE(stayedOpen);
    // Cancelled: the xylophone target stays, and its mark.
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    // The mark was moved to the custom item before the dialog opened, so cancelling has to move it
    // back.
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetXylophone));

    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgTargetRatios&>(shown);
        dialog.m_ratioField->SetValue("1 : 2.5 : 4.75 : 20");
        Press(dialog.m_okButton);
    });
    m_main->m_menuBar->Check(MenuTargetCustom, true);
    Command(MenuTargetCustom);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 2.5, 4.75, 20.0}));
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetCustom));
    // Four ratios give three overtones in the glance; the number of columns does not depend on the
    // length of the list.
    EXPECT_EQ(m_main->m_targetTexts.size(), 3u);
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
}

// Follows the decay time from the table into a stored strike and over a restart. The column needs
// both its own menu item and fine frequency.
TEST_F(MainWindow, TheDecayColumnComesWithFineFrequencyAndGoesWhereTheRowsGo)
{
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // Decay rates per second: 60 dB in ln(1000) / rate seconds.
    const std::vector<signals::Partial> bar = {{c5, 0.6, 4.0}, {4.0 * c5, 0.3, 10.0}, {10.0 * c5, 0.15, 16.0}};
    const std::vector<double> capture = signals::Strike(bar, 65536, 60.0, 6);
    Toggle(MenuShowDecay);
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 3u) << "no decay without fine frequency";
    // No new strike is needed: the toggle reads the strike shown again and adds the columns.
    Toggle(MenuFineFrequency);
    // After the uncertainty and the beat, which every fine reading has.
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(3)->GetTitle(), L"\u00b1");
    EXPECT_EQ(m_main->m_peakList->GetColumn(4)->GetTitle(), "Schwebung");
    EXPECT_EQ(m_main->m_peakList->GetColumn(5)->GetTitle(), "Abklingzeit");
    ASSERT_EQ(m_main->m_peakList->GetItemCount(), 3);
    for (unsigned r = 0; r < 3; ++r) {
        double seconds = 0.0;
        // The cell holds number and unit. ToCDouble expects a decimal point whatever the locale.
        ASSERT_TRUE(m_main->m_peakList->GetTextValue(r, 5).BeforeFirst(' ').ToCDouble(&seconds));
        // Two percent of the true time are allowed, about 0.035 s for the slowest partial.
        EXPECT_NEAR(seconds, std::log(1000.0) / bar[r].decay, 0.02 * std::log(1000.0) / bar[r].decay) << r;
        EXPECT_TRUE(m_main->m_peakList->GetTextValue(r, 5).EndsWith(" s"));
    }
    // With a target it stays the last column.
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    // Nine are three for the note, three for the target, then uncertainty, beat and decay time.
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 9u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(8)->GetTitle(), "Abklingzeit");

    // Stored, the rows keep it.
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    ASSERT_TRUE(m_main->StoreStrike("C5"));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].rows.size(), 3u);
    EXPECT_NEAR(stored[0].rows[0].decaySeconds, std::log(1000.0) / 4.0, 0.02 * std::log(1000.0) / 4.0);

    // Unchecked, the table is as it was; the choice comes back at the next start.
    Toggle(MenuShowDecay);
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 8u);
    // Checked again before the restart, since it is the checked state that must come back.
    Toggle(MenuShowDecay);
    cMain* main = Restart(m_main);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuShowDecay));
    std::filesystem::remove_all(folder);
}

TEST_F(MainWindow, InTuneMeansStrictlyWithinFiveCents)
{
    // The first peak's frequency is bin 600 times the bin width the cycle reads; the width
    // is set so that the deviation from A4 lies next to the border. No frequency lies at
    // exactly +-5 cents in double precision (the deviation moves by hundreds of its rounding
    // steps from one frequency to the next), so the border is checked from both sides with
    // the deviations closest to it.
    const cNote a4 = m_main->m_noteTable->m_notes[48];
    // Computes the deviation as the reading does, from bin 600 times the width, so that both round
    // alike.
    auto cents = [&](double width) { return m_main->m_noteTable->Cents(600 * width, a4); };
    // The widths whose deviations are the nearest below and at or above `border`.
    auto bracket = [&](double border) {
        // The formula lands close to the border but may round to either side. The search first
        // climbs until the deviation reaches the border, then steps down one representable number
        // at a time until it falls below.
        double above = a4.frequency * std::pow(2.0, border / 1200.0) / 600.0;
        while (cents(above) < border)
            above = std::nextafter(above, 1e9);
        double below = std::nextafter(above, 0.0);
        while (cents(below) >= border)
            below = std::nextafter(below, 0.0);
        return std::make_pair(below, above);
    };
    const auto [belowPlus5, abovePlus5] = bracket(5.0);
    const auto [belowMinus5, aboveMinus5] = bracket(-5.0);
    // Makes sure that no width lies on the border itself, so that each case has one right colour.
    ASSERT_LT(cents(belowPlus5), 5.0);
    ASSERT_GT(cents(abovePlus5), 5.0);
    ASSERT_LT(cents(belowMinus5), -5.0);
    ASSERT_GT(cents(aboveMinus5), -5.0);

    struct Case { double width; const char* text; wxColour colour; };
    // The colour follows the exact deviation, not the text: +5.00 can be green or red. 4.996 is in
    // tune although it is printed as +5.00.
    const Case cases[] = {
        {bracket(4.996).second, "+5.00 Cent", wxColour(0, 255, 0)},  // reads +5.00, in tune
        {belowPlus5, "+5.00 Cent", wxColour(0, 255, 0)},
        {abovePlus5, "+5.00 Cent", wxColour(255, 0, 0)},
        {aboveMinus5, "-5.00 Cent", wxColour(0, 255, 0)},
        {belowMinus5, "-5.00 Cent", wxColour(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cents(c.width));
        // The peak stays on bin 600 and the changed width alone moves its frequency: 0.7388 Hz
        // instead of 0.7324 puts it near 443.28 Hz, 5 cents above A4.
        m_main->m_fft->m_binWidth = c.width;
        ASSERT_TRUE(Strike(BarCapture()));
        EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
        EXPECT_EQ(m_main->m_centText->GetLabel(), c.text);
        EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), c.colour);
    }
}

// The texts of the glance beside the note.
std::vector<wxString> Glance(cMain& main)
{
    std::vector<wxString> texts;
    for (wxStaticText* text : main.m_targetTexts)
        texts.push_back(text->GetLabel());
    return texts;
}

// Stores a strike, sets the window differently and then selects the strike. The displays must show
// it as it was read when stored, while the live settings stay as they are.
TEST_F(MainWindow, EveryDisplayBelongsToTheStrikeShown)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    // Stored at 16384 points, read between the bins against 1 : 4 : 10 at 442 Hz.
    Command(MenuFftSizeFirst + 3);
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    // The strike has as many samples as the FFT size just chosen.
    ASSERT_TRUE(Strike(signals::Strike(bar, 16384, 70.0, 1)));
    // Copied from the widgets before the settings change, as the measure for the selection later.
    const auto storedRows = AllRows(m_main->m_peakList);
    const auto storedGlance = Glance(*m_main);
    ASSERT_EQ(storedGlance.size(), 2u);
    ASSERT_TRUE(m_main->StoreStrike("C5"));

    // The window set otherwise: another size, target and pitch; a live strike read so.
    Command(MenuFftSize65536);
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    m_main->SetReferencePitch(415.0);
    ASSERT_TRUE(Strike(BarCapture()));
    // No partial answers 3 : 1, which proves that the glance has left the stored reading before
    // the selection brings it back.
    EXPECT_EQ(Glance(*m_main)[0], L"3\u00d7  \u2013");

    m_main->m_barList->SelectRow(0);
    // The event carries no item, so the row has to be selected before it is sent.
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    m_main->m_barList->ProcessWindowEvent(select);
    EXPECT_EQ(AllRows(m_main->m_peakList), storedRows);
    EXPECT_EQ(Glance(*m_main), storedGlance);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 442.0 Hz");
    // 16384 samples last 0.34 s, the 65536 of the live strike 1.37 s, so an axis left from the
    // live strike would be noticed.
    const double stored = 16384 * (1.0 / 48000.0);
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, stored);
    EXPECT_EQ(m_main->m_liveAudioPlot->m_xMax, stored) << "the time axis of the strike shown";
    // The live settings are untouched.
    EXPECT_EQ(m_main->m_referencePitch, 415.0);
    EXPECT_EQ(m_main->m_fftSize, 65536u);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetXylophone));

    // A recording at 44.1 kHz: its own rate spans the level line.
    const std::string path = zelomar::test::TempPath("other-rate.wav");
    ASSERT_TRUE(zelomar::test::WriteSoundFile(path, zelomar::test::BarRecording(44100, 0.3, 2.0), 1, 44100,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    MoveSlider(30);
    ASSERT_TRUE(m_main->OpenRecording(path));
    // 65536 samples at 44.1 kHz last 1.49 s; at the live rate they would last 1.37 s.
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, 65536 * (1.0 / 44100.0));
    EXPECT_EQ(m_main->m_shown.settings.sampleRate, 44100u);
    EXPECT_EQ(m_main->m_sampleRate, 48000u);
    std::filesystem::remove(path);

    // Deleting the strike shown clears the displays.
    m_main->m_barList->SelectRow(0);
    m_main->m_barList->ProcessWindowEvent(select);
    // The answer to the question has to be prepared before the button is pressed, because the
    // press waits for it.
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(m_main->m_deleteButton);
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "-");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "- cent");
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    // The opened recording was shown but not stored, so the list is empty once its one strike is
    // gone.
    EXPECT_EQ(m_main->m_barList->GetItemCount(), 0);
    std::filesystem::remove_all(folder);
}

// Changes one setting after another with a single strike on display. After each, the table must
// equal what a new reader makes of the same samples with the settings now in force.
TEST_F(MainWindow, ASettingChangeReadsTheStrikeShownAgain)
{
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    std::vector<double> capture = signals::Strike({{c5 * std::pow(2.0, 3.1 / 1200.0), 0.6, 1.5},
                                                   {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                                   {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}},
                                                  65536, 70.0, 4);
    // A hum 50 dB below, which the floor leaves out.
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] += 0.6 * 0.00316 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 65536.0);
    ASSERT_TRUE(Strike(capture));
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    // The changes add up: the target is read at the new pitch, the floor with target and fine
    // frequency. The pitch comes first, so its label says 440.0 throughout.
    const Change changes[] = {
        {"pitch", [&] { m_main->SetReferencePitch(440.0); }},
        {"target", [&] { m_main->SetTargetRatios({1.0, 4.0, 10.0}); }},
        {"fine frequency", [&] { Toggle(MenuFineFrequency); }},
        {"floor", [&] { m_main->m_menuBar->Check(MenuFloor40, true); Command(MenuFloor40); }},
        {"no target", [&] { m_main->m_menuBar->Check(MenuTargetNone, true); Command(MenuTargetNone); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // The new reader has seen no earlier setting, so anything the window keeps from its former
        // reading shows as a difference.
        cReader fresh(m_main->m_settings.reading);
        fresh.Read(capture);
        std::vector<std::vector<wxString>> expected;
        for (const cPartial& p : fresh.m_analysis.m_partials) {
            expected.emplace_back();
            for (const std::string* cell : {&p.noteText, &p.frequencyText, &p.centText, &p.targetText,
                                            &p.targetFrequencyText, &p.targetCentText})
                expected.back().push_back(wxString::FromUTF8(*cell));
            // Without a target the last three cells have no columns. They are cut before the fine
            // columns are added, which follow the target when there is one.
            if (m_main->m_settings.reading.targetRatios.empty())
                expected.back().resize(3);
            if (m_main->m_settings.reading.fineFrequency) {
                expected.back().push_back(wxString::Format("%.2f", p.uncertaintyCents));
                // A partial without a beat has an empty cell, not 0.00 Hz.
                expected.back().push_back(p.beatHz > 0.0 ? wxString::Format("%.2f Hz", p.beatHz) : wxString());
            }
        }
        // Also guards the access to the first partial below.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(AllRows(m_main->m_peakList), expected);
        EXPECT_EQ(m_main->m_noteText->GetLabel(), wxString::FromUTF8(fresh.m_analysis.m_partials[0].noteText));
        EXPECT_EQ(m_main->m_centText->GetLabel(), wxString::FromUTF8(fresh.m_analysis.m_partials[0].centText));
        EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 440.0 Hz");
    }

    // A new size or window leaves the reading shown, and says that it waits for the next strike.
    const auto rows = AllRows(m_main->m_peakList);
    for (int id : std::vector<int>{MenuWindowHamming, MenuFftSizeFirst + 4}) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        EXPECT_EQ(AllRows(m_main->m_peakList), rows);
        EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Neue FFT-Einstellung gilt ab dem nächsten Anschlag");
    }
    // At 32768 points a bin is 1.46 Hz wide, so bin 300 is the same 439.45 Hz that bin 600 was.
    // The strike read with the new size ends the message.
    ASSERT_TRUE(Strike(BarCapture(32768, 300.0)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

TEST_F(MainWindow, AWarningGoesWithTheStrikeItBelongsTo)
{
    ASSERT_TRUE(Strike(BarCapture()));
    // Silence holds no partial: the message concerns this strike while the displays still show the
    // one before.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Kein Teilton im letzten Anschlag \u2013 Anzeige vom vorigen");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");

    // The strongest partial is at 70 Hz, below the 93 Hz of the message; the one at 1100 Hz is
    // much weaker.
    ASSERT_TRUE(Strike(signals::Strike({{70.0, 0.6, 2.0}, {1100.0, 0.05, 4.0}}, 65536, 70.0, 2)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    // Read again at another pitch, it is still that strike's warning.
    m_main->SetReferencePitch(440.0);
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// Takes one capture with a loud hum through a bar on the bench, an empty bench, stored strikes and
// a new project. With the bar on the bench its intended note and ratios rule the reading; without
// it the window's own target does.
TEST_F(MainWindow, TargetsHangOnTheBarsIntendedNoteWhateverElseSounds)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    const double f4 = m_main->m_noteTable->Find("F4")->frequency;
    // A 150 Hz hum louder than the bar, and the bar 60 cents sharp: read without a bar on
    // the bench, the hum is no partial of the bar: the bar's fundamental is shown large, as
    // the note nearest to it.
    std::vector<signals::Partial> partials = {{150.0, 0.6, 0.2},
                                              {f4 * std::pow(2.0, 60.0 / 1200.0), 0.4, 1.5},
                                              {4.0 * f4 * std::pow(2.0, 45.0 / 1200.0), 0.2, 3.0},
                                              {10.0 * f4 * std::pow(2.0, -70.0 / 1200.0), 0.1, 5.0}};
    const std::vector<double> capture = signals::Strike(partials, 65536, 70.0, 3);
    // Differs from the bar's 1 : 4 : 10, so the ratios in use tell whose target applies.
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    ASSERT_TRUE(Strike(capture));
    // 60 cents above F4 is only 40 below the next semitone, so without a bar the note is not F4.
    EXPECT_EQ(m_main->m_noteText->GetLabel(), m_main->m_noteTable->NearestNote(f4 * std::pow(2.0, 60.0 / 1200.0)).name);
    for (const cPartial& row : m_main->m_shown.partials)
        EXPECT_EQ(row.hum, std::abs(row.frequency - 150.0) < 1.0) << row.frequency;
    // The reading without a bar, which must return once the bench is empty.
    const auto before = AllRows(m_main->m_peakList);

    // Storing the bar also puts it on the bench, as title and bar text show.
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba \u2013 F4 rechts");
    EXPECT_TRUE(m_main->m_reading->m_barText->IsShown());
    EXPECT_EQ(m_main->m_reading->m_barText->GetLabel(), "F4 rechts");
    // The strike shown is read again against the bar: its target, not the xylophone's.
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    // Each ratio answered by the bar's partial, the hum by none.
    const std::pair<double, double> expected[] = {{1.0, 60.0}, {4.0, 45.0}, {10.0, -70.0}};
    // Points into the partials shown, so it is used before the next strike replaces them.
    const cPartial* fundamental = nullptr;
    for (const auto& [ratio, cents] : expected) {
        const cPartial* answer = nullptr;
        for (const cPartial& row : m_main->m_shown.partials)
            if (row.targetRatio == ratio)
                answer = &row;
        ASSERT_NE(answer, nullptr) << ratio;
        // The target is a multiple of the intended F4, not of the fundamental measured 60 cents
        // above it.
        EXPECT_EQ(answer->targetFrequency, ratio * f4) << ratio;
        EXPECT_NEAR(answer->targetCents, cents, 0.05) << ratio;
        fundamental = ratio == 1.0 ? answer : fundamental;
    }
    for (const cPartial& row : m_main->m_shown.partials) {
        if (std::abs(row.frequency - 150.0) < 1.0) {
            EXPECT_EQ(row.targetRatio, 0.0) << "the hum";
        }
    }
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    // The large cent figure is the distance from the target, +60, not from the nearest note.
    EXPECT_EQ(m_main->m_centText->GetLabel(), wxString::FromUTF8(fundamental->targetCentText));
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(255, 0, 0));
    ASSERT_EQ(m_main->m_targetTexts.size(), 2u);
    EXPECT_TRUE(m_main->m_targetTexts[0]->GetLabel().StartsWith(L"4\u00d7  +45.0")) << m_main->m_targetTexts[0]->GetLabel();
    EXPECT_TRUE(m_main->m_targetTexts[1]->GetLabel().StartsWith(L"10\u00d7  -70.0"));
    // A live strike too.
    const wxString cents = m_main->m_centText->GetLabel();
    EXPECT_TRUE(cents.StartsWith("+60.0")) << cents;
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);

    // Taken off the bench, the strike shown reads as before; put back, against the bar.
    m_main->ClearBench();
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");
    EXPECT_EQ(AllRows(m_main->m_peakList), before);
    // The bar is found although the case of its name differs.
    ASSERT_TRUE(m_main->PutOnBench("f4 RECHTS"));
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);

    // Stored and chosen again in the project view, the strike is read against the bar too.
    ASSERT_TRUE(m_main->StoreStrike("F4 rechts"));
    // Both strikes hold the same samples; the name they are stored under alone decides how they
    // are read.
    ASSERT_TRUE(m_main->StoreStrike("F4 links"));
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    // The row is looked up by name, so the order of the list does not matter.
    for (int row = 0; row < m_main->m_barList->GetItemCount(); ++row) {
        if (m_main->m_barList->GetTextValue(static_cast<unsigned>(row), 0) != "F4 rechts")
            continue;
        m_main->m_barList->SelectRow(static_cast<unsigned>(row));
        m_main->m_barList->ProcessWindowEvent(select);
    }
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);
    // Another bar's strike is read as it was stored, and no bar of that name is known.
    for (int row = 0; row < m_main->m_barList->GetItemCount(); ++row) {
        if (m_main->m_barList->GetTextValue(static_cast<unsigned>(row), 0) != "F4 links")
            continue;
        m_main->m_barList->SelectRow(static_cast<unsigned>(row));
        m_main->m_barList->ProcessWindowEvent(select);
    }
    // Selecting a strike whose name has no bar empties the bench instead of keeping the former
    // bar.
    EXPECT_FALSE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");

    // Off the bench (another project), everything as before.
    ASSERT_TRUE(m_main->NewProject(folder + "/Leer.zelomar"));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Leer");
    EXPECT_FALSE(m_main->m_reading->m_barText->IsShown());
    // The window's own target comes back, although the bar's was in use in between.
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(AllRows(m_main->m_peakList), before);
    std::filesystem::remove_all(folder);
}

// Reads a partial above C8 without a target, with one and without again. The names reach beyond C8
// only while a target is set.
TEST_F(MainWindow, PartialsAboveC8AreNamedAgainstATarget)
{
    // The tenth partial of a bar a little above A4 lies above C8: E8 and a few cents.
    const cNote e8 = m_main->m_noteTable->NearestAudibleNote(5300.0);
    ASSERT_EQ(e8.name, "E8");
    const double top = e8.frequency * std::pow(2.0, 6.0 / 1200.0);
    // Dividing by 10 and by 2.5 puts the partials at 1, 4 and 10 times the fundamental, with the
    // tenth 6 cents above E8.
    const std::vector<double> capture = BarStrike({top / 10.0, top / 2.5, top}, 4);
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(capture));
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2][0], "C8") << "without a target, as always";
    // Measured from C8, four semitones lower, the deviation is far above zero, about 406 cents.
    EXPECT_TRUE(Rows()[2][2].StartsWith("+")) << Rows()[2][2];
    // The strike shown is read again at once, so the same row changes its name.
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2][0], "E8");
    EXPECT_EQ(Rows()[2][2], wxString::FromUTF8(m_main->m_shown.partials[2].centText));
    EXPECT_NEAR(m_main->m_shown.partials[2].cents, 6.0, 0.05);
    // An empty list means no target.
    m_main->SetTargetRatios({});
    EXPECT_EQ(Rows()[2][0], "C8");
}

} // namespace
