// The window's groups, plots and texts at every size and with every combination of views.
#include "app/BenchPanel.h"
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
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/Pixels.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace {

using namespace zelomar::test;

// Checks the laid-out main window: which groups are shown, how they share the height, and whether
// plots, labels and tables fit at each size tried. Sizes and repaints come from the window system
// with a delay, so the tests change a view or size, pump events until the result has arrived, and
// only then measure. Geometry is read from the sizers and controls, and drawn content from images
// rendered off screen or copied from the screen. Helpers below find the plot area and walk the
// child windows for texts that are cut off.
TEST_F(MainWindow, GroupsTextsAndPlotsAtStart)
{
    SaveScreenshot(m_main, "screenshot-start.png");

    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_waterfallSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_peaksSizer));
    EXPECT_FALSE(m_main->m_waterfallSizer->GetStaticBox()->IsShown());
    // The three visible groups share the height equally; two pixels are allowed for rounding when
    // it does not divide by three.
    const int live = GroupHeight(m_main->m_liveAudioSizer);
    EXPECT_NEAR(GroupHeight(m_main->m_fftSizer), live, 2);
    EXPECT_NEAR(GroupHeight(m_main->m_peaksSizer), live, 2);

    EXPECT_EQ(m_main->m_levelText->GetLabel(), " 0.50");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "-");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "- cent");
    EXPECT_EQ(m_main->m_noteText->GetFont().GetPointSize(), 52);
    EXPECT_EQ(m_main->m_noteText->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(m_main->m_centText->GetFont().GetPointSize(), 20);
    EXPECT_EQ(m_main->m_levelSlider->GetValue(), 50);
    EXPECT_EQ(m_main->m_levelSlider->GetMin(), 0);
    EXPECT_EQ(m_main->m_levelSlider->GetMax(), 100);
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 3u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(0)->GetTitle(), "Note");
    EXPECT_EQ(m_main->m_peakList->GetColumn(1)->GetTitle(), "Frequenz");
    EXPECT_EQ(m_main->m_peakList->GetColumn(2)->GetTitle(), "Cent");
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);
    // The plots belong to the frame, the controls to their group boxes.
    EXPECT_EQ(m_main->m_liveAudioPlot->GetParent(), m_main);
    EXPECT_EQ(m_main->m_fftPlot->GetParent(), m_main);
    EXPECT_EQ(m_main->m_levelSlider->GetParent(), m_main->m_liveAudioSizer->GetStaticBox());
    EXPECT_EQ(m_main->m_peakList->GetParent(), m_main->m_peaksSizer->GetStaticBox());

    const cPlot& live_ = *m_main->m_liveAudioPlot;
    ASSERT_EQ(live_.m_series.size(), 2u);
    // Before the first capture the waveform is a flat line over one capture at the starting size,
    // 65536 / 48000 = 1.365 s, and the level line spans the same time.
    EXPECT_EQ(live_.m_series[0].m_points, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {65536 / 48000.0, 0.0}}));
    EXPECT_EQ(live_.m_series[1].m_points, (std::vector<std::pair<double, double>>{{0.0, 0.5}, {65536 / 48000.0, 0.5}}));
    EXPECT_EQ(live_.m_series[1].m_pen.GetColour(), wxColour(120, 120, 120));
    EXPECT_DOUBLE_EQ(live_.m_xMax, 1.3653333333333333);
    EXPECT_EQ(live_.m_yMin, -1.0);
    EXPECT_EQ(live_.m_yMax, 1.0);
    EXPECT_EQ(live_.m_yLabels, Texts({"-1.00", "0.00", "1.00"}));
    EXPECT_EQ(live_.m_backgroundColour, *wxWHITE);

    const cPlot& fft = *m_main->m_fftPlot;
    ASSERT_EQ(fft.m_series.size(), 2u);
    EXPECT_TRUE(fft.m_series[0].m_points.empty());
    EXPECT_EQ(fft.m_series[1].m_pen.GetColour(), wxColour(0, 0, 255));
    EXPECT_TRUE(fft.m_logX);
    EXPECT_TRUE(fft.m_logY);
    // The axis covers three decades, and its six labels are spaced evenly on the logarithmic
    // scale. Each step is a factor of 10^(3/5), about 3.98, giving 24, 96, 380, 1514, 6028 and
    // 24000 Hz, which are shown with one digit.
    EXPECT_EQ(fft.m_xMin, 24.0);
    EXPECT_EQ(fft.m_xMax, 24000.0);
    EXPECT_EQ(fft.m_yLabels, Texts({"+1e-03", "+1e-02", "+1e-01", "+1e+00", "+1e+01", "+1e+02"}));
    EXPECT_EQ(fft.m_xLabels, Texts({"+2e+01", "+1e+02", "+4e+02", "+2e+03", "+6e+03", "+2e+04"}));
}

