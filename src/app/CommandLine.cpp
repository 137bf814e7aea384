#include "app/CommandLine.h"

#include "audio/SoundFile.h"
#include "dsp/Reader.h"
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
    "  --version          die Version\n"
    "\n"
    "Rückgabewert: 0 mit den Teiltönen, 1 ohne ganzen Anschlag in der Datei,\n"
    "2 bei falschem Aufruf oder unlesbarer Datei.\n";

const char cCommandLine::kVersion[] = ZELOMAR_VERSION;

namespace {

struct Options
{
    std::string file;
    // The sample rate is the file's own.
    cReadingSettings reading;
    double level = 0.5;
    bool json = false;
};

// The toolkit's own options, which open the window; those that take a value may take it
// as the next argument.
const char* const kToolkitOptions[] = {"--display", "--screen", "--name", "--class", "--gtk-module",
                                       "--gdk-debug", "--gdk-no-debug", "--gtk-debug", "--gtk-no-debug"};
const char* const kToolkitFlags[] = {"--sync", "--g-fatal-warnings"};

// "--analyze=FILE" as "--analyze FILE".
std::vector<std::string> SplitAssignments(const std::vector<std::string>& args)
{
    std::vector<std::string> split;
    for (const std::string& arg : args) {
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            split.push_back(arg.substr(0, equals));
            split.push_back(arg.substr(equals + 1));
        } else {
            split.push_back(arg);
        }
    }
    return split;
}

// Empty on success, else what is wrong with the arguments.
std::string Parse(const std::vector<std::string>& args, Options& options)
{
    bool analyze = false;
    cReadingSettings& reading = options.reading;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--analyze" || arg == "--fft-size" || arg == "--window" ||
                                arg == "--level" || arg == "--reference" || arg == "--floor" ||
                                arg == "--target";
        if (takesValue && i + 1 >= args.size())
            return "Zu " + arg + " fehlt der Wert.";
        double number = 0.0;
        if (arg == "--fine") {
            reading.fineFrequency = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--analyze") {
            options.file = args[++i];
            analyze = true;
        } else if (arg == "--fft-size") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsFftSize(number))
                return "--fft-size: \"" + value + "\" ist keine der FFT-Größen 2048, 4096, ... 1048576.";
            reading.fftSize = static_cast<uint32_t>(number);
        } else if (arg == "--window") {
            const std::string& value = args[++i];
            int32_t found = -1;
            for (int32_t w = 0; w < static_cast<int32_t>(cReadingSettings::kWindowNames.size()); ++w)
                found = value == cReadingSettings::kWindowNames[static_cast<std::size_t>(w)] ? w : found;
            if (found < 0)
                return "--window: \"" + value + "\" ist keins von hanning, hamming, rectangular.";
            reading.window = found;
        } else if (arg == "--level") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || number < 0.0 || number > 1.0)
                return "--level: \"" + value + "\" ist keine Zahl von 0 bis 1.";
            options.level = number;
        } else if (arg == "--reference") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsReferencePitch(number))
                return "--reference: \"" + value + "\" ist keine Frequenz von 400 bis 480 Hz.";
            reading.referencePitch = number;
        } else if (arg == "--floor") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || number == cReadingSettings::kNoLevelFloor ||
                !cReadingSettings::IsLevelFloor(number))
                return "--floor: \"" + value + "\" ist keins von 20, 40, 60.";
            reading.levelFloor = number;
        } else if (arg == "--target") {
            std::string error;
            if (!cTuningTarget::Parse(args[++i], reading.targetRatios, error))
                return "--target: " + error;
        } else {
            return "Unbekanntes Argument \"" + arg + "\".";
        }
    }
    if (!analyze)
        return "Welche Datei? --analyze DATEI fehlt.";
    return {};
}

