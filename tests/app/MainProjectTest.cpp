// Projects: strikes stored into bars and read back, the bar dialogs, the project's list.
#include "app/BenchPanel.h"
#include "app/DlgBar.h"
#include "app/DlgStoreStrike.h"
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
#include "support/Bars.h"
#include "support/Keys.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/Pixels.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using namespace zelomar::test;

// One project is followed from creation to export: four strikes go in under different settings, a
// restarted window reads them back, one is deleted, and the rest are drawn and written out. The
// steps build on each other, so an earlier change in the bars or their order shifts the row
// numbers and counts checked further down.
TEST_F(MainWindow, StrikesStoredInAProjectComeBackAsTheyWereRead)
{
    const std::string folder = ProjectFolder();
    const wxString path = folder + "/Marimba.zelomar";
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    ASSERT_TRUE(m_main->NewProject(path));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");
    EXPECT_TRUE(m_main->m_itemProject->IsChecked());
    EXPECT_TRUE(m_main->m_lowerSizer->IsShown(m_main->m_projectSizer));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuExport));

    // Three bars, one of them twice; the last one read between the bins against a target.
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // The readings checked below fit the second argument as a bin of a 65536-point transform at 48
    // kHz: 600 x 48000 / 65536 = 439.45 Hz, 601 gives 440.19 Hz and 760 gives 556.64 Hz. "C5 alt"
    // therefore sorts after both "A4" and "C5", although it is stored before "C5".
    ASSERT_TRUE(Strike(BarCapture(65536, 600.0)));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSave));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5 alt"));
    ASSERT_TRUE(Strike(BarCapture(65536, 601.0)));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    // Fine frequency and the targets are set just before the last strike, so the strikes in the
    // project differ in the settings they were read with.
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    // Each factor 2^(cents / 1200) detunes a partial from its target: the fundamental by +0.8
    // cents, the fourth by +2 and the tenth by -12.
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    ASSERT_TRUE(Strike(signals::Strike(bar, 65536, 70.0, 1)));
    // These texts are kept as the live reading, to be compared with what the reopened project
    // shows for the same strike.
    const auto targetRows = AllRows(m_main->m_peakList);
    ASSERT_TRUE(m_main->StoreStrike("C5"));

    // The project view: one row per bar in order of pitch, the latest strike's reading.
    const auto bars = AllRows(m_main->m_barList);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0][0], "A4");
    // This is the second strike's reading, from bin 601; the first one's 439.45 Hz appears again
    // when that strike is chosen by hand.
    EXPECT_EQ(bars[0][1], "440.19 Hz");
    EXPECT_EQ(bars[0][4], "2");
    EXPECT_EQ(bars[1][0], "C5");
    // The deviations count from the note itself. Measured from the struck fundamental, which is
    // 0.8 cents sharp, they would read +1.2 and -12.8 instead.
    EXPECT_EQ(bars[1][3], L"4\u00d7 +2.0  10\u00d7 -12.0");
    EXPECT_EQ(bars[2][0], "C5 alt");

    // The project beside the strike and its spectrum, in the smallest window and in a full HD
    // one, placed at the screen's corner for the pictures of it.
    const wxRect before = m_main->GetRect();
    Toggle(MenuViewLiveAudio);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        const wxRect rect(wxPoint(0, 0), size);
        m_main->SetSize(rect);
        // A window manager may apply a new size some time after the call, so the test waits for
        // the place and then for the paint before it looks at the chart or saves a picture.
        EXPECT_TRUE(PumpUntilPlaced(m_main, rect));
        ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, m_main->m_fftPlot, m_main->m_projectPanel->m_chart}));
        EXPECT_TRUE(m_main->m_projectPanel->m_chart->IsShownOnScreen());
        // Only a window whole on the screen is a picture of it (ZELOMAR_SCREEN in test.sh).
        if (wxRect(wxGetDisplaySize()).Contains(rect))
            SaveScreenshot(m_main, wxString::Format("screenshot-project-%dx%d.png", size.x, size.y).c_str());
    }
    // The second toggle undoes the one before the loop, and the old size comes back too, so the
    // rest runs with the layout it began with.
    Toggle(MenuViewLiveAudio);
    m_main->SetSize(before);

    // Reopened in a new window with other settings: the same texts, from the samples.
    Toggle(MenuFineFrequency);
    // With other targets, another reference pitch and fine frequency toggled back, equal texts
    // later on can come only from settings kept with the strike, not from those of the window.
    m_main->SetTargetRatios({});
    m_main->SetReferencePitch(415.0);
    cMain* main = Restart(m_main);
    ASSERT_TRUE(main->OpenProject(path));
    EXPECT_EQ(main->m_barList->GetItemCount(), 3);
    main->m_barList->SelectRow(1);
    // Setting the row in code is followed by a selection event sent by hand, so that the panel's
    // handler runs as it would after a click. The same event object serves the later selections.
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, main->m_barList, wxDataViewItem());
    main->m_barList->ProcessWindowEvent(select);
    // Row 1 is "C5", the bar in the middle by pitch, whose partials were saved as texts before the
    // restart.
    EXPECT_EQ(AllRows(main->m_peakList), targetRows);
    EXPECT_EQ(main->m_noteText->GetLabel(), "C5");
    EXPECT_EQ(main->m_liveAudioSeries->m_pointCount, 65536);
    EXPECT_EQ(main->m_referencePitch, 415.0) << "the window's own settings stay";

    // The earlier of A4's two strikes can be chosen and deleted after a question.
    main->m_barList->SelectRow(0);
    main->m_barList->ProcessWindowEvent(select);
    ASSERT_EQ(main->m_strikeChoice->GetCount(), 2u);
    main->m_strikeChoice->SetSelection(0);
    // wxChoice sends no event when its selection is set in code, so the event that shows the
    // chosen strike has to be sent here.
    wxCommandEvent choose(wxEVT_CHOICE, main->m_strikeChoice->GetId());
    main->m_strikeChoice->ProcessWindowEvent(choose);
    EXPECT_EQ(AllRows(main->m_peakList)[0][1], "439.45 Hz");
    wxString question;
    // The answer is lined up before the press because the message box runs its own loop inside it;
    // set afterwards, it would come too late.
    zelomar::test::AnswerNextMessage(wxID_NO, &question);
    Press(main->m_deleteButton);
    EXPECT_TRUE(question.Contains(L"löschen"));
    // Answered with no, the question leaves both strikes of "A4" in place.
    EXPECT_EQ(AllRows(main->m_barList)[0][4], "2");
    main->m_barList->SelectRow(0);
    main->m_barList->ProcessWindowEvent(select);
    main->m_strikeChoice->SetSelection(0);
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(main->m_deleteButton);
    EXPECT_EQ(AllRows(main->m_barList)[0][4], "1");

    // The chart: a marker per target partial at its deviation, in the bar's column.
    const wxSize size(400, 200);
    // The image has the same size that is handed to Column and Row below, so that their results
    // are pixel positions in it.
    const wxImage image = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { main->m_chart->Render(dc); });
    ASSERT_EQ(main->m_chart->m_bars.size(), 3u);
    // Column 1 belongs to "C5", the second bar by pitch and the one struck against targets. Its
    // two markers are told apart by colour, near the target at +2 cents and far from it at -12.
    const int column = main->m_chart->Column(1, size.x);
    auto isRed = [&](int x, int y) { return zelomar::test::IsRed(image, x, y); };
    EXPECT_TRUE(isRed(column, main->m_chart->Row(2.0, size.y)));   // 4x, +2 cents: red marker
    EXPECT_FALSE(isRed(column, main->m_chart->Row(-12.0, size.y)));
    EXPECT_GT(image.GetBlue(column, main->m_chart->Row(-12.0, size.y)), 150);  // 10x in blue

    // Exported: a line per row of every strike.
    std::string error;
    ASSERT_TRUE(main->m_project->ExportCsv(folder + "/export.csv", cCsvFormat{',', '.'}, error)) << error;
    std::ifstream csv(folder + "/export.csv");
    int lines = 0;
    for (std::string line; std::getline(csv, line);)
        ++lines;
    // Four strikes stored less the one deleted leaves three, with three partials each: nine rows
    // and one line more, ten in all.
    EXPECT_EQ(lines, 1 + 3 + 3 + 3);
    std::filesystem::remove_all(folder);
}