TEST_F(MainWindow, ACaptureRepaintsEachVisiblePlotOnceWithEveryLabelWhole)
{
    std::map<cPlot*, int> paints;
    for (cPlot* plot : {m_main->m_liveAudioPlot, m_main->m_fftPlot})
        plot->Bind(wxEVT_PAINT, [&paints, plot](wxPaintEvent& event) { ++paints[plot]; event.Skip(); });
    // Whatever a paint is asked for, it comes within the ticks that follow: drawn once, and
    // then five more ticks without a paint.
    auto settle = [&] {
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    };
    settle();
    // Forgets the paints from opening the window, so that the counts below belong to the capture
    // alone.
    paints.clear();
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(PumpUntil([&] { return paints[m_main->m_liveAudioPlot] > 0 && paints[m_main->m_fftPlot] > 0; }));
    // The wait above ends with the first paint of both plots, so a second, needless one would show
    // up only in these further ticks.
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(paints[m_main->m_liveAudioPlot], 1);
    EXPECT_EQ(paints[m_main->m_fftPlot], 1);

    // What the screen shows: no label's ink on the outermost pixels of either plot.
    for (cPlot* plot : {m_main->m_liveAudioPlot, m_main->m_fftPlot}) {
        const wxSize size = plot->GetClientSize();
        // Copies the pixels from the window itself instead of rendering the plot again, so the
        // check covers what the last paint really left there.
        const wxImage image = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) {
            wxClientDC client(plot);
            dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
        });
        for (int x = 0; x < size.x; ++x) {
            // A label cut off at the border would leave ink in the outermost row or column, so
            // each of these pixels must be pure white.
            ASSERT_TRUE(zelomar::test::IsGrey(image, x, 0, 255, 255)) << x;
            ASSERT_TRUE(zelomar::test::IsGrey(image, x, size.y - 1, 255, 255)) << x;
        }
        for (int y = 0; y < size.y; ++y) {
            ASSERT_TRUE(zelomar::test::IsGrey(image, 0, y, 255, 255)) << y;
            ASSERT_TRUE(zelomar::test::IsGrey(image, size.x - 1, y, 255, 255)) << y;
        }
    }

    // A hidden plot is not painted; shown again, it is.
    Toggle(MenuViewFft);
    settle();
    paints.clear();
    ASSERT_TRUE(Strike(BarCapture()));
    // Waits for the waveform alone, since the hidden spectrum would never satisfy a wait for both.
    ASSERT_TRUE(PumpUntil([&] { return paints[m_main->m_liveAudioPlot] > 0; }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(paints[m_main->m_liveAudioPlot], 1);
    EXPECT_EQ(paints[m_main->m_fftPlot], 0);
    Toggle(MenuViewFft);
    EXPECT_TRUE(PumpUntil([&] { return paints[m_main->m_fftPlot] > 0; }));
}

// The plot area of a plot drawn at its size on screen.
cPlot::Area AreaOnScreen(cPlot* plot)
{
    // PlotArea needs a drawing context, so a memory bitmap of the plot's client size stands in for
    // the window and nothing on screen is touched.
    const wxSize size = plot->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    return plot->PlotArea(dc);
}

TEST_F(MainWindow, TheWaterfallShowsEachPartialUnderItsPeakFadingAtItsRate)
{
    // Unchecked and hidden at start; checked, shown and computed from the next capture on.
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuViewWaterfall));
    EXPECT_FALSE(m_main->m_menuBar->IsChecked(MenuViewWaterfall));
    EXPECT_FALSE(m_main->m_waterfall->IsShown());
    // Kept to show later that the spectrum's left edge moves only while the waterfall is visible,
    // and returns when it is hidden.
    const cPlot::Area alone = AreaOnScreen(m_main->m_fftPlot);
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // The three partials decay at different rates, 1, 3 and 6, so the fading measured below has to
    // be right for each column by itself.
    const std::vector<signals::Partial> bar = {
        {c5, 0.5, 1.0}, {4.0 * c5, 0.25, 3.0}, {10.0 * c5, 0.12, 6.0}};
    const std::vector<double> strike = signals::Strike(bar, 131072, 90.0, 2);
    // The item six places after the first is 131072 points, the length of the strike just made,
    // about 2.73 s.
    Command(MenuFftSizeFirst + 6);
    ASSERT_TRUE(Strike(strike));
    EXPECT_EQ(m_main->m_waterfall->m_sonogram.m_frames, 0u) << "not computed while hidden";
    EXPECT_EQ(AreaOnScreen(m_main->m_fftPlot).left, alone.left);

    Toggle(MenuViewWaterfall);
    EXPECT_TRUE(m_main->m_waterfall->IsShownOnScreen());
    // Frames of 4096 samples start every 2048 samples, so (131072 - 4096) / 2048 = 62 steps make
    // 63 frames. No new strike is needed: showing the view computes them from the capture already
    // there.
    EXPECT_EQ(m_main->m_waterfall->m_sonogram.m_frames, (131072u - 4096u) / 2048u + 1u)
        << "the capture shown, once it can be seen";
    const cPlot::Area spectrum = AreaOnScreen(m_main->m_fftPlot);
    const cPlot::Area waterfall = AreaOnScreen(m_main->m_waterfall);
    // Equal left and right edges are what put a frequency in the same column of both plots; the
    // column comparison below rests on it.
    EXPECT_EQ(waterfall.left, spectrum.left);
    EXPECT_EQ(waterfall.right, spectrum.right);

    // Each partial: its brightest column in the waterfall is the column of its peak in the
    // spectrum as drawn.
    const wxSize size = m_main->m_fftPlot->GetClientSize();
    const wxImage drawn = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { m_main->m_fftPlot->Render(dc); });
    const wxImage levels = m_main->m_waterfall->LevelImage(waterfall);
    const cSonogram& s = m_main->m_waterfall->m_sonogram;
    // Turns a pixel back into decibels by searching the 256 steps of the colour scale: step 255 is
    // 0 dB and step 0 is the bottom of the range. A colour not on the scale gives -1000, which
    // would fail the comparisons clearly.
    auto level = [&](int x, int row) {
        const wxColour pixel(levels.GetRed(x, row), levels.GetGreen(x, row), levels.GetBlue(x, row));
        for (int k = 0; k < 256; ++k) {
            if (cWaterfall::LevelColour(k / 255.0) == pixel)
                return (k / 255.0 - 1.0) * cWaterfall::kRangeDb;
        }
        return -1000.0;
    };
    // The first tenth of the capture, 13107 samples, is six whole hops of 2048. Two more rows give
    // row 8, whose frame starts at sample 16384 and so lies entirely in the decaying part.
    const std::size_t early = 131072 / 10 / s.m_hop + 2;
    for (const signals::Partial& p : bar) {
        // Pixels per decade. Multiplied by the decades between the lower limit and the partial,
        // this gives its column counted from the left edge of the plot area.
        const double q = (spectrum.right - spectrum.left) /
                         (std::log10(m_main->m_fftPlot->m_xMax) - std::log10(m_main->m_fftPlot->m_xMin));
        const int expected = static_cast<int>(q * (std::log10(p.frequency) - std::log10(m_main->m_fftPlot->m_xMin)));
        // Finds the column with the highest red pixel within six columns of the expected one. Rows
        // count downwards, so the highest point has the smallest y, and the search starts from
        // just below the image.
        int peak = -1, top = size.y;
        for (int x = expected - 6; x <= expected + 6; ++x) {
            for (int y = 0; y < size.y; ++y) {
                // Columns are counted from the plot area, as in the waterfall's level image, so
                // the area's left edge is added to address the full picture.
                if (zelomar::test::IsRed(drawn, x + spectrum.left, y) && y < top) {
                    top = y;
                    peak = x;
                }
            }
        }
        int brightest = -1;
        for (int x = expected - 6; x <= expected + 6; ++x) {
            // Only a strictly brighter column replaces the one found, so of equal neighbours the
            // leftmost counts, as in the search for the peak.
            if (brightest < 0 || level(x, static_cast<int>(early)) > level(brightest, static_cast<int>(early)))
                brightest = x;
        }
        EXPECT_EQ(brightest, peak) << p.frequency << " Hz";
        // Fading: over a second, 20 log10(e) dB per unit of decay.
        const auto later = early + static_cast<std::size_t>(48000 / s.m_hop);
        // A second is not a whole number of hops: 48000 / 2048 is cut to 23 rows, which last 0.981
        // s. The slope is divided by that real time and not by one second.
        const double seconds = static_cast<double>((later - early) * s.m_hop) / 48000.0;
        const double slope = (level(brightest, static_cast<int>(later)) - level(brightest, static_cast<int>(early))) / seconds;
        // An amplitude falling as e^(-decay t) loses 20 log10(e) = 8.686 dB per second for a decay
        // of 1, so 3 means about -26.1 dB/s. The fixed 0.7 is added to the ten per cent because
        // levels are read in steps of the colour scale, which weighs most for slow decays.
        EXPECT_NEAR(slope, -8.686 * p.decay, 0.1 * 8.686 * p.decay + 0.7) << p.frequency << " Hz";
    }

    // What the screen shows: the image between the labels, time running down.
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    const wxSize wsize = m_main->m_waterfall->GetClientSize();
    const wxImage screen = zelomar::test::RenderToImage(wsize.x, wsize.y, [&](wxDC& dc) {
        wxClientDC client(m_main->m_waterfall);
        dc.Blit(0, 0, wsize.x, wsize.y, &client, 0, 0);
    });
    // The image may be smaller than the plot area but must not reach beyond it into the labels.
    const auto [imageTop, imageBottom] = m_main->m_waterfall->ImageRows(waterfall);
    EXPECT_GE(imageTop, waterfall.top);
    EXPECT_LE(imageBottom, waterfall.bottom);
    // The labels are listed from the bottom up, so the first one is the end of the capture, 131072
    // / 48000 = 2.73 s, and the last its beginning.
    EXPECT_EQ(m_main->m_waterfall->m_yLabels.front(), "2.73 s");
    EXPECT_EQ(m_main->m_waterfall->m_yLabels.back(), "0.00 s");
    for (int x = 0; x < wsize.x; ++x)
        ASSERT_TRUE(zelomar::test::IsGrey(screen, x, 0, 255, 255)) << x;
    // For the picture, the waterfall gets the waveform's room.
    Toggle(MenuViewLiveAudio);
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    SaveScreenshot(m_main, "screenshot-waterfall.png");

    // Silence and full scale: drawn without fault; unchecked again, hidden.
    ASSERT_TRUE(Strike(std::vector<double>(131072, 0.0)));
    std::vector<double> loud(131072);
    // A square wave between the extremes that changes sign every five samples, which is 4800 Hz at
    // 48000 Hz; together with the silence before it, it takes the colour scale to both ends.
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 5) % 2 ? 1.0 : -1.0;
    ASSERT_TRUE(Strike(loud));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    Toggle(MenuViewWaterfall);
    EXPECT_FALSE(m_main->m_waterfall->IsShown());
    EXPECT_EQ(AreaOnScreen(m_main->m_fftPlot).left, alone.left);
}

