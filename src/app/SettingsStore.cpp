/*
 * Turns the settings into a small text file and back. Load starts from a default cSettings and
 * overwrites a value where the file has a usable one, through small helpers that each pair a check
 * with an assignment. Save builds the whole text in memory, writes it to a neighbouring file and
 * renames that over the old one. Load and Save must agree on the keys, on 0 and 1 for switches,
 * and on clock pairs numbered from 1 without gaps. Device names pass through EncodeName on the way
 * out and DecodeName on the way in.
 */
#include "app/SettingsStore.h"

#include "dsp/BarHint.h"
#include "dsp/TuningTarget.h"

#include <wx/fileconf.h>
#include <wx/utils.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

wxString cSettingsStore::Path()
{
    wxString base;
    // A variable that is set but empty counts as unset; otherwise the path would begin at
    // /zelomar.
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty())
        base = wxFileName::GetHomeDir() + "/.config";
    return base + "/zelomar/zelomar.conf";
}

cSettings cSettingsStore::Load(const wxString& path, std::vector<wxString>& reset)
{
    cSettings settings;
    // Held by pointer so that the parsed file outlives the inner block, while the log is silenced
    // only inside it. The constructor reads the stream to its end, so the stream may go first.
    std::unique_ptr<wxFileConfig> file;
    {
        // A damaged line is reported as a setting that was reset, not in a message box.
        wxLogNull quiet;
        wxFileInputStream in(path);
        if (!wxFileExists(path) || !in.IsOk())
            return settings;
        file = std::make_unique<wxFileConfig>(in, wxConvUTF8);
    }
    wxFileConfig& config = *file;

    // The base of the other helpers. A missing key leaves the default and is not reported; a value
    // that `valid` refuses leaves the default and puts the display name into `reset`. `apply` runs
    // directly after `valid` accepted the same text, which the ratio lists below rely on.
    auto text = [&](const char* key, const wxString& name, auto valid, auto apply) {
        if (!config.HasEntry(key))
            return;
        wxString value;
        if (config.Read(key, &value) && valid(value))
            apply(value);
        else
            reset.push_back(name);
    };
    // Numbers are read with a decimal point whatever the locale, as Save writes them. The text is
    // parsed once to check and again to apply, so `apply` sees only a number that passed.
    auto number = [&](const char* key, const wxString& name, auto valid, auto apply) {
        text(key, name,
             [&](const wxString& value) {
                 double n = 0.0;
                 return value.ToCDouble(&n) && valid(n);
             },
             [&](const wxString& value) {
                 double n = 0.0;
                 value.ToCDouble(&n);
                 apply(n);
             });
    };
    // Exactly 0 or 1: a 2 in the file keeps the default and is reported.
    auto flag = [&](const char* key, const wxString& name, bool& value) {
        number(key, name, [](double n) { return n == 0.0 || n == 1.0; }, [&](double n) { value = n != 0.0; });
    };
    cReadingSettings& reading = settings.reading;

    number("fftSize", L"FFT Größe", cReadingSettings::IsFftSize,
           [&](double n) { reading.fftSize = static_cast<uint32_t>(n); });
    text("window", "FFT Fenster",
         [](const wxString& value) {
             for (const char* name : cReadingSettings::kWindowNames) {
                 if (value == name)
                     return true;
             }
             return false;
         },
         [&](const wxString& value) {
             // The setting is the name's position in the list, found again here because the check
             // only says that it exists.
             for (std::size_t w = 0; w < cReadingSettings::kWindowNames.size(); ++w) {
                 if (value == cReadingSettings::kWindowNames[w])
                     reading.window = static_cast<int32_t>(w);
             }
         });
    number("sampleRate", "Abtastrate", cReadingSettings::IsDeviceRate,
           [&](double n) { reading.sampleRate = static_cast<uint32_t>(n); });
    text("device", L"Eingabegerät", [](const wxString&) { return true; },
         [&](const wxString& value) { settings.device = value.utf8_string(); });
    // Whole numbers only: 50 passes, 50.5 is refused because the cast gives 50. The range is
    // tested first, so the cast never meets a number too large for an int.
    number("level", "Level", [](double n) { return n >= 0.0 && n <= 100.0 && n == static_cast<int>(n); },
           [&](double n) { settings.level = static_cast<int>(n); });
    flag("viewLiveAudio", "Ansicht LiveAudio", settings.viewLiveAudio);
    flag("viewFft", "Ansicht FFT", settings.viewFft);
    flag("viewWaterfall", "Ansicht Wasserfall", settings.viewWaterfall);
    flag("viewProject", "Ansicht Projekt", settings.viewProject);
    flag("viewBench", "Ansicht Stimmhilfe", settings.viewBench);
    flag("fineFrequency", "Frequenz verfeinern", reading.fineFrequency);
    // 0 is how the file says "none".
    number("levelFloor", "Mindestpegel",
           [](double db) { return db == 0.0 || (db != cReadingSettings::kNoLevelFloor && cReadingSettings::IsLevelFloor(db)); },
           [&](double db) { reading.levelFloor = db == 0.0 ? cReadingSettings::kNoLevelFloor : db; });
    flag("retriggerAfterTail", L"Erst nach Abklingen neu auslösen", settings.retriggerAfterTail);
    flag("showDecay", "Abklingzeit anzeigen", settings.showDecay);
    flag("provisional", "Sofortanzeige", settings.provisional);
    number("referencePitch", "Kammerton", cReadingSettings::IsReferencePitch,
           [&](double hz) { reading.referencePitch = hz; });
    number("tolerance", "Toleranz", cBarHint::IsTolerance, [&](double cents) { settings.tolerance = cents; });
    number("temperature", "Temperatur", cReadingSettings::IsTemperature,
           [&](double celsius) { reading.temperature = celsius; });
    number("referenceTemperature", "Bezugstemperatur", cReadingSettings::IsTemperature,
           [&](double celsius) { reading.referenceTemperature = celsius; });
    std::vector<double> ratios;
    // Leaves its result in the shared `ratios`, from where the matching `apply` copies it.
    auto parses = [&ratios](const wxString& value) {
        std::string error;
        return cTuningTarget::Parse(value.utf8_string(), ratios, error);
    };
    text("customRatios", L"Eigene Verhältnisse", parses, [&](const wxString&) { settings.customRatios = ratios; });
    // An empty text is accepted without parsing, so `ratios` may still hold the list of
    // customRatios; hence the second test for empty before it is copied.
    text("target", "Stimmziel", [&](const wxString& value) { return value.empty() || parses(value); },
         [&](const wxString& value) { reading.targetRatios = value.empty() ? std::vector<double>() : ratios; });
    text("lastProject", "Letztes Projekt", [](const wxString&) { return true; },
         [&](const wxString& value) { settings.lastProject = value.utf8_string(); });

    // clockDevice1, clockPpm1, clockDevice2, ... up to the first pair missing.
    for (std::size_t k = 1; k <= kMostClocks; ++k) {
        const wxString device = wxString::Format("clockDevice%zu", k);
        const wxString ppm = wxString::Format("clockPpm%zu", k);
        // Ends only where both halves are missing. With one half there, the pair is reported below
        // and the search goes on with the next number.
        if (!config.HasEntry(device) && !config.HasEntry(ppm))
            break;
        wxString encoded, deviation;
        std::string name;
        double value = 0.0;
        // DecodeName must come before the look-up in `clocks`, as it fills `name`. Of two entries
        // for one device the first is kept, and the second counts as unusable.
        if (config.Read(device, &encoded) && config.Read(ppm, &deviation) && DecodeName(encoded.utf8_string(), name) &&
            deviation.ToCDouble(&value) && cReadingSettings::IsClockPpm(value) && value != 0.0 &&
            !settings.clocks.count(name))
            settings.clocks[name] = value;
        else if (std::find(reset.begin(), reset.end(), L"Uhr-Kalibrierung") == reset.end())
            reset.push_back(L"Uhr-Kalibrierung");
    }

    long x = 0, y = 0, width = 0, height = 0;
    // The place is taken whole or not at all: with one value missing or out of range, such as a
    // width of 799, width stays 0. This is not reported as a reset.
    if (config.Read("x", &x) && config.Read("y", &y) && config.Read("width", &width) &&
        config.Read("height", &height) && width >= 800 && height >= 600 && width < 100000 &&
        height < 100000 && x > -100000 && x < 100000 && y > -100000 && y < 100000) {
        settings.x = static_cast<int>(x);
        settings.y = static_cast<int>(y);
        settings.width = static_cast<int>(width);
        settings.height = static_cast<int>(height);
    }
    return settings;
}