// The length of the well-formed UTF-8 sequence at text[i], or 0 if none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto follows = [&](std::size_t k, unsigned lowest = 0x80, unsigned highest = 0xBF) {
        return byte(k) >= lowest && byte(k) <= highest;
    };
    const unsigned lead = byte(i);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(i + 1) ? 2 : 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (lead >= 0xE0 && lead <= 0xEF) {
        const bool second = lead == 0xE0 ? follows(i + 1, 0xA0) : lead == 0xED ? follows(i + 1, 0x80, 0x9F) : follows(i + 1);
        return second && follows(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool second = lead == 0xF0 ? follows(i + 1, 0x90) : lead == 0xF4 ? follows(i + 1, 0x80, 0x8F) : follows(i + 1);
        return second && follows(i + 2) && follows(i + 3) ? 4 : 0;
    }
    return 0;
}

// JSON is UTF-8, but file names and arguments are bytes: a byte that begins no UTF-8
// character becomes U+FFFD, so that a JSON reader still takes the output.
std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            quoted += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted.append(text, i, length);
        }
        i += length;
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
    const cReadingSettings& reading = options.reading;
    out << "{\"file\": " << JsonString(options.file) << ", \"sampleRate\": " << rate
        << ", \"fftSize\": " << reading.fftSize
        << ", \"window\": " << JsonString(cReadingSettings::kWindowNames[static_cast<std::size_t>(reading.window)])
        << ", \"level\": " << JsonNumber(options.level)
        << ", \"reference\": " << JsonNumber(reading.referencePitch)
        << ", \"fine\": " << (reading.fineFrequency ? "true" : "false")
        << ", \"floor\": " << JsonNumber(reading.levelFloor) << ", \"target\": ";
    if (reading.targetRatios.empty()) {
        out << "null";
    } else {
        out << "[";
        for (std::size_t k = 0; k < reading.targetRatios.size(); ++k)
            out << (k ? ", " : "") << JsonNumber(reading.targetRatios[k]);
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
        if (!reading.targetRatios.empty()) {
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
        if (!options.reading.targetRatios.empty())
            out << '\t' << p.targetText << '\t' << p.targetFrequencyText << '\t' << p.targetCentText;
        out << '\n';
    }
}

}  // namespace

bool cCommandLine::Number(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool cCommandLine::Wanted(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-')
            continue;
        const std::string name = arg.substr(0, arg.find('='));
        bool toolkit = false;
        for (const char* option : kToolkitOptions) {
            if (name == option) {
                toolkit = true;
                // The value, unless it came with "=".
                i += name == arg ? 1 : 0;
            }
        }
        for (const char* flag : kToolkitFlags)
            toolkit = toolkit || arg == flag;
        if (!toolkit)
            return true;
    }
    return false;
}

int cCommandLine::Run(const std::vector<std::string>& rawArgs, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string> args = SplitAssignments(rawArgs);
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return Done;
        }
        if (arg == "--version") {
            out << "zelomar " << kVersion << "\n";
            return Done;
        }
        json = json || arg == "--json";
    }
    // Messages go to standard error; with --json the same message is an object on standard
    // output too, so that a script reading it learns why there are no rows.
    auto fail = [&](const std::string& message, int status, bool usage) {
        err << "zelomar: " << message << "\n";
        if (usage)
            err << "\n" << kUsage;
        if (json)
            out << "{\"error\": " << JsonString(message) << "}\n";
        return status;
    };
    Options options;
    const std::string usageError = Parse(args, options);
    if (!usageError.empty())
        return fail(usageError, Failed, true);

    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    switch (cSoundFile::ReadFirstStrike(options.file, static_cast<float>(options.level),
                                        options.reading.fftSize, capture, rate, message)) {
    case cSoundFile::Caught: break;
    case cSoundFile::Unreadable: return fail(message, Failed, false);
    case cSoundFile::NoStrike:
    case cSoundFile::EndsEarly: return fail(message, NoStrike, false);
    }
    options.reading.sampleRate = rate;
    const std::string refused = options.reading.Check();
    if (!refused.empty())
        return fail(options.file + ": " + refused, Failed, false);

    cReader reader(options.reading);
    reader.Read(capture);
    if (options.json)
        PrintJson(out, options, rate, reader.m_analysis.m_partials);
    else
        PrintTable(out, options, reader.m_analysis.m_partials);
    out.flush();
    if (!out) {
        err << "zelomar: Die Ausgabe lässt sich nicht schreiben.\n";
        return Failed;
    }
    return Done;
}