TEST_F(MainWindow, TheNoteDisplayGrowsAndShrinksWithTheWindow)
{
    // The sizes at start are the reference: growth has to pass one and a half times them, and
    // shrinking has to come back to exactly the same values, so the fonts follow the window and
    // not the path it took.
    const int note = m_main->m_noteText->GetFont().GetPointSize();
    const int cent = m_main->m_centText->GetFont().GetPointSize();
    // The toolkit lays the window out again once the server has answered the new size.
    m_main->SetSize(1400, 1000);
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_noteText->GetFont().GetPointSize() > note * 3 / 2; }));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    EXPECT_GT(m_main->m_noteText->GetFont().GetPointSize(), note * 3 / 2);
    EXPECT_GT(m_main->m_centText->GetFont().GetPointSize(), cent * 3 / 2);
    // Readable whole: the note's text lies inside its group.
    const wxRect group = m_main->m_peaksSizer->GetStaticBox()->GetRect();
    const wxRect text = m_main->m_noteText->GetRect();
    // The text's rectangle is relative to the group box it sits in, so its bottom is compared with
    // the box's height and not with the box's own bottom edge.
    EXPECT_LE(text.GetBottom(), group.GetHeight());
    m_main->SetSize(800, 600);
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_noteText->GetFont().GetPointSize() == note; }));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    EXPECT_EQ(m_main->m_noteText->GetFont().GetPointSize(), note);
    EXPECT_EQ(m_main->m_centText->GetFont().GetPointSize(), cent);
}