// The same command is given twice, first without a project and then with one, to show which dialog
// it opens in each case.
TEST_F(MainWindow, SpeichernAsksForTheBarsNameAndANewProjectFirst)
{
    ASSERT_TRUE(Strike(BarCapture()));
    // No project open: "Speichern" asks for a new one first; cancelled, nothing is stored.
    AnswerNextModal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    Command(MenuSave);
    EXPECT_EQ(m_main->m_project, nullptr);

    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Xylophon.zelomar"));
    wxString proposed;
    // The callback runs while the command below is inside its modal loop. The proposed name is
    // copied out before it is replaced, since the dialog is there to be asked only during the
    // callback.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgStoreStrike&>(shown);
        proposed = dialog.GetValue();
        dialog.SetValue("A4 links");
        dialog.EndModal(wxID_OK);
    });
    Command(MenuSave);
    EXPECT_EQ(proposed, "A4");  // the note of the first row
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "A4 links");
    std::filesystem::remove_all(folder);
}

// Stored, each row keeps what fine frequency read of its partial, nothing where it read
// nothing.
TEST_F(MainWindow, AStoredStrikeKeepsEachRowsUncertaintyBeatAndGlide)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    // This is a reference into the window's own analysis, not a copy: what is written through it
    // is what StoreStrike finds when it saves the rows.
    std::vector<cPartial>& partials = m_main->m_shown.partials;
    ASSERT_EQ(partials.size(), 3u);
    // Columns are uncertainty, beat and glide. The first row has no beat, the second nothing but a
    // beat, and the third all three, so a value saved in the wrong column or row would show.
    const double read[3][3] = {{0.034, 0.0, -2.5}, {0.0, 1.256, 0.0}, {12.5, 0.75, 3.0}};
    for (std::size_t k = 0; k < 3; ++k) {
        partials[k].uncertaintyCents = read[k][0];
        partials[k].beatHz = read[k][1];
        partials[k].glideCents = read[k][2];
    }
    ASSERT_TRUE(m_main->StoreStrike("A4 links"));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].rows.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Exact equality is meant here: the numbers must come back as the same doubles, with no
        // rounding to the digits a table would show.
        EXPECT_EQ(stored[0].rows[k].uncertaintyCents, read[k][0]) << k;
        EXPECT_EQ(stored[0].rows[k].beatHz, read[k][1]) << k;
        EXPECT_EQ(stored[0].rows[k].glideCents, read[k][2]) << k;
    }
    std::filesystem::remove_all(folder);
}

