// Every choice the user makes, remembered across runs in one small file.
#include "app/Main.h"

#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "dsp/TuningTarget.h"
#include "plot/LevelMeter.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Rates are compared as text, so a stored value counts only if it is spelled as here. SaveSettings
// writes m_sampleRate as a plain decimal number, which has the same spelling.
const char* const kRates[] = {"8000", "11025", "16000", "22050", "32000", "44100", "48000",
                              "96000", "176400", "192000", "352800", "384000"};

// Pairs the word stored for a window function with its menu item. The table is read both ways:
// LoadSettings looks up the id for a word, SaveSettings the word for the checked id. A renamed key
// makes the files that hold the old word report the setting as reset.
struct WindowItem
{
    const char* key;
    int id;
};
const WindowItem kWindows[] = {{"rectangular", MenuWindowRectangular},
                               {"hanning", MenuWindowHann},
                               {"hamming", MenuWindowHamming}};

struct FloorItem
{
    long db;  // 0: none
    int id;
};
// A stored 50 lies within the 0 to 60 that LoadSettings lets through, but matches no row here and
// is reported as reset.
const FloorItem kFloors[] = {{0, MenuFloorOff}, {60, MenuFloor60}, {40, MenuFloor40}, {20, MenuFloor20}};

} // namespace

// An XDG_CONFIG_HOME that is unset or empty gives way to .config in the home directory. Loading
// and saving both ask here, so they agree on the place.
wxString cMain::SettingsPath()
{
    wxString base;
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty())
        base = wxFileName::GetHomeDir() + "/.config";
    return base + "/zelomar/zelomar.conf";
}