// GTK wraps a label's lines at the width it last allocated to it, a pass after wx placed it;
// until then the layout is the one of the size before.
bool TextsAllocated(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        // A child that is not on screen is passed over with all it contains, since a hidden text
        // need not have been given its current size.
        if (!child->IsShownOnScreen())
            continue;
        // The size GTK has allocated is compared with the one wx has set; while they differ, the
        // line breaks may still be those of the old width.
        if (dynamic_cast<wxStaticText*>(child) &&
            wxSize(gtk_widget_get_allocated_width(child->GetHandle()),
                   gtk_widget_get_allocated_height(child->GetHandle())) != child->GetSize())
            return false;
        if (!TextsAllocated(child))
            return false;
    }
    return true;
}

// Each shown text whose lines do not fit in it, or that lies outside its parent.
std::vector<std::string> ClippedTexts(wxWindow* window)
{
    std::vector<std::string> clipped;
    // Walks the whole tree below the window and gathers each text that fails, so one run reports
    // all of them with their measurements.
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen())
            continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && !text->GetLabel().empty()) {
            // As GTK lays it out, wrapped where the label wraps.
            wxSize extent;
            // The label's own layout is measured because it includes the wrapping; measuring the
            // string by itself would give one long line and report wrapped texts as clipped.
            pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(text->GetHandle())), &extent.x, &extent.y);
            // Children are placed relative to their parent's client area, so the area to compare
            // with starts at 0,0.
            const wxRect inside(window->GetClientSize());
            // A text may fail in either of two ways: its lines need more room than the label has,
            // or the label itself sticks out of its parent.
            if (extent.x > text->GetSize().x || extent.y > text->GetSize().y || !inside.Contains(text->GetRect()))
                clipped.push_back(wxString::Format("\"%s\" %dx%d in %dx%d at %d,%d of %dx%d", text->GetLabel(), extent.x,
                                                   extent.y, text->GetSize().x, text->GetSize().y, text->GetPosition().x,
                                                   text->GetPosition().y, inside.width, inside.height)
                                      .utf8_string());
        }
        const std::vector<std::string> inner = ClippedTexts(child);
        clipped.insert(clipped.end(), inner.begin(), inner.end());
    }
    return clipped;
}