// Titles, refusals and times are checked as the user reads them: the file's name without its
// extension, a message for each strike that cannot be stored, and the stored UTC time turned into
// local time.
TEST_F(MainWindow, TheTitleNamesTheFileAndTheChooserTheLocalTime)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/good_copy.zelomar"));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 good_copy");

    // A strike without partials is not stored, and its command says so by being off.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    // A capture of zeros has no partials. The menu item is off, and StoreStrike called directly
    // refuses as well, with a message and without adding a bar.
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    wxString message;
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->StoreStrike("C5"));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(m_main->m_barList->GetItemCount(), 0);

    // A name typed with blanks around it is the bar's name; none at all is refused.
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSave));
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    // Blanks are cut off before the name is judged, so three of them count as no name while " C5 "
    // becomes "C5".
    EXPECT_FALSE(m_main->StoreStrike("   "));
    ASSERT_TRUE(m_main->StoreStrike(" C5 "));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "C5");
    m_main->m_barList->SelectRow(0);
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    m_main->m_barList->ProcessWindowEvent(select);
    ASSERT_EQ(m_main->m_strikeChoice->GetCount(), 1u);
    // The strike was stored at the moment the test ran, so only the shape of day, month, year and
    // time can be compared.
    EXPECT_TRUE(m_main->m_strikeChoice->GetString(0).Matches("??.??.20?? ??:??:??"))
        << m_main->m_strikeChoice->GetString(0);

    const char* zone = std::getenv("TZ");
    // The old value is copied into a string because setenv may invalidate the text that getenv
    // returned. Afterwards the pointer serves only to tell whether the variable was set.
    const std::string before = zone ? zone : "";
    // In a POSIX zone the sign is the reverse of the usual one: CET-1 lies one hour ahead of UTC
    // and has no summer time. 15:19:14Z thus becomes 16:19:14 on any machine.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(cProjectPanel::LocalTime("2026-12-15T15:19:14Z"), "15.12.2026 16:19:14");
    // Text that is no time is handed back unchanged rather than dropped.
    EXPECT_EQ(cProjectPanel::LocalTime("gestern"), "gestern");
    // TZ is removed again if it was not set before, since an empty value is not the same as none.
    // The tzset after it makes the C library take up the change for the tests that follow.
    zone ? setenv("TZ", before.c_str(), 1) : unsetenv("TZ");
    tzset();
    std::filesystem::remove_all(folder);
}