// Reads the file into a local config, applies one entry after another, runs the handlers that
// depend on them, and hands the config to m_config at the very end.
void cMain::LoadSettings()
{
    const wxString path = SettingsPath();
    // Creates the missing parent directories too. SaveSettings opens its new file in this
    // directory without creating it.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::vector<wxString> reset;
    // Read from the file, but never written back by the toolkit itself: its own writing
    // removes the old file before the new one takes its place (SaveSettings does it whole).
    std::unique_ptr<wxFileConfig> file;
    {
        // A damaged line is reported below as a setting that was reset, not in a message box.
        wxLogNull quiet;
        // A missing file makes this open fail with a logged error, which the log blocker above
        // swallows. The config is then an empty one held in memory, so a first run finds no
        // entries and reports nothing.
        wxFileInputStream in(path);
        if (wxFileExists(path) && in.IsOk())
            file = std::make_unique<wxFileConfig>(in, wxConvUTF8);
        else
            file = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxEmptyString,
                                                  wxEmptyString, 0);
    }
    // Nothing is written back while the settings are applied one by one (m_config is still
    // empty): a half-applied state would overwrite what is still to be read.
    wxFileConfig& config = *file;

    // Each value applies when it is there and valid; one that is there and is not falls
    // back to its default alone, and is named in the status line.
    auto text = [&](const char* key, const wxString& name, auto valid, auto apply) {
        // An absent entry is no error: the value in force stays and nothing is named as reset.
        if (!config.HasEntry(key))
            return;
        wxString value;
        if (config.Read(key, &value) && valid(value))
            apply(value);
        else
            reset.push_back(name);
    };
    // Both limits are inclusive, and text with trailing characters such as "12x" fails the
    // conversion. The number is converted twice because the check and the use are separate calls
    // that share just the text.
    auto number = [&](const char* key, const wxString& name, long low, long high, auto apply) {
        text(key, name,
             [&](const wxString& value) {
                 long n = 0;
                 return value.ToLong(&n) && n >= low && n <= high;
             },
             [&](const wxString& value) {
                 long n = 0;
                 value.ToLong(&n);
                 apply(n);
             });
    };
    // Check moves the mark in the menu without sending a menu event, so whatever depends on the
    // mark has to be brought up to date separately further down.
    auto flag = [&](const char* key, const wxString& name, int id) {
        number(key, name, 0, 1, [&](long on) { m_menuBar->Check(id, on != 0); });
    };

    // The size is matched against the menu items instead of being taken as it is. A stored 4096
    // equals 2048 << 1 and so checks the second item.
    number("fftSize", L"FFT Größe", 0, 1L << 21, [&](long size) {
        for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
            if (FftSizeOfItem(id) == static_cast<uint32_t>(size)) {
                m_fftSize = static_cast<uint32_t>(size);
                m_menuBar->Check(id, true);
                return;
            }
        }
        // Reached by a number in range that no item stands for, such as 3000.
        reset.push_back(L"FFT Größe");
    });
    text("window", "FFT Fenster",
         [](const wxString& value) {
             for (const WindowItem& w : kWindows) {
                 if (value == w.key)
                     return true;
             }
             return false;
         },
         [&](const wxString& value) {
             for (const WindowItem& w : kWindows) {
                 if (value == w.key)
                     m_menuBar->Check(w.id, true);
             }
         });
    text("sampleRate", "Abtastrate",
         [](const wxString& value) {
             for (const char* rate : kRates) {
                 if (value == rate)
                     return true;
             }
             return false;
         },
         [&](const wxString& value) {
             // The text has already matched one of kRates, so this conversion cannot fail.
             unsigned long rate = 0;
             value.ToULong(&rate);
             m_sampleRate = static_cast<uint32_t>(rate);
         });
    text("device", L"Eingabegerät",
         [](const wxString& value) {
             // Without any device listed (no sound server) there is nothing to tell; the
             // device is kept for the next run.
             const auto devices = sf::SoundRecorder::getAvailableDevices();
             if (devices.empty())
                 return true;
             for (const std::string& device : devices) {
                 if (value.utf8_string() == device)
                     return true;
             }
             return false;
         },
         [&](const wxString& value) { m_recorder->setDevice(value.utf8_string()); });
    number("level", "Level", 0, 100, [&](long level) {
        m_levelSlider->SetValue(static_cast<int>(level));
        ApplyLevel();
    });
    flag("viewLiveAudio", "Ansicht LiveAudio", MenuViewLiveAudio);
    flag("viewFft", "Ansicht FFT", MenuViewFft);
    flag("fineFrequency", "Frequenz verfeinern", MenuFineFrequency);
    number("levelFloor", "Mindestpegel", 0, 60, [&](long db) {
        for (const FloorItem& floor : kFloors) {
            if (floor.db == db) {
                m_menuBar->Check(floor.id, true);
                // Checking the item sends no event, so the handler is called directly with an
                // event that carries the id of the chosen floor.
                wxCommandEvent choose(wxEVT_MENU, floor.id);
                OnMenuLevelFloor(choose);
                return;
            }
        }
        reset.push_back("Mindestpegel");
    });
    flag("retriggerAfterTail", L"Erst nach Abklingen neu auslösen", MenuRetriggerAfterTail);
    text("referencePitch", "Kammerton",
         [](const wxString& value) {
             // ToCDouble expects a decimal point whatever the user's language, matching
             // FromCDouble in SaveSettings. A value that is not a number fails the comparisons as
             // well.
             double hz = 0.0;
             return value.ToCDouble(&hz) && hz >= 400.0 && hz <= 480.0;
         },
         [&](const wxString& value) {
             double hz = 0.0;
             value.ToCDouble(&hz);
             SetReferencePitch(hz);
         });
    // Carries the parsed list from the check to the use: text() applies a value straight after its
    // check, so the list still belongs to the same entry.
    std::vector<double> ratios;
    auto parses = [&ratios](const wxString& value) {
        std::string error;
        return cTuningTarget::Parse(value.utf8_string(), ratios, error);
    };
    text("customRatios", L"Eigene Verhältnisse", parses, [&](const wxString&) { m_customRatios = ratios; });
    // An empty text means no target and skips the parsing. The list may then still hold the custom
    // ratios read just before, which is why the second function tests for empty again.
    text("target", "Stimmziel", [&](const wxString& value) { return value.empty() || parses(value); },
         [&](const wxString& value) { SetTargetRatios(value.empty() ? std::vector<double>() : ratios); });

    wxCommandEvent none;
    // Run by hand once the marks are set, since setting them sent no events.
    OnMenuFineFrequency(none);
    OnMenuRetriggerAfterTail(none);
    UpdateViews();
    // Taken from m_fftSize, so this has to follow the reading of "fftSize".
    m_recorder->m_captureLength = static_cast<int32_t>(m_fftSize);
    RebuildEngine();
    UpdateLevelLine(static_cast<float>(m_levelSlider->GetValue() / 100.0));

    long x = 0, y = 0, width = 0, height = 0;
    // The window is placed only when the four numbers are there and the size is at least 800 by
    // 600. Otherwise it keeps its present place, and nothing is named as reset.
    if (config.Read("x", &x) && config.Read("y", &y) && config.Read("width", &width) &&
        config.Read("height", &height) && width >= 800 && height >= 600 && width < 100000 &&
        height < 100000)
        SetSize(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));

    m_settingsReset = reset;
    // From here on SaveSettings has a config to write to, so this stays the last step.
    m_config = std::move(file);
}