TEST_F(MainWindow, EveryCombinationOfViewsHoldsFromTheSmallestWindowUp)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    // Ratios, a capture and a stored bar fill the optional columns and texts first, so that every
    // combination is tried with the window at its fullest.
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_TRUE(Strike(BarCapture()));
    // A bar on the bench: its name above the note, its hint in words.
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    ASSERT_TRUE(m_main->m_reading->m_barText->IsShown());
    const int ids[] = {MenuViewLiveAudio, MenuViewFft, MenuViewWaterfall, MenuViewProject, MenuViewBench};
    // Five views that can each be on or off make 32 combinations, tried at both sizes.
    const int combinations = 1 << std::size(ids);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        for (int views = 0; views < combinations; ++views) {
            for (std::size_t v = 0; v < std::size(ids); ++v) {
                // Bit v of the number decides view v: 5, binary 00101, shows the live audio and
                // the waterfall and hides the other three.
                m_main->m_menuBar->Check(ids[v], (views >> v) & 1);
                Command(ids[v]);
            }
            m_main->SetSize(size);
            // The server answers the new size.
            EXPECT_TRUE(PumpUntil([&] { return m_main->GetSize().x == size.x; }));
            ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
            ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
            const wxString combination = wxString::Format("%dx%d, views %d", size.x, size.y, views);
            for (wxWindow* plot : {static_cast<wxWindow*>(m_main->m_liveAudioPlot),
                                   static_cast<wxWindow*>(m_main->m_fftPlot),
                                   static_cast<wxWindow*>(m_main->m_waterfall)}) {
                if (plot->IsShownOnScreen()) {
                    // Even with all views open in the smallest window, each visible plot keeps at
                    // least 120 pixels of height.
                    EXPECT_GE(plot->GetSize().y, 120) << combination;
                }
            }
            // The table beside the large texts shows note, frequency and cents whole.
            int firstColumns = 0;
            // Only the first three columns are added up; further target columns may need scrolling
            // here.
            for (unsigned c = 0; c < 3; ++c)
                firstColumns += m_main->m_peakList->GetColumn(c)->GetWidth();
            EXPECT_GE(m_main->m_peakList->GetClientSize().x, firstColumns) << combination;
            // Project and bench are never squeezed: short of room, they scroll.
            for (wxSizer* pane : {m_main->m_projectSizer, m_main->m_benchSizer}) {
                if (m_main->m_lowerSizer->IsShown(pane)) {
                    // The sizer's minimum is what its contents ask for at this moment, so a pane
                    // laid out lower than that would have been squeezed.
                    EXPECT_GE(pane->GetSize().y, pane->CalcMin().y) << combination;
                }
            }
            // Has to come before the texts are measured: GTK allocates them a pass later, and
            // measuring too early would judge the previous layout.
            EXPECT_TRUE(PumpUntil([&] { return TextsAllocated(m_main); })) << combination;
            EXPECT_EQ(ClippedTexts(m_main), std::vector<std::string>()) << combination;
            // On a full HD screen every combination fits; a smaller window grows to its groups.
            if (size.y >= 1080) {
                EXPECT_EQ(m_main->GetSize().y, size.y) << combination;
            }
            EXPECT_EQ(GtkWarnings(), std::vector<std::string>()) << combination;
            // The list carries over from one combination to the next, so it is emptied to keep a
            // warning from being blamed on those that follow.
            GtkWarnings().clear();
        }
    }
    // Table columns as wide as their headers.
    for (unsigned c = 0; c < m_main->m_peakList->GetColumnCount(); ++c) {
        wxDataViewColumn* column = m_main->m_peakList->GetColumn(c);
        EXPECT_GE(column->GetWidth(), m_main->m_peakList->GetTextExtent(column->GetTitle()).x) << column->GetTitle();
    }
    std::filesystem::remove_all(folder);
}