// Three strikes go into one bar with a single question: the first by the key and a dialog, the
// second by the key alone, the third by the menu command.
TEST_F(MainWindow, TheSpaceBarStoresIntoTheBarStoredToLastWithoutAQuestion)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    // The key event goes straight to the main window's handlers, so the test does not depend on
    // which control has the keyboard focus.
    auto space = [&] {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_SPACE;
        m_main->ProcessWindowEvent(key);
    };
    // The first strike asks for its bar's name; the next ones go there at a key.
    ASSERT_TRUE(Strike(BarCapture()));
    // Counting inside the callback shows that the dialog came up once; the count is checked again
    // after the later strikes.
    int asked = 0;
    AnswerNextModal([&](wxDialog& shown) {
        ++asked;
        static_cast<cDlgStoreStrike&>(shown).SetValue("C5 links");
        shown.EndModal(wxID_OK);
    });
    space();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(Strike(BarCapture()));
    space();
    ASSERT_TRUE(Strike(BarCapture()));
    // The menu command follows the same rule as the key: once a bar has been stored to, it asks no
    // more.
    Command(MenuSave);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 4), "3");
    // Nothing to store: the key does nothing.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    // The silent capture has no partials, so the project still holds the three strikes from
    // before.
    space();
    EXPECT_EQ(m_main->m_project->Strikes().size(), 3u);
    std::filesystem::remove_all(folder);
}

// Each failed opening must leave title and list alone, which means that the new file has to prove
// itself before the open project is given up.
TEST_F(MainWindow, AFileThatIsNoProjectLeavesTheOpenProjectAsItWas)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Vibraphon.zelomar"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    std::ofstream(folder + "/text.zelomar") << "Nur ein Text.";
    // To SQLite a file of length zero is a valid, empty database, and a missing one can be created
    // on opening, so these two cases differ from the text file, which is no database at all.
    std::ofstream(folder + "/empty.zelomar").close();
    for (const char* name : {"text.zelomar", "empty.zelomar", "missing.zelomar"}) {
        wxString message;
        zelomar::test::AnswerNextMessage(wxID_OK, &message);
        EXPECT_FALSE(m_main->OpenProject(folder + "/" + name)) << name;
        EXPECT_TRUE(message.Contains(name)) << message;
        EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Vibraphon");
        EXPECT_EQ(m_main->m_barList->GetItemCount(), 1);
    }
    // A strike whose stored settings no program of ours writes is refused, not analysed.
    {
        // The file is changed through a second connection while the window has the project open,
        // and that connection is closed before the strike is read, so that no lock of its own
        // stands in the way.
        sqlite3* db = nullptr;
        sqlite3_open((folder + "/Vibraphon.zelomar").c_str(), &db);
        // There is no WHERE clause, but the project holds just one strike. A transform size of 6
        // is not a power of two.
        sqlite3_exec(db, "UPDATE strike SET fft_size = 6", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    wxString message;
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    // The panel's list gives the strike's identity: first bar, first strike.
    EXPECT_FALSE(m_main->ShowStoredStrike(m_main->m_projectPanel->m_barStrikes.at(0).at(0)));
    EXPECT_TRUE(message.Contains(L"beschädigt")) << message;

    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->NewProject(folder + "/text.zelomar")) << "an existing file is no new project";
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Vibraphon");
    std::filesystem::remove_all(folder);
}

