#pragma once

#include "dsp/ReadingSettings.h"

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

// Every choice the user makes in the window, as plain values.
struct cSettings
{
    // The reading of live captures; its sample rate is the one asked of the device.
    cReadingSettings reading;
    std::string device;  // empty: the default device
    int level = 50;      // the trigger level in hundredths of full scale
    bool retriggerAfterTail = false;
    // The decay time column, while fine frequency reads it.
    bool showDecay = false;
    // "Sofortanzeige": a provisional reading while the capture goes on, with fine frequency.
    bool provisional = false;
    bool viewLiveAudio = true;
    bool viewFft = true;
    bool viewWaterfall = false;
    bool viewProject = false;
    bool viewBench = false;  // "Stimmhilfe"
    // The last list given through "Eigene Verhältnisse", offered again there.
    std::vector<double> customRatios = {1.0, 4.0, 10.0};
    std::string lastProject;  // empty: none
    // "Toleranz": cents within which the hint says "Stimmung erreicht" (cBarHint::kTolerances).
    double tolerance = 1.0;
    // "Kalibrieren": each input device's clock deviation (ppm), by the device's name; a
    // device not named reads uncorrected.
    std::map<std::string, double> clocks;
    int x = 0, y = 0, width = 0, height = 0;  // width 0: no place to restore

    float Level() const { return static_cast<float>(level / 100.0); }
    double ClockOf(const std::string& name) const
    {
        const auto found = clocks.find(name);
        return found == clocks.end() ? 0.0 : found->second;
    }
};

// The settings remembered across runs, in one small file.
class cSettingsStore
{
public:
    // $XDG_CONFIG_HOME/zelomar/zelomar.conf, or under ~/.config.
    static wxString Path();

    // The values in the file at `path` over the defaults. A value that is there and cannot
    // be used keeps its default alone and is named in `reset`; a file that is not there
    // gives the defaults.
    static cSettings Load(const wxString& path, std::vector<wxString>& reset);
    // Written whole to a new file, which then takes the old one's place in one step: a crash
    // at any moment leaves either the old file or the new one.
    static bool Save(const wxString& path, const cSettings& settings);

    // The clocks of this many devices are remembered at most.
    static constexpr std::size_t kMostClocks = 64;
    // A device's name in the file: letters, digits and "._-:" as they are, every other byte
    // as %XX, so that no name can break a line or the file's syntax.
    static std::string EncodeName(const std::string& name);
    // False for a text EncodeName does not give.
    static bool DecodeName(const std::string& text, std::string& name);
};