// Copies the present state into m_config, turns that into text in memory, and replaces the file
// with it. A failure on the way ends the save without a message.
void cMain::SaveSettings()
{
    // Empty until LoadSettings has finished, which turns a save set off by one of its handlers
    // into a no-op.
    if (!m_config)
        return;
    wxFileConfig& config = *m_config;
    config.Write("device", wxString::FromUTF8(m_recorder->getDevice()));
    config.Write("sampleRate", static_cast<long>(m_sampleRate));
    config.Write("fftSize", static_cast<long>(m_fftSize));
    // The checked item is what gets written; with none checked, the entry keeps its earlier value.
    for (const WindowItem& w : kWindows) {
        if (m_menuBar->IsChecked(w.id))
            config.Write("window", w.key);
    }
    config.Write("level", static_cast<long>(m_levelSlider->GetValue()));
    config.Write("viewLiveAudio", m_menuBar->IsChecked(MenuViewLiveAudio) ? 1L : 0L);
    config.Write("viewFft", m_menuBar->IsChecked(MenuViewFft) ? 1L : 0L);
    config.Write("fineFrequency", m_menuBar->IsChecked(MenuFineFrequency) ? 1L : 0L);
    for (const FloorItem& floor : kFloors) {
        if (m_menuBar->IsChecked(floor.id))
            config.Write("levelFloor", floor.db);
    }
    config.Write("retriggerAfterTail", m_menuBar->IsChecked(MenuRetriggerAfterTail) ? 1L : 0L);
    // One decimal is kept: 442.04 is stored as "442.0".
    config.Write("referencePitch", wxString::FromCDouble(m_referencePitch, 1));
    config.Write("target", wxString::FromUTF8(cTuningTarget::Format(m_analysis.m_targetRatios)));
    config.Write("customRatios", wxString::FromUTF8(cTuningTarget::Format(m_customRatios)));
    // A maximized or minimized window has no size worth restoring, so the entries keep the last
    // normal one.
    if (!IsMaximized() && !IsIconized()) {
        const wxRect rect = GetRect();
        config.Write("x", static_cast<long>(rect.x));
        config.Write("y", static_cast<long>(rect.y));
        config.Write("width", static_cast<long>(rect.width));
        config.Write("height", static_cast<long>(rect.height));
    }
    // Written whole to a new file, which then takes the old one's place in one step: a crash
    // at any moment leaves either the old file or the new one.
    wxMemoryOutputStream memory;
    // Saving to memory first means that a failure here has not touched the disk.
    if (!config.Save(memory, wxConvUTF8))
        return;
    const std::string path = SettingsPath().utf8_string();
    const std::string fresh = path + ".new";
    // The new file lies beside the old one because rename cannot cross file systems. O_TRUNC
    // empties a leftover from an interrupted save.
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const auto* data = static_cast<const char*>(memory.GetOutputStreamBuffer()->GetBufferStart());
    std::size_t left = memory.GetSize();
    bool written = true;
    // One write may take fewer bytes than asked. Of 500 bytes with 300 taken, data moves on by 300
    // and left becomes 200 for the next round.
    while (left > 0 && written) {
        const ssize_t n = write(fd, data, left);
        written = n > 0;
        if (written) {
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // The bytes must reach the disk before the rename; otherwise a power loss could leave the
    // final name on an incomplete file.
    written = written && fsync(fd) == 0;
    close(fd);
    if (!written || rename(fresh.c_str(), path.c_str()) != 0)
        unlink(fresh.c_str());
}