// The dialog for a new bar is sent through a series of bad entries, then a good one, and the
// stored bar is opened again for editing.
TEST_F(MainWindow, BarDialogsTakeDecimalCommasAndRefuseWhatIsOutOfRange)
{
    struct Item { int id; const wchar_t* label; wxItemKind kind; };
    const Item items[] = {{MenuNewBar, L"Neuer Stab \u2026", wxITEM_NORMAL},
                          {MenuBar, L"Stab \u2026", wxITEM_NORMAL},
                          {MenuViewBench, L"Stimmhilfe", wxITEM_CHECK}};
    for (const Item& item : items) {
        wxMenuItem* menuItem = m_main->m_menuBar->FindItem(item.id);
        ASSERT_NE(menuItem, nullptr) << item.label;
        EXPECT_EQ(menuItem->GetItemLabelText(), item.label);
        EXPECT_EQ(menuItem->GetKind(), item.kind) << item.label;
        EXPECT_FALSE(menuItem->GetHelp().empty()) << item.label;
    }
    // A bar belongs to a project: without one there is nowhere to keep it.
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuNewBar));
    EXPECT_FALSE(m_main->m_menuBar->IsChecked(MenuViewBench));
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Werkbank.zelomar"));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuNewBar));

    // Each entry pairs one wrong input with a piece of the message it must bring. With a length of
    // 460, for instance, a profile ending at 450 stops short, and one going from 300 back to 200
    // does not rise.
    const std::pair<std::function<void(cDlgBar&)>, const wchar_t*> refused[] = {
        {[](cDlgBar& d) { d.m_nameField->SetValue("  "); }, L"Namen"},
        {[](cDlgBar& d) { d.m_noteField->SetValue("X4"); }, L"kein Ton"},
        {[](cDlgBar& d) { d.m_ratioField->SetValue("1 : 4 : 3"); }, L"aufsteigen"},
        {[](cDlgBar& d) { d.m_lengthField->SetValue("4600"); }, L"Länge muss zwischen 10 und 3000 mm"},
        {[](cDlgBar& d) { d.m_lengthField->SetValue("4,6,0"); }, L"keine Zahl"},
        {[](cDlgBar& d) { d.m_widthField->SetValue("0,5"); }, L"Breite muss zwischen 5 und 500 mm"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 60; 460 23,5"); }, L"\u201e60\u201c kein Paar"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 450 23,5"); }, L"von 0 bis zur Länge"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 300 8; 200 8; 460 23,5"); }, L"aufsteigen"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 230 0,2; 460 23,5"); }, L"Dicke muss zwischen 0.5"},
        {[](cDlgBar& d) {
             // Entry 4 of the materials is the one that takes the user's own numbers, so the typed
             // E/G of 0.5 counts and falls below the lower limit of 1.
             d.m_materialChoice->SetSelection(4);
             d.m_densityField->SetValue("1082");
             d.m_eOverGField->SetValue("0,5");
         }, L"E/G muss zwischen 1 und 100 liegen"},
    };
    bool stayedOpen = true;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_EQ(dialog.m_materialChoice->GetStringSelection(), "Palisander") << "a new bar's default";
        // All fields are filled anew before each bad entry, so that one field at a time is wrong
        // and the message can be traced to it. The good values mix commas and points, and carry a
        // trailing blank and a lower-case note on purpose.
        auto fill = [&] {
            dialog.m_nameField->SetValue("F4 ");
            dialog.m_noteField->SetValue("f4");
            dialog.m_ratioField->SetValue("1 : 3,9 : 9,8");
            dialog.m_lengthField->SetValue("460,0");
            dialog.m_widthField->SetValue("60");
            // Position 230 appears twice, a step from 8 down to 7.5 mm: equal positions are
            // allowed, falling ones are not.
            dialog.m_profileField->SetValue("0 23,5; 60 23.5; 230 8; 230 7,5; 400 23,5; 460 23,5");
            dialog.m_materialChoice->SetSelection(0);
        };
        for (const auto& [spoil, message] : refused) {
            fill();
            spoil(dialog);
            Press(dialog.m_okButton);
            // A refused entry must leave the dialog running. One early close turns the flag false
            // for good, and it is checked after the command has returned.
            stayedOpen = stayedOpen && dialog.IsModal();
            EXPECT_TRUE(dialog.m_message->GetLabel().Contains(message))
                << message << ": " << dialog.m_message->GetLabel();
        }
        // The last fill has nothing spoiled, so this press of OK ends the dialog and lets the
        // command return.
        fill();
        Press(dialog.m_okButton);
    });
    Command(MenuNewBar);
    EXPECT_TRUE(stayedOpen);

    // Stored as typed, not clamped, and on the bench at once.
    cBar stored;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    EXPECT_EQ(stored.name, "F4");
    EXPECT_EQ(stored.note, "F4");
    EXPECT_EQ(stored.ratios, (std::vector<double>{1.0, 3.9, 9.8}));
    EXPECT_EQ(stored.length, 460.0);
    EXPECT_EQ(stored.width, 60.0);
    ASSERT_EQ(stored.profile.size(), 6u);
    // Index 3 is the second point at 230, which shows that the step was kept and the two points
    // were not merged.
    EXPECT_EQ(stored.profile[3].position, 230.0);
    EXPECT_EQ(stored.profile[3].thickness, 7.5);
    EXPECT_EQ(stored.preset, "Palisander");
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Werkbank \u2013 F4");
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_TRUE(m_main->m_lowerSizer->IsShown(m_main->m_benchSizer));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1) << "listed before its first strike";
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "F4");

    // "Stab …" edits the bar on the bench: its own values, and the name it has.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_FALSE(dialog.m_nameField->IsEditable());
        // Numbers typed with a comma are shown with a point, and the dialog reads both.
        EXPECT_EQ(dialog.m_ratioField->GetValue(), "1 : 3.9 : 9.8");
        EXPECT_EQ(dialog.m_profileField->GetValue(), "0 23.5; 60 23.5; 230 8; 230 7.5; 400 23.5; 460 23.5");
        dialog.m_materialChoice->SetSelection(4);
        // Without this event the choice would change but its handler would not run, and the
        // density field is expected to be enabled by it.
        wxCommandEvent choose(wxEVT_CHOICE, dialog.m_materialChoice->GetId());
        dialog.m_materialChoice->ProcessWindowEvent(choose);
        EXPECT_TRUE(dialog.m_densityField->IsEnabled());
        dialog.m_densityField->SetValue("1100,5");
        dialog.m_youngsField->SetValue("");
        dialog.m_eOverGField->SetValue("7,5");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    // Bars are found without regard to case: "f4" reaches the bar stored as "F4". With numbers of
    // its own the bar no longer names a preset.
    ASSERT_TRUE(m_main->m_project->FindBar("f4", stored));
    EXPECT_EQ(stored.preset, "");
    EXPECT_EQ(stored.density, 1100.5);
    EXPECT_EQ(stored.youngsModulus, 0.0) << "left to the fundamental";
    EXPECT_EQ(stored.eOverG, 7.5);
    std::filesystem::remove_all(folder);
}