// The uncertainty beneath the cents is a line more in the glance: in the smallest window,
// with every combination of views, the window makes room for it when it comes.
TEST_F(MainWindow, TheUncertaintyBeneathTheCentsHoldsFromTheSmallestWindowUp)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("A4 rechts", "A4")));
    ASSERT_TRUE(m_main->m_reading->m_barText->IsShown());
    // The strike's rows, each known to a few hundredths of a cent.
    const cReadingSettings settings = m_main->m_shown.settings;
    std::vector<cPartial> plain = m_main->m_shown.partials;
    ASSERT_FALSE(plain.empty());
    // An uncertainty of zero keeps the line hidden, so the same partials serve once without it and
    // once with it.
    for (cPartial& p : plain)
        p.uncertaintyCents = 0.0;
    std::vector<cPartial> read = plain;
    for (cPartial& p : read)
        p.uncertaintyCents = 0.034;
    const int ids[] = {MenuViewLiveAudio, MenuViewFft, MenuViewWaterfall, MenuViewProject, MenuViewBench};
    const int combinations = 1 << std::size(ids);
    for (int views = 0; views < combinations; ++views) {
        for (std::size_t v = 0; v < std::size(ids); ++v) {
            m_main->m_menuBar->Check(ids[v], (views >> v) & 1);
            Command(ids[v]);
        }
        // Takes the line away before the window is resized; otherwise the window would already
        // have the room from the previous combination and the growth would not be tested.
        m_main->m_reading->Show(settings, plain);
        ASSERT_FALSE(m_main->m_reading->m_uncertaintyText->IsShown());
        const wxSize size(800, 600);
        m_main->SetSize(size);
        EXPECT_TRUE(PumpUntil([&] { return m_main->GetSize().x == size.x; }));
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        // Comes after the window has taken its size without it.
        m_main->m_reading->Show(settings, read);
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
        const wxString combination = wxString::Format("views %d", views);
        EXPECT_TRUE(m_main->m_reading->m_uncertaintyText->IsShownOnScreen()) << combination;
        EXPECT_EQ(m_main->m_reading->m_uncertaintyText->GetLabel(), L"\u00b1 0.03 Cent") << combination;
        EXPECT_TRUE(PumpUntil([&] { return TextsAllocated(m_main); })) << combination;
        EXPECT_EQ(ClippedTexts(m_main), std::vector<std::string>()) << combination;
        EXPECT_EQ(GtkWarnings(), std::vector<std::string>()) << combination;
        GtkWarnings().clear();
    }
    std::filesystem::remove_all(folder);
}

