/*
 * Builds the main window's menus, groups and plots, then keeps the visible groups and the level
 * line in step with the user's settings. BuildLayout creates the controls; SetUpPlots puts series
 * into the two line plots it made, so it has to run afterwards. The check marks in the view menu
 * hold which groups are shown: UpdateViews reads them, adjusts m_mainSizer and lets the frame lay
 * itself out again. SetUpPlots and UpdateLevelLine both derive the length of one capture from
 * m_sampleRate and m_fftSize, and must keep doing so in the same way for the level line to span
 * the waveform.
 */
#include "app/Main.h"

#include "app/MenuId.h"

#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"

#include <wx/statbox.h>
#include <wx/wrapsizer.h>

// Builds from the menus down to the status bar, and the order matters: an item must be appended
// before it can be checked or enabled, m_peakList must exist before SetUpPeakColumns, and
// UpdateViews needs the view items, the group sizers and m_fftPlot. Nothing made with new is
// deleted here, because wxWidgets destroys attached menus with their menu bar, and child windows
// and the sizer with the frame.
void cMain::BuildLayout()
{
    // Each command is bound as soon as its item exists.
    auto bind = [this](int id, wxObjectEventFunction handler) {
        // Connecting and recording happen together, so m_boundMenuIds holds one entry for each
        // command bound through this lambda, in the order of binding. A command connected some
        // other way would be missing from the list.
        Connect(id, wxEVT_MENU, handler);
        m_boundMenuIds.push_back(id);
    };

    m_menuBar = new wxMenuBar();

    m_menuFile = new wxMenu();
    m_menuFile->Append(MenuNew, "Neu", "Neues Stimmprojekt starten.", wxITEM_NORMAL);
    bind(MenuNew, wxCommandEventHandler(cMain::OnMenuNew));
    m_menuFile->Append(MenuOpen, L"Öffnen", L"Stimmprojekt öffnen.", wxITEM_NORMAL);
    bind(MenuOpen, wxCommandEventHandler(cMain::OnMenuOpen));
    m_menuFile->Append(MenuSave, "Speichern", "Stimmprojekt speichern.", wxITEM_NORMAL);
    bind(MenuSave, wxCommandEventHandler(cMain::OnMenuSave));
    // Enabled once a capture is shown.
    m_menuFile->Enable(MenuSave, false);
    m_menuFile->Append(MenuExport, L"Exportieren …", L"Alle Anschläge des Projekts als CSV-Datei schreiben.",
                       wxITEM_NORMAL);
    bind(MenuExport, wxCommandEventHandler(cMain::OnMenuExport));
    // Stays disabled until ProjectOpened enables it, since an export needs an open project.
    m_menuFile->Enable(MenuExport, false);
    m_menuFile->AppendSeparator();
    m_menuFile->Append(MenuOpenRecording, L"Aufnahme öffnen …",
                       L"Den ersten Anschlag einer Tondatei analysieren.", wxITEM_NORMAL);
    bind(MenuOpenRecording, wxCommandEventHandler(cMain::OnMenuOpenRecording));
    m_menuFile->Append(MenuSaveRecording, L"Aufnahme speichern …",
                       L"Den gezeigten Anschlag als WAV-Datei schreiben.", wxITEM_NORMAL);
    bind(MenuSaveRecording, wxCommandEventHandler(cMain::OnMenuSaveRecording));
    // Starts disabled because SaveRecording has nothing to write while m_shown is not valid.
    m_menuFile->Enable(MenuSaveRecording, false);
    m_menuFile->AppendSeparator();
    m_menuFile->Append(MenuExit, "Beenden", "Programm beenden.", wxITEM_NORMAL);
    bind(MenuExit, wxCommandEventHandler(cMain::OnMenuExit));
    m_menuBar->Append(m_menuFile, "Datei");

    m_menuSettings = new wxMenu();
    m_menuSettings->Append(MenuInputDevice, L"Eingabegerät", L"Audio-Eingabegerät auswählen.", wxITEM_NORMAL);
    bind(MenuInputDevice, wxCommandEventHandler(cMain::OnMenuInputDevice));
    m_menuBar->Append(m_menuSettings, "Einstellungen");

    m_menuFft = new wxMenu();
    m_menuFftSize = new wxMenu();
    // Relies on the size ids being consecutive from MenuFftSizeFirst to MenuFftSizeLast, and on
    // FftSizeOfItem knowing each of them. The same two ends limit the sizes ShowStoredStrike
    // accepts, so moving one of them also changes which stored strikes can be shown. One handler
    // serves all sizes and has to tell them apart by the id of the event.
    for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
        m_menuFftSize->Append(id, wxString::Format("%u", FftSizeOfItem(id)), "", wxITEM_RADIO);
        bind(id, wxCommandEventHandler(cMain::OnMenuFftSize));
    }
    // Neighbouring radio items form one group, and wxWidgets marks the first of them at the start;
    // this moves the mark to 65536. Check() sends no menu event, so OnMenuFftSize does not run
    // here and the mark has to agree with the initial m_fftSize.
    m_menuFftSize->Check(MenuFftSize65536, true);
    m_menuFftWindow = new wxMenu();
    m_menuFftWindow->Append(MenuWindowRectangular, "Rechteck", "", wxITEM_RADIO);
    bind(MenuWindowRectangular, wxCommandEventHandler(cMain::OnMenuFftWindow));
    m_menuFftWindow->Append(MenuWindowHann, "Hanning", "", wxITEM_RADIO);
    bind(MenuWindowHann, wxCommandEventHandler(cMain::OnMenuFftWindow));
    m_menuFftWindow->Append(MenuWindowHamming, "Hamming", "", wxITEM_RADIO);
    bind(MenuWindowHamming, wxCommandEventHandler(cMain::OnMenuFftWindow));
    // Moves the initial mark from the rectangular window, the first of the group, to Hann. As no
    // event is sent, the engine's own window has to match this mark from the start.
    m_menuFftWindow->Check(MenuWindowHann, true);
    m_menuFft->AppendSubMenu(m_menuFftSize, L"FFT Größe");
    m_menuFft->AppendSubMenu(m_menuFftWindow, "FFT Fenster");
    m_menuSettings->AppendSubMenu(m_menuFft, "FFT");
    m_menuSettings->Append(MenuFineFrequency, "Frequenz verfeinern",
                           "Frequenz jedes Teiltons zwischen den FFT-Bins bestimmen.", wxITEM_CHECK);
    bind(MenuFineFrequency, wxCommandEventHandler(cMain::OnMenuFineFrequency));
    m_menuLevelFloor = new wxMenu();
    // Only the first entry spells out its type: the list type is deduced from it, and the entries
    // in bare braces are converted to it. An entry placed in front of it would have to name the
    // pair type itself.
    for (const auto& [id, label] : {std::pair<int, const char*>{MenuFloorOff, "Aus"},
                                    {MenuFloor60, "-60 dB"},
                                    {MenuFloor40, "-40 dB"},
                                    {MenuFloor20, "-20 dB"}}) {
        m_menuLevelFloor->Append(id, label, "", wxITEM_RADIO);
        bind(id, wxCommandEventHandler(cMain::OnMenuLevelFloor));
    }
    m_menuLevelFloor->Check(MenuFloorOff, true);
    m_menuSettings->AppendSubMenu(m_menuLevelFloor, "Mindestpegel");
    m_menuSettings->Append(MenuRetriggerAfterTail, L"Erst nach Abklingen neu auslösen",
                           L"Nach einer Aufnahme erst wieder auslösen, wenn das Signal 100 ms "
                           L"unter dem Pegel lag.",
                           wxITEM_CHECK);
    bind(MenuRetriggerAfterTail, wxCommandEventHandler(cMain::OnMenuRetriggerAfterTail));
    m_menuSettings->Append(MenuReferencePitch, L"Kammerton …", "Frequenz des Kammertons A4 einstellen.",
                           wxITEM_NORMAL);
    bind(MenuReferencePitch, wxCommandEventHandler(cMain::OnMenuReferencePitch));
    m_menuTarget = new wxMenu();
    // Built like the level floor items, but with wide labels, since these hold characters outside
    // ASCII. The entries follow one another without a separator, which keeps them in a single
    // radio group where choosing one target clears the others.
    for (const auto& [id, label] : {std::pair<int, const wchar_t*>{MenuTargetNone, L"Kein Stimmziel"},
                                    {MenuTargetMarimba, L"Marimba, Vibraphon 1 : 4 : 10"},
                                    {MenuTargetXylophone, L"Xylophon 1 : 3 : 6"},
                                    {MenuTargetCustom, L"Eigene Verhältnisse …"}}) {
        m_menuTarget->Append(id, label, "", wxITEM_RADIO);
        bind(id, wxCommandEventHandler(cMain::OnMenuTarget));
    }
    m_menuTarget->Check(MenuTargetNone, true);
    m_menuSettings->AppendSubMenu(m_menuTarget, "Stimmziel");

    m_menuView = new wxMenu();
    m_itemLiveAudio = m_menuView->Append(MenuViewLiveAudio, "LiveAudio", "Live-Audio darstellen.", wxITEM_CHECK);
    bind(MenuViewLiveAudio, wxCommandEventHandler(cMain::OnMenuView));
    // The marks set here decide what the first UpdateViews call shows: live audio and spectrum are
    // on, while waterfall and project are left unchecked and therefore start hidden.
    m_itemLiveAudio->Check(true);
    m_itemFft = m_menuView->Append(MenuViewFft, "FFT", "FFT darstellen.", wxITEM_CHECK);
    bind(MenuViewFft, wxCommandEventHandler(cMain::OnMenuView));
    m_itemFft->Check(true);
    m_itemWaterfall = m_menuView->Append(MenuViewWaterfall, "Wasserfall", "Wasserfall darstellen.", wxITEM_CHECK);
    bind(MenuViewWaterfall, wxCommandEventHandler(cMain::OnMenuView));
    m_itemProject = m_menuView->Append(MenuViewProject, "Projekt", L"Das offene Stimmprojekt darstellen.",
                                       wxITEM_CHECK);
    bind(MenuViewProject, wxCommandEventHandler(cMain::OnMenuView));
    // There is nothing to show before a project is open; ProjectOpened enables and checks this
    // item.
    m_itemProject->Enable(false);
    m_menuBar->Append(m_menuView, "Ansicht");

    m_menuAbout = new wxMenu();
    m_menuAbout->Append(MenuAbout, "Hilfe", "", wxITEM_NORMAL);
    bind(MenuAbout, wxCommandEventHandler(cMain::OnMenuAbout));
    m_menuBar->Append(m_menuAbout, L"Über");

    SetMenuBar(m_menuBar);

    // The groups are stacked from top to bottom, each with proportion 1, so those that are visible
    // share the height evenly as far as their minimum sizes allow. Hiding one hands its share to
    // the rest.
    m_mainSizer = new wxBoxSizer(wxVERTICAL);

    // Waveform with the trigger level; the plots are the frame's children, the controls
    // their group box's.
    auto* liveAudioBox = new wxStaticBox(this, wxID_ANY, "LiveAudio", wxDefaultPosition,
                                         wxDefaultSize, 0, "groupBox");
    m_liveAudioSizer = new wxStaticBoxSizer(liveAudioBox, wxHORIZONTAL);
    m_liveAudioPlot = new cPlot(this);
    auto* levelCaption = new wxStaticText(liveAudioBox, wxID_ANY, "Level", wxDefaultPosition,
                                          wxDefaultSize, 0, "staticText");
    levelCaption->Wrap(-1);
    // The slider works in whole hundredths, from 0 to 100, so a level is multiplied by 100 on the
    // way in and divided by 100 on the way out: position 35 stands for 0.35, as in OpenRecording.
    // A vertical slider normally has its minimum at the top; wxSL_INVERSE puts it at the bottom,
    // so up means louder.
    m_levelSlider = new wxSlider(liveAudioBox, wxID_ANY, static_cast<int>(kDefaultLevel * 100), 0,
                                 100, wxDefaultPosition, wxDefaultSize,
                                 wxSL_VERTICAL | wxSL_LEFT | wxSL_INVERSE, wxDefaultValidator,
                                 "slider");
    m_levelText = new wxStaticText(liveAudioBox, wxID_ANY, LevelText(kDefaultLevel),
                                   wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_levelText->Wrap(-1);
    // Under the waveform: how much of the capture under way is collected.
    m_captureProgress = new wxGauge(liveAudioBox, wxID_ANY, 1, wxDefaultPosition,
                                    FromDIP(wxSize(-1, 10)), wxGA_HORIZONTAL | wxGA_SMOOTH);
    // With automatic resizing off and a fixed minimum width, the label keeps its size when the
    // text changes. Otherwise the gauge beside it, which takes the remaining width, would grow and
    // shrink with each new text.
    m_progressText = new wxStaticText(liveAudioBox, wxID_ANY, "", wxDefaultPosition,
                                      wxDefaultSize, wxST_NO_AUTORESIZE);
    m_progressText->SetMinSize(FromDIP(wxSize(190, -1)));
    auto* progressRow = new wxBoxSizer(wxHORIZONTAL);
    progressRow->Add(m_captureProgress, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    progressRow->Add(m_progressText, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* waveColumn = new wxBoxSizer(wxVERTICAL);
    waveColumn->Add(m_liveAudioPlot, 1, wxEXPAND, 0);
    waveColumn->Add(progressRow, 0, wxEXPAND | wxTOP, 2);
    m_liveAudioSizer->Add(waveColumn, 1, wxEXPAND, 0);
    // Three rows: caption, slider with meter, and the level as text. Only row 1, counted from 0,
    // may grow, so all spare height goes to the slider and the two texts keep their own height.
    auto* levelGrid = new wxFlexGridSizer(3, 1, 0, 0);
    levelGrid->AddGrowableCol(0);
    levelGrid->AddGrowableRow(1);
    levelGrid->SetFlexibleDirection(wxBOTH);
    levelGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_ALL);
    levelGrid->Add(levelCaption, 0, wxALL, 5);
    // The input's peak beside the slider, on the slider's scale.
    m_inputMeter = new cLevelMeter(liveAudioBox);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(m_levelSlider, 1, wxEXPAND, 0);
    levelRow->Add(m_inputMeter, 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(8));
    levelGrid->Add(levelRow, 1, wxEXPAND | wxALL, 0);
    levelGrid->Add(m_levelText, 0, wxEXPAND | wxALL, 5);
    m_liveAudioSizer->Add(levelGrid, 0, wxEXPAND | wxALL, 5);
    m_mainSizer->Add(m_liveAudioSizer, 1, wxEXPAND, 5);

    auto* fftBox = new wxStaticBox(this, wxID_ANY, "FFT", wxDefaultPosition, wxDefaultSize, 0,
                                   "groupBox");
    m_fftSizer = new wxStaticBoxSizer(fftBox, wxVERTICAL);
    m_fftPlot = new cPlot(this);
    m_fftSizer->Add(m_fftPlot, 1, wxEXPAND, 0);
    m_mainSizer->Add(m_fftSizer, 1, wxEXPAND, 5);

    auto* waterfallBox = new wxStaticBox(this, wxID_ANY, "Waterfall", wxDefaultPosition,
                                         wxDefaultSize, 0, "groupBox");
    m_waterfallSizer = new wxStaticBoxSizer(waterfallBox, wxVERTICAL);
    m_waterfall = new cWaterfall(this);
    // The link is set in both directions, so both plots have to exist first. Each refers to a
    // sibling owned by the frame; replacing one of the two means setting the other's m_alignedWith
    // again.
    m_waterfall->m_alignedWith = m_fftPlot;
    m_fftPlot->m_alignedWith = m_waterfall;
    m_waterfallSizer->Add(m_waterfall, 1, wxEXPAND, 0);
    m_mainSizer->Add(m_waterfallSizer, 1, wxEXPAND, 5);

    auto* peaksBox = new wxStaticBox(this, wxID_ANY, "Peaks", wxDefaultPosition, wxDefaultSize,
                                     0, "groupBox");
    m_peaksSizer = new wxStaticBoxSizer(peaksBox, wxHORIZONTAL);
    m_noteText = new wxStaticText(peaksBox, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize, 0,
                                  "staticText");
    m_noteText->Wrap(-1);
    m_noteText->SetFont(wxFont(52, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                               false, wxEmptyString));
    m_centText = new wxStaticText(peaksBox, wxID_ANY, "- cent", wxDefaultPosition, wxDefaultSize,
                                  0, "staticText");
    m_centText->Wrap(-1);
    m_centText->SetFont(wxFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                               false, wxEmptyString));
    m_pitchText = new wxStaticText(peaksBox, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    m_peakList = new wxDataViewListCtrl(peaksBox, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxDV_ROW_LINES, wxDefaultValidator);
    // Starts without the target columns, in line with MenuTargetNone being checked above.
    SetUpPeakColumns(false);
    auto* noteColumn = new wxBoxSizer(wxVERTICAL);
    noteColumn->Add(m_noteText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_centText, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_pitchText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    // Beside the note: one line per target partial, wrapping into a second column where
    // the group is too low for all of them.
    m_targetSizer = new wxWrapSizer(wxVERTICAL);
    auto* glance = new wxBoxSizer(wxHORIZONTAL);
    glance->Add(noteColumn, 1, wxEXPAND, 5);
    glance->Add(m_targetSizer, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_peaksSizer->Add(glance, 1, wxEXPAND, 5);
    m_peaksSizer->Add(m_peakList, 1, wxEXPAND, 5);
    SetReferencePitch(m_referencePitch);
    m_mainSizer->Add(m_peaksSizer, 1, wxEXPAND, 5);

    // The open project: its bars, the strikes of the bar chosen, and the whole instrument.
    auto* projectBox = new wxStaticBox(this, wxID_ANY, "Projekt", wxDefaultPosition, wxDefaultSize,
                                       0, "groupBox");
    m_projectSizer = new wxStaticBoxSizer(projectBox, wxHORIZONTAL);
    // Single selection lets GetSelectedRow name one bar without doubt; OnProjectBarSelected and
    // SelectedStrike depend on that.
    m_barList = new wxDataViewListCtrl(projectBox, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxDV_ROW_LINES | wxDV_SINGLE);
    // RefreshProjectView fills these columns by position, five values per row in exactly this
    // order. A column added or moved here needs the same change there.
    for (const wchar_t* title : {L"Stab", L"Grundton", L"Cent", L"Stimmziel", L"Anschläge"}) {
        m_barList->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT,
                                    wxDATAVIEW_COL_RESIZABLE);
    }
    m_strikeChoice = new wxChoice(projectBox, wxID_ANY);
    m_deleteButton = new wxButton(projectBox, wxID_ANY, L"Anschlag löschen");
    // There is nothing to delete until OnProjectBarSelected has picked a strike.
    // RefreshProjectView disables the button again, because rebuilding the list drops the
    // selection.
    m_deleteButton->Enable(false);
    m_chart = new cInstrumentChart(projectBox);
    auto* strikeRow = new wxBoxSizer(wxHORIZONTAL);
    strikeRow->Add(m_strikeChoice, 1, wxRIGHT, 5);
    strikeRow->Add(m_deleteButton, 0);
    auto* projectColumn = new wxBoxSizer(wxVERTICAL);
    projectColumn->Add(strikeRow, 0, wxEXPAND | wxBOTTOM, 5);
    projectColumn->Add(m_chart, 1, wxEXPAND);
    m_projectSizer->Add(m_barList, 1, wxEXPAND | wxRIGHT, 5);
    m_projectSizer->Add(projectColumn, 1, wxEXPAND);
    m_mainSizer->Add(m_projectSizer, 1, wxEXPAND, 5);
    m_barList->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &cMain::OnProjectBarSelected, this);
    m_strikeChoice->Bind(wxEVT_CHOICE, &cMain::OnProjectStrikeChosen, this);
    m_deleteButton->Bind(wxEVT_BUTTON, &cMain::OnDeleteStrike, this);

    // Applied before the sizer is attached, so that the Layout call after SetSizer already leaves
    // out the groups whose items are unchecked.
    UpdateViews();
    SetSizer(m_mainSizer);
    Layout();
    // Field 0: help texts and warnings; field 1: what the detector can see.
    m_statusBar = CreateStatusBar(2, wxSTB_SIZEGRIP, wxID_ANY, "status_line");
    // In wxWidgets a negative width is a share of the free space and a positive one is fixed, so
    // field 1 keeps its 200 units, scaled to the display, and field 0 takes the rest.
    const int widths[] = {-1, FromDIP(200)};
    m_statusBar->SetStatusWidths(2, widths);
    Centre(wxBOTH);

    m_levelSlider->Bind(wxEVT_SLIDER, &cMain::OnLevelSlider, this);
    peaksBox->Bind(wxEVT_SIZE, &cMain::OnPeaksResized, this);
}

// Creates the four series, which are kept in members, and adds them to the plots in a fixed order.
// That order gives the index used with ReplaceSeries: in the live plot 0 is the waveform and 1 the
// level line, and in the spectrum plot 0 and 1 are the two spectrum series.
void cMain::SetUpPlots()
{
    // Length of one capture in seconds: 65536 samples at 48000 Hz give about 1.365. Dividing 1.0
    // first keeps the calculation in floating point, and m_sampleRate must not be 0.
    const double duration = 1.0 / m_sampleRate * m_fftSize;

    // The flat waveform and the level line, both across one capture on -1 .. 1.
    auto liveAudioSeries = [duration](const wxColour& colour, double y) {
        // Two points are enough for a flat line over the whole width. The y bounds are set by hand
        // because a line at constant height has no extent of its own to scale by.
        auto series = std::make_unique<cPlotSeries>();
        series->m_pen = wxPen(colour, 1, wxPENSTYLE_SOLID);
        series->m_yMin = -1.0;
        series->m_yMax = 1.0;
        series->AppendPoint(0.0, y);
        series->AppendPoint(duration, y);
        return series;
    };
    m_liveAudioSeries = liveAudioSeries(wxColour(255, 0, 0), 0.0);
    m_levelSeries = liveAudioSeries(wxColour(120, 120, 120), kDefaultLevel);

    // The waveform has to be added before the level line, as UpdateLevelLine replaces index 1.
    m_liveAudioPlot->AddSeries(*m_liveAudioSeries);
    m_liveAudioPlot->AddSeries(*m_levelSeries);
    m_liveAudioPlot->m_yTickCount = 3;
    m_liveAudioPlot->BuildYLabels();
    m_liveAudioPlot->m_backgroundColour = *wxWHITE;
    m_liveAudioPlot->m_axisColour = *wxBLACK;
    m_liveAudioPlot->m_xMinorTicks = false;
    m_liveAudioPlot->m_yMinorTicks = false;
    m_liveAudioPlot->ReplaceSeries(0, *m_liveAudioSeries);

    // The second spectrum series never gets points: its bounds keep the axes at least
    // 24 .. 24000 Hz by 0.001 .. 100.
    auto spectrumSeries = [](const wxColour& colour) {
        auto series = std::make_unique<cPlotSeries>();
        series->m_pen = wxPen(colour, 1, wxPENSTYLE_SOLID);
        // Both axes are switched to logarithmic below, so the bounds have to stay above 0, where a
        // logarithm exists. From 24 to 24000 is three decades, and from 0.001 to 100 is five.
        series->m_xMin = 24.0;
        series->m_xMax = 24000.0;
        series->m_yMin = 0.001;
        series->m_yMax = 100.0;
        return series;
    };
    m_fftSeries = spectrumSeries(wxColour(255, 0, 0));
    m_fftSecondSeries = spectrumSeries(wxColour(0, 0, 255));

    m_fftPlot->AddSeries(*m_fftSeries);
    m_fftPlot->AddSeries(*m_fftSecondSeries);
    m_fftPlot->m_backgroundColour = *wxWHITE;
    m_fftPlot->m_axisColour = *wxBLACK;
    m_fftPlot->m_yMinorTicks = false;
    m_fftPlot->m_xMinorTicks = true;
    m_fftPlot->SetLogY();
    m_fftPlot->SetLogX();
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);
    m_fftPlot->ReplaceSeries(1, *m_fftSecondSeries);
}