// The dialog is answered in four ways, twice from its list and twice by typing, and each time the
// strike must land in the bar meant.
TEST_F(MainWindow, TheFirstStrikeOfABarOffersTheProjectsBarsToStoreInto)
{
    const std::string folder = ProjectFolder();
    const std::string path = folder + "/Marimba.zelomar";
    ASSERT_TRUE(m_main->NewProject(path));
    // The higher bar is stored first and the one without a strike last, so the order expected in
    // the dialog differs from that of storing for the two struck bars.
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5 alt"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4 links"));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    // Else the project would put it on the bench again when opened, and take every strike.
    m_main->ClearBench();

    // A bar chosen from the list, or its name typed in other case with blanks around it,
    // is that bar; a name no bar has is a new one.
    struct Answer
    {
        int chosen;  // -1: typed
        const char* typed;
        const char* bar;
        // Number of bars in the project's list after the answer.
        std::size_t bars;
    };
    // The project grows from one answer to the next. "G4" stands last because it adds a fourth
    // bar, which would otherwise appear in the lists the later answers check.
    const Answer answers[] = {{1, "", "C5 alt", 3}, {2, "", "F4 rechts", 3}, {-1, " a4 LINKS ", "A4 links", 3},
                              {-1, "G4", "G4", 4}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.bar);
        // Opened again, no bar is stored to last: the next strike asks.
        ASSERT_TRUE(m_main->OpenProject(path));
        ASSERT_TRUE(Strike(BarCapture()));
        // The count is taken anew in each round, and is zero for "G4", which does not exist yet;
        // one strike more is then right in all four cases.
        const std::size_t before = m_main->m_project->StrikesOf(answer.bar).size();
        wxString title, proposed;
        std::vector<wxString> listed;
        AnswerNextModal([&](wxDialog& shown) {
            auto& dialog = static_cast<cDlgStoreStrike&>(shown);
            title = dialog.GetTitle();
            proposed = dialog.GetValue();
            for (const wxString& name : dialog.m_nameField->GetStrings())
                listed.push_back(name);
            if (answer.chosen >= 0) {
                dialog.m_nameField->SetSelection(answer.chosen);
            } else {
                dialog.SetValue(answer.typed);
            }
            Press(dialog.m_okButton);
        });
        Command(MenuSave);
        EXPECT_EQ(title, "Anschlag speichern");
        // The proposal is the note just read, though no bar has that name: the project has "A4
        // links".
        EXPECT_EQ(proposed, "A4");
        // As the project view lists them: by pitch, then the bars not struck yet.
        EXPECT_EQ(listed, Texts({"A4 links", "C5 alt", "F4 rechts"}));
        EXPECT_EQ(m_main->m_project->StrikesOf(answer.bar).size(), before + 1);
        EXPECT_EQ(static_cast<std::size_t>(m_main->m_barList->GetItemCount()), answer.bars);
    }
    std::filesystem::remove_all(folder);
}

