#include "app/CommandLine.h"

#include "audio/SoundFile.h"
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/TuningTarget.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

const char cCommandLine::kUsage[] =
    "Aufruf: zelomar --analyze DATEI [Optionen]\n"
    "Analysiert den ersten Anschlag einer Tondatei und gibt die Teiltöne aus, eine Zeile je\n"
    "Teilton, die Spalten durch Tabulatoren getrennt.\n"
    "\n"
    "  --fft-size N       FFT-Größe: 2048, 4096, ... 1048576 (65536)\n"
    "  --window NAME      hanning, hamming oder rectangular (hanning)\n"
    "  --level L          Auslösepegel von 0 bis 1 (0.5)\n"
    "  --reference HZ     Kammerton a' von 400 bis 480 Hz (442)\n"
    "  --fine             Frequenz zwischen den Bins bestimmen\n"
    "  --floor DB         Mindestpegel: 20, 40 oder 60 dB unter dem stärksten Teilton (aus)\n"
    "  --target R:R:...   Stimmziel als Teiltonverhältnisse, z. B. 1:4:10 (keins)\n"
    "  --json             Einstellungen und Teiltöne als ein JSON-Objekt\n"
    "  --help             diese Hilfe\n"
    "\n"
    "Rückgabewert: 0 mit den Teiltönen, 1 ohne ganzen Anschlag in der Datei,\n"
    "2 bei falschem Aufruf oder unlesbarer Datei.\n";

namespace {

struct Options
{
    std::string file;
    uint32_t fftSize = 65536;
    int32_t window = cFFT::Hann;
    double level = 0.5;
    double reference = 442.0;
    bool fine = false;
    double floor = cAnalysis::kNoLevelFloor;
    std::vector<double> target;
    bool json = false;
};

const char* const kWindowNames[] = {"rectangular", "hanning", "hamming"};

// The whole text as a finite number, or false.
bool Number(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Empty on success, else what is wrong with the arguments.
std::string Parse(const std::vector<std::string>& args, Options& options)
{
    bool analyze = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--analyze" || arg == "--fft-size" || arg == "--window" ||
                                arg == "--level" || arg == "--reference" || arg == "--floor" ||
                                arg == "--target";
        if (takesValue && i + 1 >= args.size())
            return "Zu " + arg + " fehlt der Wert.";
        double number = 0.0;
        if (arg == "--fine") {
            options.fine = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--analyze") {
            options.file = args[++i];
            analyze = true;
        } else if (arg == "--fft-size") {
            const std::string& value = args[++i];
            if (!Number(value, number) || number < 2048 || number > 1048576 ||
                number != std::floor(number) ||
                (static_cast<uint32_t>(number) & (static_cast<uint32_t>(number) - 1)) != 0)
                return "--fft-size: \"" + value + "\" ist keine der FFT-Größen 2048, 4096, ... 1048576.";
            options.fftSize = static_cast<uint32_t>(number);
        } else if (arg == "--window") {
            const std::string& value = args[++i];
            int32_t found = -1;
            for (int32_t w = cFFT::Rectangular; w <= cFFT::Hamming; ++w)
                found = value == kWindowNames[w] ? w : found;
            if (found < 0)
                return "--window: \"" + value + "\" ist keins von hanning, hamming, rectangular.";
            options.window = found;
        } else if (arg == "--level") {
            const std::string& value = args[++i];
            if (!Number(value, number) || number < 0.0 || number > 1.0)
                return "--level: \"" + value + "\" ist keine Zahl von 0 bis 1.";
            options.level = number;
        } else if (arg == "--reference") {
            const std::string& value = args[++i];
            if (!Number(value, number) || number < 400.0 || number > 480.0)
                return "--reference: \"" + value + "\" ist keine Frequenz von 400 bis 480 Hz.";
            options.reference = number;
        } else if (arg == "--floor") {
            const std::string& value = args[++i];
            if (!Number(value, number) || (number != 20.0 && number != 40.0 && number != 60.0))
                return "--floor: \"" + value + "\" ist keins von 20, 40, 60.";
            options.floor = number;
        } else if (arg == "--target") {
            std::string error;
            if (!cTuningTarget::Parse(args[++i], options.target, error))
                return "--target: " + error;
        } else {
            return "Unbekanntes Argument \"" + arg + "\".";
        }
    }
    if (!analyze)
        return "Welche Datei? --analyze DATEI fehlt.";
    return {};
}

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Enough digits to read back the same double.
std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void PrintJson(std::ostream& out, const Options& options, uint32_t rate,
               const std::vector<cPartial>& partials)
{
    out << "{\"file\": " << JsonString(options.file) << ", \"sampleRate\": " << rate
        << ", \"fftSize\": " << options.fftSize
        << ", \"window\": " << JsonString(kWindowNames[options.window])
        << ", \"level\": " << JsonNumber(options.level)
        << ", \"reference\": " << JsonNumber(options.reference)
        << ", \"fine\": " << (options.fine ? "true" : "false")
        << ", \"floor\": " << JsonNumber(options.floor) << ", \"target\": ";
    if (options.target.empty()) {
        out << "null";
    } else {
        out << "[";
        for (std::size_t k = 0; k < options.target.size(); ++k)
            out << (k ? ", " : "") << JsonNumber(options.target[k]);
        out << "]";
    }
    out << ", \"rows\": [";
    for (std::size_t k = 0; k < partials.size(); ++k) {
        const cPartial& p = partials[k];
        out << (k ? ",\n  " : "\n  ") << "{\"note\": " << JsonString(p.noteText)
            << ", \"frequency\": " << JsonString(p.frequencyText)
            << ", \"cent\": " << JsonString(p.centText)
            << ", \"frequencyHz\": " << JsonNumber(p.frequency)
            << ", \"cents\": " << JsonNumber(p.cents);
        if (!options.target.empty()) {
            out << ", \"target\": " << JsonString(p.targetText)
                << ", \"targetFrequency\": " << JsonString(p.targetFrequencyText)
                << ", \"deviation\": " << JsonString(p.targetCentText)
                << ", \"targetRatio\": " << JsonNumber(p.targetRatio)
                << ", \"targetCents\": " << JsonNumber(p.targetRatio != 0.0 ? p.targetCents : NAN);
        }
        out << "}";
    }
    out << (partials.empty() ? "]}\n" : "\n]}\n");
}

// The cells as the window's peak table shows them.
void PrintTable(std::ostream& out, const Options& options, const std::vector<cPartial>& partials)
{
    for (const cPartial& p : partials) {
        out << p.noteText << '\t' << p.frequencyText << '\t' << p.centText;
        if (!options.target.empty())
            out << '\t' << p.targetText << '\t' << p.targetFrequencyText << '\t' << p.targetCentText;
        out << '\n';
    }
}

}  // namespace