// Rebuilds the peak list for three columns, or six with a target. Rows go before columns, since
// rows written for three columns would not fit six. The list is empty afterwards: the caller has
// to fill it again, with one value per column in the order of the titles.
void cMain::SetUpPeakColumns(bool withTarget)
{
    m_peakList->DeleteAllItems();
    m_peakList->ClearColumns();
    std::vector<const wchar_t*> titles = {L"Note", L"Frequenz", L"Cent"};
    if (withTarget)
        titles.insert(titles.end(), {L"Ziel", L"Sollfrequenz", L"Abweichung"});
    for (const wchar_t* title : titles) {
        m_peakList->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT,
                                     wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    }
}

// Brings the groups in line with the view menu; to be called after any change of a check mark made
// in code, since Check() sends no event. The peaks group has no menu item and is left as it is.
// Showing and hiding only sets flags in the sizer, and Layout then shares out the space anew, so
// it has to come after the four Show calls.
void cMain::UpdateViews()
{
    m_mainSizer->Show(m_liveAudioSizer, m_itemLiveAudio->IsChecked());
    m_mainSizer->Show(m_fftSizer, m_itemFft->IsChecked());
    m_mainSizer->Show(m_waterfallSizer, m_itemWaterfall->IsChecked());
    m_mainSizer->Show(m_projectSizer, m_itemProject->IsChecked());
    Layout();
    // The spectrum's columns follow the waterfall's margins while it is shown.
    m_fftPlot->Refresh(false);
    // Catches up on a waterfall that went stale. While the group is hidden the work is skipped and
    // the flag stays set, so the next call with the item checked draws it.
    if (m_itemWaterfall->IsChecked() && m_waterfallStale)
        ShowWaterfall();
}

// Moves the level line to a new height without touching the waveform. m_levelSeries is used
// unconditionally, so SetUpPlots must have created it.
void cMain::UpdateLevelLine(float level)
{
    // Across one capture at the configured rate and length.
    const double duration = 1.0 / m_sampleRate * m_fftSize;
    // Both ends get the same level, which keeps the line flat. The end point uses the current rate
    // and FFT size, so the line follows when these have changed since SetUpPlots.
    m_levelSeries->ScrollPoint(0.0, level);
    m_levelSeries->ScrollPoint(duration, level);
    // Index 1 exists only once both live series are in the plot.
    if (m_liveAudioPlot->m_series.size() >= 2)
        m_liveAudioPlot->ReplaceSeries(1, *m_levelSeries);
}