// "Stab …" shows sizes to a tenth of a millimetre, as they are measured; what the user did
// not edit stays as it was, not as it was shown.
TEST_F(MainWindow, TheBarDialogShowsTenthsAndKeepsWhatWasNotEdited)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Zehntel.zelomar"));
    // Each size here has more digits than the dialog shows, so a value read back from its text
    // would differ from the stored one: 460.04 is shown as 460, and 7.96 as 8.
    cBar odd;
    odd.name = "D5";
    odd.note = "D5";
    odd.ratios = {1.0, 3.97, 9.93};
    odd.length = 460.04;
    odd.width = 59.96;
    odd.profile = {{0.0, 15.43}, {20.0, 15.43}, {230.02, 7.96}, {460.04, 15.43}};
    odd.density = 1082.1234567;
    odd.eOverG = 6.54321;
    auto same = [](const cBar& a, const cBar& b) {
        bool profile = a.profile.size() == b.profile.size();
        // The sizes are compared first and the loop ends at the first difference, so neither
        // profile is read past its end.
        for (std::size_t i = 0; profile && i < a.profile.size(); ++i)
            profile = a.profile[i].position == b.profile[i].position && a.profile[i].thickness == b.profile[i].thickness;
        return profile && a.name == b.name && a.note == b.note && a.ratios == b.ratios && a.length == b.length &&
               a.width == b.width && a.preset == b.preset && a.density == b.density &&
               a.youngsModulus == b.youngsModulus && a.eOverG == b.eOverG;
    };
    struct Edit
    {
        const char* what;
        std::function<void(cDlgBar&)> edit;
        // Applied to a copy of the original bar, this yields what should be stored; what it leaves
        // alone must come back unrounded.
        std::function<void(cBar&)> expected;
    };
    // The typed profile ends at 460.04, the length the bar still has, although the length field
    // shows 460.
    const Edit edits[] = {
        {"nothing", [](cDlgBar&) {}, [](cBar&) {}},
        {"the width", [](cDlgBar& d) { d.m_widthField->SetValue("60,2"); }, [](cBar& b) { b.width = 60.2; }},
        {"the profile", [](cDlgBar& d) { d.m_profileField->SetValue("0 15,4; 460.04 15,4"); },
         [](cBar& b) { b.profile = {{0.0, 15.4}, {460.04, 15.4}}; }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // Storing the bar again under the same name undoes the previous round's edit and puts it
        // on the bench, where the command for editing looks for it.
        ASSERT_TRUE(m_main->StoreBar(odd));
        wxString length, width, profile, density;
        AnswerNextModal([&](wxDialog& shown) {
            auto& dialog = static_cast<cDlgBar&>(shown);
            length = dialog.m_lengthField->GetValue();
            width = dialog.m_widthField->GetValue();
            profile = dialog.m_profileField->GetValue();
            density = dialog.m_densityField->GetValue();
            e.edit(dialog);
            Press(dialog.m_okButton);
            // Were the entry refused, the dialog would stay open and the command never return. The
            // failure is noted with the dialog's message, and cancelling lets the test go on.
            if (dialog.IsModal()) {
                ADD_FAILURE() << dialog.m_message->GetLabel();
                dialog.EndModal(wxID_CANCEL);
            }
        });
        Command(MenuBar);
        EXPECT_EQ(length, "460");
        EXPECT_EQ(width, "60");
        EXPECT_EQ(profile, "0 15.4; 20 15.4; 230 8; 460 15.4");
        EXPECT_EQ(density, "1082.12");
        cBar expected = odd;
        e.expected(expected);
        cBar stored;
        ASSERT_TRUE(m_main->m_project->FindBar("D5", stored));
        // In the first round nothing was edited and OK pressed, so the bar must equal the original
        // to the last digit, not the rounded texts above.
        EXPECT_TRUE(same(stored, expected));
    }
    std::filesystem::remove_all(folder);
}