bool cSettingsStore::Save(const wxString& path, const cSettings& settings)
{
    // Bound to no file on disk: it only collects the entries, which are written out by hand below.
    wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    const cReadingSettings& reading = settings.reading;
    config.Write("device", wxString::FromUTF8(settings.device));
    config.Write("sampleRate", static_cast<long>(reading.sampleRate));
    config.Write("fftSize", static_cast<long>(reading.fftSize));
    // Stored by name, not by number, so the file keeps its meaning if the list is reordered.
    // `window` must be a valid index here.
    config.Write("window", cReadingSettings::kWindowNames[static_cast<std::size_t>(reading.window)]);
    config.Write("level", static_cast<long>(settings.level));
    config.Write("viewLiveAudio", settings.viewLiveAudio ? 1L : 0L);
    config.Write("viewFft", settings.viewFft ? 1L : 0L);
    config.Write("viewWaterfall", settings.viewWaterfall ? 1L : 0L);
    config.Write("viewProject", settings.viewProject ? 1L : 0L);
    config.Write("viewBench", settings.viewBench ? 1L : 0L);
    config.Write("fineFrequency", reading.fineFrequency ? 1L : 0L);
    // Load turns the 0 back into kNoLevelFloor and would refuse that constant itself.
    config.Write("levelFloor", reading.levelFloor == cReadingSettings::kNoLevelFloor
                                   ? 0L
                                   : static_cast<long>(reading.levelFloor));
    config.Write("retriggerAfterTail", settings.retriggerAfterTail ? 1L : 0L);
    config.Write("showDecay", settings.showDecay ? 1L : 0L);
    config.Write("provisional", settings.provisional ? 1L : 0L);
    config.Write("referencePitch", wxString::FromCDouble(reading.referencePitch, 1));
    config.Write("tolerance", wxString::FromCDouble(settings.tolerance, 1));
    // Only where set: a file of a user who never gave one stays as it was.
    if (cReadingSettings::IsTemperature(reading.temperature))
        config.Write("temperature", wxString::FromCDouble(reading.temperature));
    // Left out at its default, which Load keeps for a missing key.
    if (reading.referenceTemperature != cReadingSettings::kReferenceTemperature &&
        cReadingSettings::IsTemperature(reading.referenceTemperature))
        config.Write("referenceTemperature", wxString::FromCDouble(reading.referenceTemperature));
    config.Write("target", wxString::FromUTF8(cTuningTarget::Format(reading.targetRatios)));
    config.Write("customRatios", wxString::FromUTF8(cTuningTarget::Format(settings.customRatios)));
    config.Write("lastProject", wxString::FromUTF8(settings.lastProject));
    // Counts the pairs written, not the devices looked at, since Load stops at the first gap: of
    // three devices with the second at 0 ppm, the others become 1 and 2. Beyond kMostClocks, the
    // devices later in name order are dropped.
    std::size_t k = 0;
    for (const auto& [device, ppm] : settings.clocks) {
        if (ppm == 0.0 || !cReadingSettings::IsClockPpm(ppm) || k == kMostClocks)
            continue;
        ++k;
        config.Write(wxString::Format("clockDevice%zu", k), wxString::FromUTF8(EncodeName(device)));
        config.Write(wxString::Format("clockPpm%zu", k), wxString::FromCDouble(ppm, 1));
    }
    if (settings.width > 0) {
        config.Write("x", static_cast<long>(settings.x));
        config.Write("y", static_cast<long>(settings.y));
        config.Write("width", static_cast<long>(settings.width));
        config.Write("height", static_cast<long>(settings.height));
    }

    wxMemoryOutputStream memory;
    // Nothing on disk has been touched yet if this fails.
    if (!config.Save(memory, wxConvUTF8))
        return false;
    // Makes missing parent directories too. The result is not looked at, because without the
    // directory the open below fails.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string target = path.utf8_string();
    // In the same directory, as rename cannot cross file systems. A remnant of an interrupted save
    // is truncated on opening.
    const std::string fresh = target + ".new";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto* data = static_cast<const char*>(memory.GetOutputStreamBuffer()->GetBufferStart());
    std::size_t left = memory.GetSize();
    bool written = true;
    // A write may take less than it was offered: of 1000 bytes with 600 taken, the next turn
    // offers the remaining 400. A result of 0 or below ends the loop as a failure.
    while (left > 0 && written) {
        const ssize_t n = write(fd, data, left);
        written = n > 0;
        if (written) {
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. The calls stand left of `&& written` so that both run after a failed
    // write too and the descriptor is closed.
    written = fsync(fd) == 0 && written;
    written = close(fd) == 0 && written;
    // Until the rename succeeds the old file is untouched, so a failure only has the new one to
    // remove.
    if (!written || rename(fresh.c_str(), target.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

std::string cSettingsStore::EncodeName(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '.' || c == '_' || c == '-' || c == ':') {
            text += c;
        } else {
            // The percent sign is itself escaped, so one in the text always starts an escape. A
            // space, byte 0x20, becomes %20: high half 2, low half 0.
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

// `name` is set only on success; after false it holds what it held before.
bool cSettingsStore::DecodeName(const std::string& text, std::string& name)
{
    auto digit = [](char c) {
        // Capital hex digits only, as in kHex; -1 marks anything else.
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two digits must follow: in "%4", i + 2 equals the size and the text is refused.
        if (i + 2 >= text.size() || digit(text[i + 1]) < 0 || digit(text[i + 2]) < 0)
            return false;
        // For %20 this gives 2 * 16 + 0 = 32, the space.
        decoded += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
        i += 2;
    }
    // Only what EncodeName writes: one name, one text.
    if (EncodeName(decoded) != text)
        return false;
    // Reached only if encoding again gave the same text. "%41" fails there, as EncodeName writes a
    // plain A, and so does an unescaped space.
    name = decoded;
    return true;
}
