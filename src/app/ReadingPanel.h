#pragma once

#include "dsp/Analysis.h"
#include "dsp/ReadingSettings.h"

#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

// The reading of the strike shown: the table of partials, the lowest one's note and cents
// in large type, the target partials' deviations at a glance beside it, and the concert
// pitch it was read at.
class cReadingPanel
{
public:
    // Each group's share of the window's height at the smallest window, where the note
    // display has its 52 points.
    static constexpr int kReferenceShare = 184;

    explicit cReadingPanel(wxWindow* frame);

    // After a deviation from its target that an overdriven input may have made up.
    static constexpr const wchar_t* kDoubtMark = L" \u26a0";

    // The partials read under these settings. Without partials the note and cent displays
    // keep what they showed. Of an overdriven capture, the deviations carry kDoubtMark.
    void Show(const cReadingSettings& settings, const std::vector<cPartial>& partials, bool overdriven = false);
    // The name of the bar on the bench above the note; empty: none, and the line hidden.
    void ShowBar(const wxString& name);
    // As at start, for these settings: no partials, no note.
    void Clear(const cReadingSettings& settings);
    // The large texts follow `share`, the height of one group of the window, and keep to
    // half of `width`, the window's.
    void FitTo(double share, int width);

    wxStaticBoxSizer* m_sizer = nullptr;
    wxStaticText* m_barText = nullptr;
    wxStaticText* m_noteText = nullptr;
    wxStaticText* m_centText = nullptr;
    // Beneath the cents, small: how far the partial shown large may be off ("± 0.03 Cent");
    // hidden where it was not read.
    wxStaticText* m_uncertaintyText = nullptr;
    wxStaticText* m_pitchText = nullptr;
    // One line per ratio after the first, wrapping into a second column where the group is
    // too low for all of them.
    wxSizer* m_targetSizer = nullptr;
    std::vector<wxStaticText*> m_targetTexts;
    wxDataViewListCtrl* m_peakList = nullptr;
    // A last column with each partial's decay time, while fine frequency reads it.
    bool m_showDecay = false;
    // Called once the glance has grown or shrunk by the uncertainty's line: the window's
    // least height is to follow it.
    std::function<void()> m_onGlanceResized;

    // The columns after the targets' where fine frequency read each partial's uncertainty
    // and beat, before the decay time.
    static constexpr const wchar_t* kUncertaintyTitle = L"\u00b1";
    static constexpr const wchar_t* kBeatTitle = L"Schwebung";
    // The column before the decay time naming each partial's mode of the bar, while a bar
    // whose shape is known is on the bench.
    static constexpr const wchar_t* kModeTitle = L"Mode";

private:
    // Of the large texts at the sizes of the smallest window, with room for the targets.
    int GlanceWidth() const;
    void SizeTexts();
    void SetUpColumns(bool withTarget, bool withSpread, bool withDecay, bool withMode = false);
    void ShowUncertainty(const cPartial* shown);
    void SetUpTargets(const std::vector<double>& ratios);
    void ShowTargets(const std::vector<double>& ratios, const std::vector<cPartial>& partials, bool overdriven);

    std::vector<double> m_ratios;
    // The columns set up: target, uncertainty and beat, decay.
    bool m_withTarget = false;
    bool m_withSpread = false;
    bool m_withDecay = false;
    bool m_withMode = false;
    // Whether the window was last told of a glance with the uncertainty's line.
    bool m_uncertaintyTold = false;
    double m_scale = 1.0;
    double m_share = 0.0;
    int m_width = 0;
};