// Tabbing into the project's list chooses no bar, which would put it on the bench; an
// arrow key or Enter there chooses the row the cursor is on, the first.
TEST_F(MainWindow, TabbingIntoTheBarListChoosesNoBar)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Tab.zelomar"));
    ASSERT_TRUE(Strike(BarCapture(65536, 600.0)));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5"));
    cProjectPanel& panel = *m_main->m_projectPanel;
    std::vector<std::string> chosen;
    auto choose = panel.m_onBarChosen;
    // The recorder stands in front of the panel's own callback and passes each name on, so the
    // window behaves as usual while the test sees what was chosen.
    panel.m_onBarChosen = [&](const std::string& name) {
        chosen.push_back(name);
        choose(name);
    };
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 3));
    for (const int key : {WXK_DOWN, WXK_RETURN}) {
        SCOPED_TRACE(key);
        // Refreshing before the record is cleared starts each round without a chosen bar, after
        // "A4" was selected by the round before, and keeps out of the record whatever the refresh
        // may report.
        panel.Refresh(m_main->m_project.get());
        chosen.clear();
        // From the table of partials, whose group comes before the project's, one Tab after another.
        ASSERT_TRUE(zelomar::test::Focus(m_main->m_peakList));
        // Forty presses are the limit, so a list that Tab cannot reach fails the test instead of
        // holding it up for ever.
        for (int presses = 0; presses < 40 && wxWindow::FindFocus() != panel.m_barList; ++presses) {
            wxWindow* focus = wxWindow::FindFocus();
            ASSERT_TRUE(zelomar::test::PressKey(WXK_TAB));
            // A key press takes effect through the event loop, so the next one waits until the
            // focus has moved; otherwise the check for the list could come too early and Tab run
            // past it.
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != focus; }));
        }
        ASSERT_EQ(wxWindow::FindFocus(), panel.m_barList);
        EXPECT_EQ(chosen, std::vector<std::string>());
        EXPECT_EQ(panel.SelectedBar(), "");
        ASSERT_TRUE(zelomar::test::PressKey(key));
        EXPECT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
        // The whole list is compared, so a second call for the same key would fail too. "A4" is
        // the first row because its pitch is the lower one.
        EXPECT_EQ(chosen, std::vector<std::string>{"A4"});
        EXPECT_EQ(panel.SelectedBar(), "A4");
    }
    // The recorder refers to local variables of this test, while the window belongs to the fixture
    // and outlives them, so the original callback has to be put back.
    panel.m_onBarChosen = choose;
    std::filesystem::remove_all(folder);
}

} // namespace