TEST_F(MainWindow, HiddenGroupsGiveTheirHeightToTheOthers)
{
    Toggle(MenuViewLiveAudio);
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    // With the waveform hidden, the two groups left share the height equally again, within two
    // pixels.
    EXPECT_NEAR(GroupHeight(m_main->m_fftSizer), GroupHeight(m_main->m_peaksSizer), 2);
    const int half = GroupHeight(m_main->m_peaksSizer);
    Toggle(MenuViewFft);
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    // Left alone, the group takes over the other's half as well; ten pixels are allowed for the
    // gaps between groups.
    EXPECT_GT(GroupHeight(m_main->m_peaksSizer), 2 * half - 10);
    Toggle(MenuViewLiveAudio);
    Toggle(MenuViewFft);
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_waterfallSizer));
}

// A text cut short by its column ends in "…", in the table of partials and the project's.
// At a window 1270 pixels wide the target's columns are whole beside the glance, and so
// are their texts.
TEST_F(MainWindow, TheTargetColumnsAreWholeAt1270PixelsAndCutTextsEndInAnEllipsis)
{
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_TRUE(Strike(BarCapture()));
    for (wxDataViewListCtrl* list : {m_main->m_peakList, m_main->m_barList}) {
        // Checked for both tables and every column, because the ellipsis is a setting of each
        // column's renderer and not of the table.
        for (unsigned c = 0; c < list->GetColumnCount(); ++c)
            EXPECT_EQ(list->GetColumn(c)->GetRenderer()->GetEllipsizeMode(), wxELLIPSIZE_END) << c;
    }
    const wxRect before = m_main->GetRect();
    const wxRect rect(0, 0, 1270, 900);
    m_main->SetSize(rect);
    // The columns are measured only after the window system has placed the window and it has been
    // painted, as their widths depend on the new size.
    ASSERT_TRUE(PumpUntilPlaced(m_main, rect));
    ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main}));
    GdkRectangle visible;
    gtk_tree_view_get_visible_rect(GTK_TREE_VIEW(m_main->m_peakList->GtkGetTreeView()), &visible);
    // The visible part starts at 0 when the table is not scrolled sideways, which the comparison
    // of the column edges with its width relies on.
    EXPECT_EQ(visible.x, 0);
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
    int right = 0;
    for (unsigned c = 0; c < 6; ++c) {
        const int width = m_main->m_peakList->GetColumn(c)->GetWidth();
        // After the last column this is the right edge of the whole table, which must not exceed
        // the visible width.
        right += width;
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
            const wxString text = m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c);
            // The text must be strictly narrower than its column, since the cell also needs some
            // room around it.
            EXPECT_LT(m_main->m_peakList->GetTextExtent(text).x, width) << text;
        }
    }
    EXPECT_LE(right, visible.width);
    // The picture is taken only when the display can hold the whole window; the checks above do
    // not depend on it.
    if (wxRect(wxGetDisplaySize()).Contains(rect))
        SaveScreenshot(m_main, "screenshot-target-1270.png");
    m_main->SetSize(before);
}