bool cCommandLine::Wanted(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--analyze" || arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

int cCommandLine::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return Done;
        }
    }
    Options options;
    const std::string usageError = Parse(args, options);
    if (!usageError.empty()) {
        err << "zelomar: " << usageError << "\n"
            << "Hilfe: zelomar --help\n";
        return Failed;
    }

    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    switch (cSoundFile::ReadFirstStrike(options.file, static_cast<float>(options.level),
                                        options.fftSize, capture, rate, message)) {
    case cSoundFile::Caught: break;
    case cSoundFile::Unreadable: err << "zelomar: " << message << "\n"; return Failed;
    case cSoundFile::NoStrike:
    case cSoundFile::EndsEarly: err << "zelomar: " << message << "\n"; return NoStrike;
    }

    cFFT fft(static_cast<int32_t>(rate), options.fftSize);
    fft.SetWindow(options.window);
    const cNoteTable notes(options.reference);
    cAnalysis analysis;
    analysis.m_fineFrequency = options.fine;
    analysis.m_levelFloor = options.floor;
    analysis.m_targetRatios = options.target;
    analysis.Run(capture, fft, notes);

    if (options.json)
        PrintJson(out, options, rate, analysis.m_partials);
    else
        PrintTable(out, options, analysis.m_partials);
    out.flush();
    if (!out) {
        err << "zelomar: Die Ausgabe lässt sich nicht schreiben.\n";
        return Failed;
    }
    return Done;
}