// The bar's history beside the instrument: its legend, scale and strike numbers all within
// it and apart, in the smallest window and in a full HD one.
TEST_F(MainWindow, TheHistorysLabelsStayWithinItAndApart)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Verlauf.zelomar"));
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    // Three captures at slightly different frequencies are stored for the same note, so that one
    // bar gets a history of three strikes.
    for (const double bin : {598.0, 599.0, 600.0}) {
        ASSERT_TRUE(Strike(BarCapture(65536, bin)));
        ASSERT_TRUE(m_main->StoreStrike("A4"));
    }
    // The history shows the chosen bar, so the first row is selected before its three entries are
    // counted.
    m_main->m_projectPanel->ChooseBar(0);
    cInstrumentChart* history = m_main->m_projectPanel->m_history;
    ASSERT_EQ(history->m_bars.size(), 3u);
    const wxRect before = m_main->GetRect();
    // Hides the waveform so that its height goes to the other groups; it is shown again at the
    // end.
    Toggle(MenuViewLiveAudio);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        SCOPED_TRACE(size.x);
        const wxRect rect(wxPoint(0, 0), size);
        m_main->SetSize(rect);
        EXPECT_TRUE(PumpUntilPlaced(m_main, rect));
        // The label rectangles are those of the last paint, so the history must have been painted
        // at the new size before they are read.
        ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, history}));
        ASSERT_TRUE(history->IsShownOnScreen());
        const wxRect client(history->GetClientSize());
        const std::vector<wxRect>& labels = history->m_labels;
        EXPECT_EQ(labels.size(), 3u + 3u + 3u) << "scale, legend, strikes";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(client.Contains(labels[i])) << i << ": " << labels[i].x << " + " << labels[i].width;
            // Each label is compared only with those before it, so every pair is checked once: 36
            // pairs for nine labels.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].Intersects(labels[j])) << i << " " << j;
        }
        if (wxRect(wxGetDisplaySize()).Contains(rect))
            SaveScreenshot(m_main, wxString::Format("screenshot-history-%dx%d.png", size.x, size.y).c_str());
    }
    Toggle(MenuViewLiveAudio);
    m_main->SetSize(before);
    std::filesystem::remove_all(folder);
}

} // namespace
