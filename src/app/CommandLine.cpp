/*
 * Turns the program's arguments into one of five tasks, runs it without a window and returns an
 * exit status. Run splits the arguments, has Parse fill an Options and refuse contradictions, then
 * hands over to the tube, hint, bar modes or listening function, or analyses a sound file itself.
 * The printing functions rely on what Parse has checked, such as a note that exists. Helpers
 * mostly report trouble as a text, empty on success, which Run's fail lambda writes to standard
 * error and, with --json, to standard output as an object too.
 */
#include "app/CommandLine.h"

#include "audio/SoundFile.h"
#include "dsp/BarHint.h"
#include "dsp/ModeNames.h"
#include "dsp/NoteTable.h"
#include "dsp/Reader.h"
#include "dsp/ResonatorTube.h"
#include "dsp/TuningTarget.h"
#include "project/BarFile.h"
#include "session/Session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <ostream>
#include <sstream>
#include <thread>

#include <poll.h>
#include <unistd.h>

// Printed for --help and after a usage error. The ranges and the defaults in brackets are repeated
// here by hand, so a change to a check in Parse or to a default in Options needs the same change
// in this text.
const char cCommandLine::kUsage[] =
    "Aufruf: zelomar --analyze DATEI [Optionen]\n"
    "        zelomar --bar-modes STAB.json [--modes N] [--all] [--json]\n"
    "        zelomar --hint STAB.json --measured F1,F2,... --target R:R:... --note TON\n"
    "                [--reference HZ] [--tolerance C] [--json]\n"
    "        zelomar --listen [Optionen]\n"
    "        zelomar --tube TON --diameter MM [--temperature C] [--reference HZ] [--json]\n"
    "\n"
    "--analyze analysiert den ersten Anschlag einer Tondatei und gibt die Teiltöne aus, eine\n"
    "Zeile je Teilton, die Spalten durch Tabulatoren getrennt.\n"
    "\n"
    "  --fft-size N       FFT-Größe: 2048, 4096, ... 1048576 (65536)\n"
    "  --window NAME      hanning, hamming oder rectangular (hanning)\n"
    "  --level L          Auslösepegel von 0 bis 1 (0.5)\n"
    "  --reference HZ     Kammerton a' von 400 bis 480 Hz (442)\n"
    "  --fine             Frequenz zwischen den Bins bestimmen\n"
    "  --decay            Abklingzeit (60 dB) als weitere Spalte, nur mit --fine\n"
    "  --floor DB         Mindestpegel: 20, 40 oder 60 dB unter dem stärksten Teilton (aus)\n"
    "  --clock-ppm P      die Uhr des Aufnahmegeräts lief P ppm zu schnell: jede Frequenz\n"
    "                     mal (1 + P/1000000), -2000 bis 2000 (0)\n"
    "  --target R:R:...   Stimmziel als Teiltonverhältnisse, z. B. 1:4:10 (keins)\n"
    "  --note TON         Sollton des Stabs, z. B. F4, Fis4, F#4, GES4, H3: die Ziele hängen\n"
    "                     an ihm, ohne --target nur der Grundton (keiner)\n"
    "  --tolerance C      mit --note: gestimmt innerhalb ±C Cent, 0,5 bis 3 (1)\n"
    "  --temperature C    Raumtemperatur beim Anschlag, -20 bis 50 °C: jede Frequenz wird\n"
    "                     gezeigt, wie der Stab sie bei der Bezugstemperatur hätte; braucht\n"
    "                     das Material des Stabs (keine)\n"
    "  --reference-temperature C\n"
    "                     mit --temperature: die Bezugstemperatur, -20 bis 50 °C (20)\n"
    "  --material NAME    mit --temperature: Palisander, Padouk, Ahorn (-0,9 Cent je Grad)\n"
    "                     oder Aluminium (-0,42)\n"
    "  --bar STAB.json    jeden Teilton nach der Eigenschwingung des Stabs benennen, die das\n"
    "                     Modell vorhersagt (Spalte Mode: Biegung, Torsion, Seitlich); nur\n"
    "                     Biegungen sind Ziele; mit --note ohne --target ist das Ziel 1:4:10;\n"
    "                     mit --temperature gibt die Stabdatei das Material (eine Vorgabe\n"
    "                     oder eigene Werte mit \"cents_per_degree\")\n"
    "  --json             Einstellungen, Teiltöne und Warnungen als ein JSON-Objekt\n"
    "\n"
    "--bar-modes gibt die ersten Biegeeigenfrequenzen des Stabs aus der Stabdatei aus, eine\n"
    "Zeile je Frequenz in Hz; die Datei muss den Elastizitätsmodul nennen (youngs_GPa oder\n"
    "eine Vorgabe wie \"Palisander\").\n"
    "\n"
    "  --modes N          wie viele, 1 bis 20 (4); mit --all je Art\n"
    "  --all              dazu die Torsions- und die seitlichen Biegeeigenfrequenzen, alle nach\n"
    "                     der Frequenz geordnet, je Zeile Art, Ordnung und Frequenz, z. B.\n"
    "                     \"Torsion 1 565.9392\" (Biegung, Torsion, Seitlich)\n"
    "  --json             die Eigenfrequenzen als ein JSON-Objekt\n"
    "\n"
    "--hint nennt den nächsten Schritt beim Stimmen des Stabs: wo die Unterseite wie tief\n"
    "abzutragen ist und um wie viel beide Enden zu kürzen sind.\n"
    "\n"
    "  --measured F1,...  die gemessenen Teiltöne in Hz, je einer zu jedem Verhältnis\n"
    "  --target R:R:...   das Stimmziel, z. B. 1:4:10\n"
    "  --note TON         der Sollton, z. B. F4, Fis4, F#4, GES4, H3\n"
    "  --reference HZ     Kammerton a' von 400 bis 480 Hz (442)\n"
    "  --tolerance C      gestimmt innerhalb ±C Cent, 0,5 bis 3 (1)\n"
    "  --json             Abweichungen, Schnitte und Vorhersage als ein JSON-Objekt\n"
    "\n"
    "--listen hört am Aufnahmegerät zu, ohne Fenster, bis SIGINT oder SIGTERM kommt oder die\n"
    "Ausgabe geschlossen wird, und gibt jeden Anschlag aus wie --analyze, eine Leerzeile\n"
    "dazwischen; es nimmt die Optionen von --analyze außer der Datei und dazu:\n"
    "\n"
    "  --device NAME      Aufnahmegerät (das Standardgerät)\n"
    "  --rate HZ          Abtastrate: 8000, 11025, ... 384000 (48000)\n"
    "  --hold-off         nach einem Anschlag erst auslösen, wenn es 100 ms leise war\n"
    "  --provisional      mit --fine: eine vorläufige Anzeige je Anschlag nach 1/3 s\n"
    "  --project DATEI    jeden Anschlag in diesem Projekt speichern (wird angelegt)\n"
    "  --bar NAME         mit --project: unter diesem Stab; kennt das Projekt seine Form,\n"
    "                     kommt sein nächster Schritt dazu, kennt es sein Material, gilt\n"
    "                     dessen Temperaturbeiwert für --temperature (vor --material)\n"
    "  --json             eine Zeile je Ereignis: \"kind\" ist \"final\", \"provisional\"\n"
    "                     oder \"status\"\n"
    "\n"
    "--tube nennt die Länge eines unten geschlossenen Resonatorrohrs, das auf den Ton gestimmt\n"
    "ist.\n"
    "\n"
    "  --diameter MM      Innendurchmesser des Rohrs von 5 bis 300 mm\n"
    "  --temperature C    Lufttemperatur von -20 bis 50 °C (20)\n"
    "  --reference HZ     Kammerton a' von 400 bis 480 Hz (442)\n"
    "  --json             Ton, Frequenz, Länge und Temperatur als ein JSON-Objekt\n"
    "\n"
    "  --help             diese Hilfe\n"
    "  --version          die Version\n"
    "\n"
    "Einzelne Zahlen und Verhältnisse dürfen ein Dezimalkomma haben (442,5; 1:3,9:9,8); in\n"
    "Frequenzlisten trennt das Komma. Warnungen zur Messung (Übersteuerung, Netzbrummen, ...)\n"
    "stehen auf der Standardfehlerausgabe, mit --json unter \"warnings\".\n"
    "Rückgabewert: 0 mit dem Ergebnis, 1 ohne ganzen Anschlag in der Datei oder wenn bei --hint\n"
    "ein Teilton mehr als 300 Cent neben seinem Ziel liegt, 2 bei falschem Aufruf oder\n"
    "unlesbarer Datei.\n";

// ZELOMAR_VERSION has to expand to a string literal, since it initialises an array of char.
const char cCommandLine::kVersion[] = ZELOMAR_VERSION;

namespace {

// What Parse has understood. The initial values are the defaults of options left out; where
// leaving one out must be told apart from giving its default value, a separate flag records it.
struct Options
{
    // The option naming the file: what the program is asked to do.
    std::string mode;
    // The value after the mode: a sound file for --analyze, a bar file for --bar-modes and --hint,
    // the note's name for --tube. It stays empty for --listen.
    std::string file;
    // The sample rate is the file's own.
    cReadingSettings reading;
    double level = 0.5;
    bool json = false;
    bool decay = false;
    int modes = 4;
    std::vector<double> measured;
    std::string note;
    double tolerance = cBarHint::kTolerance;
    // --clock-ppm was given: the output names the correction.
    bool clockGiven = false;
    // --listen: the capture device, its rate, what else is read and where strikes go.
    std::string device;
    uint32_t rate = cAudioRecorder::kDefaultSampleRate;
    bool provisional = false;
    bool holdOff = false;
    std::string project;
    // --listen: the project's bar; --analyze: a bar file.
    std::string bar;
    // Needed beyond Parse, which fills in the ratio 1 for a note without a target: afterwards the
    // ratios alone no longer show whether the user chose them, and LayBarOver has to know.
    bool targetGiven = false;
    // --bar-modes --all: the twisting and sideways modes too.
    bool allModes = false;
    // --tube: the inner diameter (mm) and the air's temperature (°C).
    double diameter = 0.0;
    // Read by --tube alone. The other modes take theirs from reading.temperature, and Parse sets
    // both.
    double temperature = cResonatorTube::kRoomTemperature;
    // --analyze and --listen: the room's temperature, shown as at the reference temperature
    // by the coefficient of the bar's material, from a preset named or a bar file (--analyze).
    bool temperatureGiven = false;
    // Serves to refuse the option when --temperature is missing; the value itself goes straight
    // into reading.
    bool referenceTemperatureGiven = false;
    // The preset's name, empty if none was given. Its coefficient is already in
    // reading.centsPerDegree.
    std::string material;
};

// Matched against whole arguments in Parse. Apart from --listen, each of them takes the next
// argument as its value.
const char* const kModes[] = {"--analyze", "--bar-modes", "--hint", "--listen", "--tube"};

// Which options each mode takes, besides itself.
struct Takes
{
    // A row that ends after four flags leaves tube at false, so only options that --tube takes
    // need the fifth.
    const char* option;
    bool analyze, barModes, hint, listen;
    bool tube = false;
};
// Parse refuses an option only when a row here says so. An option that has no row is therefore
// accepted in every mode, and a new one needs its row as well as its branch in Parse.
const Takes kTakes[] = {
    {"--fft-size", true, false, false, true},   {"--window", true, false, false, true},
    {"--level", true, false, false, true},      {"--fine", true, false, false, true},
    {"--floor", true, false, false, true},      {"--reference", true, false, true, true, true},
    {"--target", true, false, true, true},      {"--json", true, true, true, true, true},
    {"--modes", false, true, false, false},     {"--measured", false, false, true, false},
    {"--note", true, false, true, true},        {"--decay", true, false, false, true},
    {"--tolerance", true, false, true, true},   {"--clock-ppm", true, false, false, true},
    {"--device", false, false, false, true},    {"--rate", false, false, false, true},
    {"--provisional", false, false, false, true}, {"--hold-off", false, false, false, true},
    {"--project", false, false, false, true},   {"--bar", true, false, false, true},
    {"--all", false, true, false, false},       {"--diameter", false, false, false, false, true},
    {"--temperature", true, false, false, true, true}, {"--reference-temperature", true, false, false, true},
    {"--material", true, false, false, true},
};

// The toolkit's own options, which open the window; those that take a value may take it
// as the next argument.
const char* const kToolkitOptions[] = {"--display", "--screen", "--name", "--class", "--gtk-module",
                                       "--gdk-debug", "--gdk-no-debug", "--gtk-debug", "--gtk-no-debug"};
// These stand alone, so Wanted does not skip an argument after them. They are compared whole, and
// a form with "=" does not match.
const char* const kToolkitFlags[] = {"--sync", "--g-fatal-warnings"};

// "F1,F2,...": each a frequency in Hz, blanks around them allowed.
bool Frequencies(const std::string& text, std::vector<double>& values)
{
    // Splits at every comma, so a decimal comma cannot be used here: "442,5" is read as the two
    // frequencies 442 and 5. On failure the items read so far remain in the vector, and the caller
    // gives up.
    values.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // "175, 700" yields "175" and " 700", which becomes "700". For an item of blanks the first
        // search returns npos and erase empties it; the second then gives npos + 1, which is 0,
        // and erases nothing more.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        double f = 0.0;
        // Number refuses an empty text, so a doubled comma or one at the end fails here.
        if (!cCommandLine::Number(item, f) || !(f > 0.0))
            return false;
        values.push_back(f);
        // The last item has been taken, so this is where the total is held against the largest
        // number of ratios a target can have.
        if (comma == std::string::npos)
            return values.size() <= cTuningTarget::kMaxRatios;
        start = comma + 1;
    }
}

// "--analyze=FILE" as "--analyze FILE".
std::vector<std::string> SplitAssignments(const std::vector<std::string>& args)
{
    // Cuts at the first "=" only: "--project=a=b.json" becomes "--project" and "a=b.json". An
    // argument without leading dashes, such as a file named a=b.wav, stays whole.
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

// Declared ahead because Parse formats its message about a tube that is too wide with it.
std::string Fixed(const char* format, double value);

// Empty on success, else what is wrong with the arguments.
std::string Parse(const std::vector<std::string>& args, Options& options)
{
    // Works in two stages. The loop reads each option and checks its value alone; everything that
    // depends on the mode or on a second option waits until the loop is over, so the order of the
    // arguments does not matter.
    cReadingSettings& reading = options.reading;
    // Names of options without their values, so that a file called "--fine" is not taken for the
    // option in the later checks.
    std::vector<std::string> given;
    bool targetGiven = false;
    bool diameterGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool mode = false;
        for (const char* m : kModes)
            mode = mode || arg == m;
        // Each branch below that reads args[++i] relies on its option being in this list: the next
        // check is the one guard against reading past the last argument.
        const bool takesValue = (mode && arg != "--listen") || arg == "--fft-size" || arg == "--window" ||
                                arg == "--level" || arg == "--reference" || arg == "--floor" || arg == "--target" ||
                                arg == "--modes" || arg == "--measured" || arg == "--note" ||
                                arg == "--tolerance" || arg == "--clock-ppm" || arg == "--device" ||
                                arg == "--rate" || arg == "--project" || arg == "--bar" ||
                                arg == "--diameter" || arg == "--temperature" ||
                                arg == "--reference-temperature" || arg == "--material";
        // Finds a missing value only at the end of the line. In "--window --fine" the second
        // argument is taken as the window's name and refused there.
        if (takesValue && i + 1 >= args.size())
            return "Zu " + arg + " fehlt der Wert.";
        given.push_back(arg);
        double number = 0.0;
        if (arg == "--fine") {
            reading.fineFrequency = true;
        } else if (arg == "--decay") {
            options.decay = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--provisional") {
            options.provisional = true;
        } else if (arg == "--hold-off") {
            options.holdOff = true;
        } else if (arg == "--all") {
            options.allModes = true;
        } else if (mode) {
            // The same mode may be given twice; the later file then replaces the earlier one.
            if (!options.mode.empty() && options.mode != arg)
                return options.mode + " und " + arg + " gehen nicht zusammen.";
            options.mode = arg;
            if (arg != "--listen")
                options.file = args[++i];
        } else if (arg == "--device") {
            options.device = args[++i];
        } else if (arg == "--rate") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsDeviceRate(number))
                return "--rate: \"" + value + "\" ist keine der Abtastraten 8000, 11025, ... 384000 Hz.";
            options.rate = static_cast<uint32_t>(number);
        } else if (arg == "--project") {
            options.project = args[++i];
        } else if (arg == "--bar") {
            options.bar = args[++i];
        } else if (arg == "--fft-size") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsFftSize(number))
                return "--fft-size: \"" + value + "\" ist keine der FFT-Größen 2048, 4096, ... 1048576.";
            reading.fftSize = static_cast<uint32_t>(number);
        } else if (arg == "--window") {
            const std::string& value = args[++i];
            int32_t found = -1;
            // The index of the name is what the settings hold, so the order of kWindowNames
            // matters. -1 remains if no name matches.
            for (int32_t w = 0; w < static_cast<int32_t>(cReadingSettings::kWindowNames.size()); ++w)
                found = value == cReadingSettings::kWindowNames[static_cast<std::size_t>(w)] ? w : found;
            if (found < 0)
                return "--window: \"" + value + "\" ist keins von hanning, hamming, rectangular.";
            reading.window = found;
        } else if (arg == "--level") {
            const std::string& value = args[++i];
            // Number has already refused NaN and infinity, so plain comparisons are enough for
            // this range and those below.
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
            // The value that stands for no floor is refused separately: the floor is switched off
            // by leaving the option out.
            if (!cCommandLine::Number(value, number) || number == cReadingSettings::kNoLevelFloor ||
                !cReadingSettings::IsLevelFloor(number))
                return "--floor: \"" + value + "\" ist keins von 20, 40, 60.";
            reading.levelFloor = number;
        } else if (arg == "--target") {
            std::string error;
            if (!cTuningTarget::Parse(args[++i], reading.targetRatios, error))
                return "--target: " + error;
            targetGiven = true;
            options.targetGiven = true;
        } else if (arg == "--modes") {
            const std::string& value = args[++i];
            // Compared with its own floor to accept whole numbers only: "4,0" passes as 4, "4,5"
            // does not.
            if (!cCommandLine::Number(value, number) || number != std::floor(number) || number < 1.0 || number > 20.0)
                return "--modes: \"" + value + "\" ist keine ganze Zahl von 1 bis 20.";
            options.modes = static_cast<int>(number);
        } else if (arg == "--measured") {
            const std::string& value = args[++i];
            if (!Frequencies(value, options.measured))
                return "--measured: \"" + value + "\" sind nicht 1 bis 8 Frequenzen in Hz, durch Kommas getrennt.";
        } else if (arg == "--note") {
            options.note = args[++i];
        } else if (arg == "--tolerance") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || number < 0.5 || number > 3.0)
                return "--tolerance: \"" + value + "\" ist keine Zahl von 0,5 bis 3 Cent.";
            options.tolerance = number;
        } else if (arg == "--diameter") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || number < cResonatorTube::kSmallestDiameter ||
                number > cResonatorTube::kLargestDiameter)
                return "--diameter: \"" + value + "\" ist kein Durchmesser von 5 bis 300 mm.";
            options.diameter = number;
            diameterGiven = true;
        } else if (arg == "--temperature" || arg == "--reference-temperature") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsTemperature(number))
                return arg + ": \"" + value + "\" ist keine Temperatur von -20 bis 50 °C.";
            // The mode may come later on the line, so it is not yet known who will read the
            // temperature. It is stored for the tube and for the reading alike.
            if (arg == "--temperature") {
                options.temperature = number;
                options.temperatureGiven = true;
                reading.temperature = number;
            } else {
                options.referenceTemperatureGiven = true;
                reading.referenceTemperature = number;
            }
        } else if (arg == "--material") {
            const std::string& value = args[++i];
            const cBarMaterial* material = cBar::Preset(value);
            if (!material) {
                // The list in the message is built from the presets themselves, so a new material
                // appears in it without a change here.
                std::string names;
                for (const cBarMaterial& m : kBarMaterials)
                    names += (names.empty() ? "" : ", ") + std::string(m.name);
                return "--material: \"" + value + "\" ist keins von " + names + ".";
            }
            options.material = value;
            reading.centsPerDegree = material->centsPerDegree;
        } else if (arg == "--clock-ppm") {
            const std::string& value = args[++i];
            if (!cCommandLine::Number(value, number) || !cReadingSettings::IsClockPpm(number))
                return "--clock-ppm: \"" + value + "\" ist keine Zahl von -2000 bis 2000 ppm.";
            reading.clockPpm = number;
            options.clockGiven = true;
        } else {
            return "Unbekanntes Argument \"" + arg + "\".";
        }
    }
    // Everything below compares with the mode, so it has to be known first.
    if (options.mode.empty())
        return "Welche Datei? --analyze DATEI fehlt (oder --bar-modes STAB.json, --hint STAB.json, --listen, "
               "--tube TON).";
    for (const std::string& arg : given) {
        for (const Takes& t : kTakes) {
            // The last arm stands for --listen, the one mode not named. A further mode needs an
            // arm here and a column in Takes, or it would be given the options of --listen.
            const bool taken = options.mode == "--analyze"     ? t.analyze
                               : options.mode == "--bar-modes" ? t.barModes
                               : options.mode == "--hint"      ? t.hint
                               : options.mode == "--tube"      ? t.tube
                                                               : t.listen;
            if (arg == t.option && !taken)
                return arg + " gilt nicht mit " + options.mode + ".";
        }
    }
    if (options.mode == "--hint") {
        if (options.measured.empty())
            return "Was wurde gemessen? --measured F1,F2,... fehlt.";
        if (!targetGiven)
            return "Welches Stimmziel? --target R:R:... fehlt.";
        if (options.note.empty())
            return "Welcher Sollton? --note TON fehlt.";
        // Frequencies and ratios are paired by position from here on, and PrintHintText reads both
        // with one index.
        if (options.measured.size() != reading.targetRatios.size())
            return "--measured nennt " + std::to_string(options.measured.size()) + " Frequenzen, --target " +
                   std::to_string(reading.targetRatios.size()) + " Verhältnisse; es braucht je eine.";
    }
    if (options.mode == "--tube") {
        // The pitch is final only after the loop, as --reference may follow --tube on the line.
        const cNoteTable notes(reading.referencePitch);
        const cNote* note = notes.Find(options.file);
        if (!note)
            return "--tube: \"" + options.file + "\" ist kein Ton von A0 bis C8 wie F4, Fis4, F#4, GES4 oder H3.";
        if (!diameterGiven)
            return "Wie weit ist das Rohr? --diameter MM fehlt.";
        // A quarter wavelength in mm, from a speed in m/s: at 343 m/s a tone of 343 Hz gives
        // 343000 / 1372 = 250 mm. This and the mouth correction only explain the refusal; Length
        // decides on it.
        const double quarter = cResonatorTube::SpeedOfSound(options.temperature) * 1e3 / (4.0 * note->frequency);
        const double mouth = cResonatorTube::kEndCorrection * 0.5 * options.diameter;
        // Negated so that a NaN is refused together with zero and negative lengths. PrintTube
        // prints the length without testing it again.
        if (!(cResonatorTube::Length(note->frequency, options.diameter, options.temperature) > 0.0))
            return "--diameter: Ein Rohr von " + Fixed("%g", options.diameter) + " mm ist für " + note->name +
                   " zu weit: Seine Mündungskorrektur (" + Fixed("%.1f", mouth) +
                   " mm) ist länger als eine Viertelwellenlänge (" + Fixed("%.1f", quarter) + " mm).";
    }
    // The default tolerance cannot be told from the same number typed in, so the list of given
    // options is searched.
    for (const std::string& arg : given) {
        if (arg == "--tolerance" && options.note.empty())
            return "--tolerance gilt nur zusammen mit --note.";
    }
    if (!options.note.empty()) {
        // Also run for --hint, although the frequency is not kept there: PrintHint looks the same
        // name up again and dereferences the result without a test.
        const cNoteTable notes(reading.referencePitch);
        const cNote* note = notes.Find(options.note);
        if (!note)
            return "--note: \"" + options.note + "\" ist kein Ton von A0 bis C8 wie F4, Fis4, F#4, GES4 oder H3.";
        // Read as the window's bench reads a strike of its bar: the fundamental against the
        // note even without overtone targets.
        if (options.mode == "--analyze" || options.mode == "--listen") {
            // options.targetGiven stays false when the ratio 1 is filled in below, so that
            // LayBarOver can still put the marimba's ratios in its place.
            reading.intendedNote = note->frequency;
            if (!targetGiven)
                reading.targetRatios = {1.0};
        }
    }
    // The decay time comes from the fit that only fine frequency makes.
    if (options.decay && !reading.fineFrequency)
        return "--decay geht nur zusammen mit --fine.";
    if (options.provisional && !reading.fineFrequency)
        return "--provisional geht nur zusammen mit --fine.";
    // Unequal when exactly one of the two is given; both or neither pass.
    if (options.mode == "--listen" && options.project.empty() != options.bar.empty())
        return "--project und --bar gehen nur zusammen: in welches Projekt, unter welchen Stab?";
    // Here --bar counts as a material on trust, since no file has been opened yet. Run checks the
    // bar file for a coefficient, and Listen checks the bar of the project.
    if (options.mode == "--analyze" || options.mode == "--listen") {
        // Converted with a made-up coefficient, a reading would be off without a word.
        if (options.temperatureGiven && options.material.empty() && options.bar.empty())
            return options.mode == "--analyze"
                       ? "--temperature braucht das Material des Stabs, um auf die Bezugstemperatur umzurechnen: "
                         "--material NAME (Palisander, Padouk, Ahorn, Aluminium) oder --bar STAB.json."
                       : "--temperature braucht das Material des Stabs, um auf die Bezugstemperatur umzurechnen: "
                         "--material NAME (Palisander, Padouk, Ahorn, Aluminium) oder --project DATEI --bar NAME "
                         "eines Stabs mit Material.";
        // Without a temperature nothing is converted, so this option and the next would silently
        // do nothing.
        if (options.referenceTemperatureGiven && !options.temperatureGiven)
            return "--reference-temperature gilt nur zusammen mit --temperature.";
        if (!options.material.empty() && !options.temperatureGiven)
            return "--material gilt nur zusammen mit --temperature.";
    }
    // Confined to --analyze: --listen accepts both, where --material can serve for a bar whose
    // project entry has none.
    if (options.mode == "--analyze" && !options.bar.empty() && !options.material.empty())
        return "--material und --bar gehen nicht zusammen: das Material steht in der Stabdatei.";
    return {};
}

// The length of the well-formed UTF-8 sequence at text[i], or 0 if none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    // Past the end this returns 0, which is not a continuation byte. A sequence cut off at the end
    // of the text thus fails without a read outside it.
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto follows = [&](std::size_t k, unsigned lowest = 0x80, unsigned highest = 0xBF) {
        return byte(k) >= lowest && byte(k) <= highest;
    };
    const unsigned lead = byte(i);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters. "é"
    // is C3 A9 and gives 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(i + 1) ? 2 : 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte starts at A0, which bars overlong forms; after ED it ends at
        // 9F, which bars the surrogates from U+D800 to U+DFFF. "€", E2 82 AC, takes the general
        // case and gives 3.
        const bool second = lead == 0xE0 ? follows(i + 1, 0xA0) : lead == 0xED ? follows(i + 1, 0x80, 0x9F) : follows(i + 1);
        return second && follows(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 needs a second byte from 90, since anything lower would fit into three bytes. F4
        // allows it up to 8F, which ends the range at U+10FFFF.
        const bool second = lead == 0xF0 ? follows(i + 1, 0x90) : lead == 0xF4 ? follows(i + 1, 0x80, 0x8F) : follows(i + 1);
        return second && follows(i + 2) && follows(i + 3) ? 4 : 0;
    }
    // Left over are continuation bytes without a lead, C0, C1 and everything from F5 up.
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
        // Skips a single byte, so that a good character right after a bad one is kept. In "Stäbe"
        // written as Latin-1 the ä is E4, followed by "b", which continues nothing: E4 becomes the
        // replacement and "b" is read as usual.
        if (length == 0) {
            quoted += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The escape takes six characters and the terminator, seven of the eight bytes.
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
    // JSON has no notation for NaN or infinity. Callers use this on purpose and pass NAN for a
    // value that was not determined.
    if (!std::isfinite(value))
        return "null";
    // The longest result, such as -1.7976931348623157e+308, has 24 characters. 17 significant
    // digits make 0.1 appear as 0.10000000000000001, which reads back as the same double.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The reading as one JSON object: `head` the fields before the settings (the file, or the
// kind and time of a live strike), `tail` those after the rows.
void PrintJson(std::ostream& out, const Options& options, const std::string& head, const cReadingSettings& reading,
               uint32_t rate, const cAnalysis& analysis, const std::string& tail = {})
{
    // `head` and `tail` are written as they come, so they must be JSON already: `head` without
    // braces, `tail` beginning with a comma if it is not empty.
    const std::vector<cPartial>& partials = analysis.m_partials;
    out << "{" << head << ", \"sampleRate\": " << rate
        << ", \"fftSize\": " << reading.fftSize
        << ", \"window\": " << JsonString(cReadingSettings::kWindowNames[static_cast<std::size_t>(reading.window)])
        << ", \"level\": " << JsonNumber(options.level)
        << ", \"reference\": " << JsonNumber(reading.referencePitch)
        << ", \"fine\": " << (reading.fineFrequency ? "true" : "false")
        << ", \"floor\": " << JsonNumber(reading.levelFloor);
    // This field and the temperature fields appear only if their options were given, so a reader
    // of the output has to allow for their absence.
    if (options.clockGiven)
        out << ", \"clockPpm\": " << JsonNumber(reading.clockPpm);
    if (options.temperatureGiven)
        out << ", \"temperature\": " << JsonNumber(reading.temperature)
            << ", \"referenceTemperature\": " << JsonNumber(reading.referenceTemperature)
            << ", \"centsPerDegree\": " << JsonNumber(reading.centsPerDegree);
    out << ", \"target\": ";
    if (reading.targetRatios.empty()) {
        out << "null";
    } else {
        out << "[";
        for (std::size_t k = 0; k < reading.targetRatios.size(); ++k)
            out << (k ? ", " : "") << JsonNumber(reading.targetRatios[k]);
        out << "]";
    }
    out << ", \"intended\": ";
    if (reading.intendedNote > 0.0) {
        // The settings hold the note as a frequency. Its name is found again at the same concert
        // pitch that the frequency was derived from.
        const cNote note = cNoteTable(reading.referencePitch).NearestNote(reading.intendedNote);
        // Stays NAN, and is written as null, if no partial answers the ratio 1.
        double cents = NAN;
        bool tuned = true;
        for (double ratio : reading.targetRatios) {
            const cPartial* answer = nullptr;
            // The comparison is exact, so a partial must carry the very double that is in the list
            // of targets. If several carry it, the last one is used.
            for (const cPartial& p : partials)
                answer = p.targetRatio == ratio ? &p : answer;
            if (answer && ratio == 1.0)
                cents = answer->targetCents;
            // One target without a partial is enough for "tuned" to be false, as is one partial
            // outside the tolerance.
            tuned = tuned && answer && std::fabs(answer->targetCents) <= options.tolerance;
        }
        out << "{\"note\": " << JsonString(note.name) << ", \"cents\": " << JsonNumber(cents)
            << ", \"tolerance\": " << JsonNumber(options.tolerance) << ", \"tuned\": " << (tuned ? "true" : "false")
            << "}";
    } else {
        out << "null";
    }
    // Repeated as a field of its own, so that a script need not search the warnings for the code.
    bool clipped = false;
    for (const cWarning& warning : analysis.m_warnings)
        clipped = clipped || warning.code == "clipped";
    out << ", \"clipped\": " << (clipped ? "true" : "false") << ", \"warnings\": [";
    for (std::size_t k = 0; k < analysis.m_warnings.size(); ++k) {
        const cWarning& warning = analysis.m_warnings[k];
        out << (k ? ", " : "") << "{\"code\": " << JsonString(warning.code)
            << ", \"message\": " << JsonString(warning.message) << "}";
    }
    out << "], \"rows\": ";
    cCommandLine::PrintJsonRows(out, reading, partials);
    out << tail << "}\n";
}

std::string Fixed(const char* format, double value)
{
    // The format must take exactly one double. Units and signs in it count towards the 32 bytes,
    // at two bytes each for × and °, and snprintf cuts off what does not fit.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}


std::string Cents(double cents)
{
    // The sign is written for positive values too: 3.456 becomes "+3.46 Cent".
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f Cent", cents);
    return text;
}

// The bar's modes, one a line; empty, or what stands in the way. Without --all the bending
// modes alone, their frequencies alone on a line.
std::string PrintBarModes(std::ostream& out, const Options& options)
{
    // Nothing is written until all modes have been solved, so a failure leaves no half list on the
    // output.
    cBar bar;
    std::string error;
    if (!cBarFile::Read(options.file, bar, error))
        return error;
    const cBarModel model = bar.Model();
    // Tested ahead of solving, so that a missing modulus is named as the cause instead of a model
    // that finds nothing.
    if (!(model.m_youngsModulus > 0.0))
        return options.file + ": \"material.youngs_GPa\" fehlt; ohne Elastizitätsmodul gibt es keine Frequenzen.";
    struct Mode
    {
        // Index into both name lists below: the English one goes into JSON, the German one into
        // the text output.
        int kind;
        int order;
        double hz;
    };
    const char* const kinds[] = {"bending", "torsion", "lateral"};
    const char* const words[] = {"Biegung", "Torsion", "Seitlich"};
    std::vector<Mode> modes;
    // The number asked for holds for each kind, so --modes 4 gives four lines and, with --all,
    // twelve.
    for (int kind = 0; kind < (options.allModes ? 3 : 1); ++kind) {
        const cBarModes solved = kind == 0   ? model.Solve(options.modes)
                                 : kind == 1 ? model.SolveTorsion(options.modes)
                                             : model.SolveLateral(options.modes);
        // Fewer modes than asked for count as a failure, not as a shorter list.
        if (solved.frequencies.size() != static_cast<std::size_t>(options.modes))
            return options.file + ": Das Modell findet keine Eigenfrequenzen dieses Stabs.";
        for (std::size_t i = 0; i < solved.frequencies.size(); ++i)
            modes.push_back({kind, static_cast<int>(i) + 1, solved.frequencies[i]});
    }
    // Stable, so that modes of equal frequency keep the order bending, torsion, lateral in which
    // they were added.
    std::stable_sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) { return a.hz < b.hz; });
    if (options.json) {
        out << "{\"modes\": [";
        for (std::size_t k = 0; k < modes.size(); ++k)
            out << (k ? ", " : "") << "{\"kind\": \"" << kinds[modes[k].kind] << "\", \"order\": " << modes[k].order
                << ", \"hz\": " << JsonNumber(modes[k].hz) << "}";
        out << "]}\n";
        return {};
    }
    for (const Mode& mode : modes) {
        if (options.allModes)
            out << words[mode.kind] << ' ' << mode.order << ' ';
        out << Fixed("%.4f", mode.hz) << '\n';
    }
    return {};
}

// The length of the note's resonator tube.
void PrintTube(std::ostream& out, const Options& options)
{
    const double reference = options.reading.referencePitch;
    // Dereferenced without a test because Parse has refused notes that Find does not know. The
    // note is copied, as the table is a temporary that ends with this statement.
    const cNote note = *cNoteTable(reference).Find(options.file);
    const double length = cResonatorTube::Length(note.frequency, options.diameter, options.temperature);
    if (options.json) {
        out << "{\"note\": " << JsonString(note.name) << ", \"frequency\": " << JsonNumber(note.frequency)
            << ", \"length_mm\": " << JsonNumber(length) << ", \"temperature\": " << JsonNumber(options.temperature)
            << "}\n";
        return;
    }
    out << note.name << " (" << Fixed("%.2f Hz", note.frequency) << " bei a' = " << Fixed("%g Hz", reference)
        << "), Rohr " << Fixed("%g mm", options.diameter) << ", " << Fixed("%.1f \u00b0C", options.temperature)
        << ": L\u00e4nge " << Fixed("%.1f mm", length) << "\n";
}

void PrintHintJson(std::ostream& out, const cBarStep& step)
{
    // Goes through JsonNumber, so a value that is not finite becomes null and keeps its place in
    // the list.
    auto list = [&](const std::vector<double>& values) {
        out << "[";
        for (std::size_t k = 0; k < values.size(); ++k)
            out << (k ? ", " : "") << JsonNumber(values[k]);
        out << "]";
    };
    out << "{\"cents\": ";
    list(step.cents);
    out << ", \"cuts\": [";
    for (std::size_t k = 0; k < step.cuts.size(); ++k) {
        const cBarCut& cut = step.cuts[k];
        out << (k ? ", " : "") << "{\"from_mm\": " << JsonNumber(cut.from) << ", \"to_mm\": " << JsonNumber(cut.to)
            << ", \"depth_mm\": " << JsonNumber(cut.depth) << ", \"depth_from_mm\": " << JsonNumber(cut.depthFrom)
            << ", \"depth_to_mm\": " << JsonNumber(cut.depthTo) << "}";
    }
    out << "], \"trim_mm_each_end\": " << JsonNumber(step.trimEachEnd) << ", \"predicted_cents\": ";
    list(step.predicted);
    out << ", \"done\": " << (step.done ? "true" : "false") << ", \"collisions\": [";
    for (std::size_t k = 0; k < step.collisions.size(); ++k) {
        const cBarCollision& c = step.collisions[k];
        out << (k ? ", " : "") << "{\"kind\": " << JsonString(cModeNames::Kind(c.mode)) << ", \"order\": " << c.mode.order
            << ", \"frequency\": " << JsonNumber(c.frequency) << ", \"measured\": " << (c.measured ? "true" : "false")
            << ", \"partial_ratio\": " << JsonNumber(c.partialRatio)
            << ", \"partial_frequency\": " << JsonNumber(c.partialFrequency) << ", \"distance_hz\": " << JsonNumber(c.hz)
            << ", \"distance_cents\": " << JsonNumber(c.cents) << ", \"levers\": [";
        for (std::size_t n = 0; n < c.levers.size(); ++n) {
            const cLeverEffect& lever = c.levers[n];
            out << (n ? ", " : "") << "{\"lever\": " << JsonString(lever.lever) << ", \"from_mm\": " << JsonNumber(lever.from)
                << ", \"to_mm\": " << JsonNumber(lever.to) << ", \"amount_mm\": " << JsonNumber(lever.amount)
                << ", \"mode_cents\": " << JsonNumber(lever.modeCents) << ", \"partial_cents\": ";
            list(lever.partialCents);
            out << "}";
        }
        out << "]}";
    }
    out << "]}\n";
}

void PrintHintText(std::ostream& out, const cReadingSettings& reading, double tolerance,
                   const std::vector<double>& measured, const cNote& note, const cBarStep& step, double length)
{
    const std::vector<double>& ratios = reading.targetRatios;
    out << "Sollton " << note.name << " (" << Fixed("%.2f Hz", note.frequency) << " bei a' = "
        << Fixed("%g Hz", reading.referencePitch) << "), Stimmziel " << cTuningTarget::Format(ratios) << "\n";
    // Deviations, ratios, measured frequencies and predictions belong together by index. PrintHint
    // has made sure that there are as many predictions as measurements. The target is the ratio
    // times the note: ratio 4 on a note of 175 Hz asks for 700 Hz.
    for (std::size_t k = 0; k < step.cents.size(); ++k) {
        out << Fixed("%g\u00d7", ratios[k]) << "\t" << Fixed("%.2f Hz", measured[k]) << "\tZiel "
            << Fixed("%.2f Hz", ratios[k] * note.frequency) << "\t" << Cents(step.cents[k]);
        if (!step.done)
            out << "\tdanach " << Cents(step.predicted[k]);
        out << "\n";
    }
    // Tested before the empty step: a bar in tune may have nothing to cut either, and would
    // otherwise be reported as one the model cannot help.
    if (step.done)
        out << "Stimmung erreicht: jeder Teilton liegt innerhalb \u00b1" << Fixed("%g", tolerance) << " Cent.\n";
    else if (step.cuts.empty() && step.trimEachEnd == 0.0)
        out << "Kein Schritt: Das Modell findet nichts, das die Teiltöne zum Ziel bringt.\n";
    else // In the words the window's hint uses, so that a maker reads one step one way.
        out << "Nächster Schritt:\n" << cBarHint::Words(step, length) << "\n";
    if (!step.collisions.empty())
        out << cBarCollisions::Words(step.collisions, ratios) << "\n";
}

// Why there is no step: a partial so far from its target that another note or another bar
// was struck, and a step worked out from it would ruin the bar. Empty when there is one.
std::string Far(const cBarStep& step, const std::vector<double>& ratios, const std::string& note)
{
    // The flag in the step decides; the loop merely looks for a partial to name in the message.
    if (!step.far)
        return {};
    for (std::size_t k = 0; k < step.cents.size(); ++k) {
        // Names the first partial beyond the limit and no further ones. With the help's limit of
        // 300 cents, a partial at -412.3 is reported as 412 cents "unter" its target, the sign
        // having gone into the word.
        if (std::fabs(step.cents[k]) > cBarHint::kFar)
            return "Teilton " + Fixed("%g\u00d7", ratios[k]) + " liegt " + Fixed("%.0f", std::fabs(step.cents[k])) +
                   " Cent " + (step.cents[k] > 0.0 ? "\u00fcber" : "unter") + " seinem Ziel (Sollton " + note +
                   "): falscher Ton oder falscher Stab gemessen, kein Schritt.";
    }
    return {};
}

// The next step of tuning the bar; empty, or what stands in the way, and with it the exit
// status.
std::string PrintHint(std::ostream& out, const Options& options, int& status)
{
    // Set beforehand so that each early return below carries it. It is still Failed after success,
    // and Run reads it only when a message comes back.
    status = cCommandLine::Failed;
    cBar bar;
    std::string error;
    if (!cBarFile::Read(options.file, bar, error))
        return error;
    const cNoteTable notes(options.reading.referencePitch);
    // Parse has looked this name up at the same pitch, so Find cannot come back empty.
    const cNote note = *notes.Find(options.note);
    const std::vector<double>& ratios = options.reading.targetRatios;
    cBarStep step = cBarHint::Next(bar.Model(), options.measured, ratios, note.frequency, options.tolerance);
    const std::string far = Far(step, ratios, note.name);
    // Comes before the test of the prediction, so that a wrong note is named as such and not as a
    // failure of the model. Its exit status is the one used for a file without a strike.
    if (!far.empty()) {
        status = cCommandLine::NoStrike;
        return far;
    }
    // Next does not deliver what the output needs here: the collisions are searched for separately
    // and have to be in the step before either printer runs.
    step.collisions = cBarCollisions::Find(bar.Model(), options.measured, ratios);
    if (step.predicted.size() != options.measured.size())
        return options.file + ": Das Modell findet keine Eigenfrequenzen dieses Stabs.";
    if (options.json)
        PrintHintJson(out, step);
    else
        PrintHintText(out, options.reading, options.tolerance, options.measured, note, step, bar.length);
    return {};
}

// --analyze --bar: the bar file's modes laid over the reading. A bar file names no target: a
// bar read against its note is tuned to the marimba's unless --target says otherwise.
// Empty, or why not.
std::string LayBarOver(Options& options)
{
    // Called by Run after the sample rate is known and before the settings are checked, so that
    // Check sees the modes and targets set here.
    cBar bar;
    std::string error;
    if (!cBarFile::Read(options.bar, bar, error))
        return error;
    cReadingSettings& reading = options.reading;
    const std::vector<cBarMode> modes = cModeNames::Predict(bar.Model());
    if (modes.empty())
        return options.bar + ": Das Modell findet keine Eigenfrequenzen dieses Stabs; ohne sie bleiben die "
                             "Teiltöne unbenannt.";
    reading.barModes = modes;
    // Replaces the lone ratio 1 that Parse put in for the note. A target typed by the user stays,
    // and without a note there is none to add.
    if (!options.targetGiven && reading.intendedNote > 0.0)
        reading.targetRatios = cTuningTarget::kMarimba;
    return {};
}

// This type is what a signal handler may write portably; volatile makes the loop in Listen read it
// afresh each time round.
volatile std::sig_atomic_t gStopListening = 0;

// Sets the flag and nothing else, because very little may be called from inside a handler.
// Stopping the recorder is left to Listen.
extern "C" void StopListening(int)
{
    gStopListening = 1;
}

// The reader of standard output is gone (a closed pipe): nothing written would arrive.
bool OutputClosed(const std::ostream& out)
{
    // Descriptor 1 says something about std::cout alone. Any other stream is taken as open.
    if (&out != &std::cout)
        return false;
    // No events are requested, since poll reports errors and hang-ups unasked. The timeout 0 makes
    // it answer at once instead of holding up the listening loop.
    pollfd fd{STDOUT_FILENO, 0, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & (POLLERR | POLLHUP)) != 0;
}

// One event as one line, for a script that reads line by line.
std::string OneLine(const std::string& text)
{
    // Line breaks are dropped, not turned into spaces. JsonString has escaped those inside values,
    // so what goes is the layout between the rows and the end that PrintJson and PrintHintJson
    // write; one break is then added back.
    std::string line;
    for (char c : text)
        line += c == '\n' ? "" : std::string(1, c);
    return line + "\n";
}

// `--listen`: the session on the capture device until a signal or a closed output ends it.
int Listen(const Options& options, std::ostream& out, std::ostream& err,
           const std::function<int(const std::string&, int, bool)>& fail)
{
    // Settings, project, bar and both callbacks are in place before Start, so that the first
    // strike or status message finds them.
    cSession session;
    session.m_settings = options.reading;
    session.SetLevel(options.level);
    session.SetHoldOff(options.holdOff);
    session.SetProvisional(options.provisional);
    if (!options.project.empty()) {
        const std::string refused = session.OpenProject(options.project);
        if (!refused.empty())
            return fail(refused, cCommandLine::Failed, false);
        session.m_storeUnder = options.bar;
        session.PutOnBench(options.bar);
    }
    // Asked after PutOnBench, because the coefficient may come from the project's bar. Zero means
    // that neither the bar nor --material supplied one, and the reading would then pass for
    // converted without being so.
    if (options.temperatureGiven && session.ReadingInUse().centsPerDegree == 0.0)
        return fail("Das Projekt kennt kein Material des Stabs \u201e" + options.bar +
                        "\u201c; ohne Temperaturbeiwert wird nicht umgerechnet. --material NAME nennt es.",
                    cCommandLine::Failed, false);
    // Set by the callbacks once a write has failed. They cannot leave the loop themselves, so it
    // looks at this flag on each round.
    bool broken = false;
    bool first = true;
    session.m_onStrike = [&](const cSession::cStrike& strike) {
        const cReadingSettings& reading = strike.settings;
        std::string far;
        if (strike.hasStep)
            far = Far(strike.step, reading.targetRatios, cNoteTable(reading.referencePitch).NearestNote(reading.intendedNote).name);
        if (options.json) {
            std::ostringstream line;
            std::string tail;
            // A provisional reading carries no hint, as the final one is still to come. When a
            // partial is too far off, "hint" holds an error object in place of the step, so a
            // script must look for that key first.
            if (strike.hasStep && !strike.provisional) {
                std::ostringstream hint;
                if (far.empty())
                    PrintHintJson(hint, strike.step);
                else
                    hint << "{\"error\": " << JsonString(far) << "}";
                tail = ", \"hint\": " + hint.str();
            }
            PrintJson(line, options,
                      std::string("\"kind\": ") + (strike.provisional ? "\"provisional\"" : "\"final\"") +
                          ", \"time\": " + JsonString(strike.time),
                      reading, reading.sampleRate, *strike.analysis, tail);
            out << OneLine(line.str());
        } else {
            // The blank line goes before each strike but the first, so that none trails after the
            // last.
            out << (first ? "" : "\n");
            if (strike.provisional)
                out << "(vorläufig)\n";
            cCommandLine::PrintTable(out, reading, options.decay, strike.analysis->m_partials);
            // Clipping is a status of the input, said once as such.
            for (const cWarning& warning : strike.analysis->m_warnings)
                err << (warning.code == "clipped" ? "" : "zelomar: " + warning.message + "\n");
            if (strike.hasStep && !strike.provisional) {
                // The refusal goes to standard error, which leaves the table on standard output as
                // it is for any other strike.
                if (far.empty())
                    PrintHintText(out, reading, session.m_bar.tolerance,
                                  cSession::Measured(strike.analysis->m_partials, reading.targetRatios),
                                  cNoteTable(reading.referencePitch).NearestNote(reading.intendedNote), strike.step,
                                  session.m_bar.length);
                else
                    err << "zelomar: " << far << "\n";
            }
        }
        first = false;
        out.flush();
        // Looked at after the flush, as a failed write may show only when the buffer is emptied.
        // The flush also brings each strike to a waiting script at once.
        broken = broken || !out;
    };
    session.m_onStatus = [&](const std::string& message) {
        // With --json a status is an event among the others on standard output. Otherwise it would
        // disturb the table there, so it goes to standard error.
        if (options.json) {
            out << "{\"kind\": \"status\", \"message\": " << JsonString(message) << "}\n";
            out.flush();
            broken = broken || !out;
        } else {
            err << "zelomar: " << message << "\n";
        }
    };

    const std::string refused = session.Start(options.device, options.rate);
    if (!refused.empty())
        return fail(refused, cCommandLine::Failed, true);

    // A closed pipe is told by the failed write, not by a signal that would end the program
    // before the project is closed.
    std::signal(SIGPIPE, SIG_IGN);
    // Cleared so that a signal from an earlier run in the same process does not end this one at
    // once.
    gStopListening = 0;
    // Zeroed, so no flags are set. The earlier handlers are kept in the two variables below and
    // put back after the loop.
    struct sigaction stop = {};
    stop.sa_handler = StopListening;
    sigemptyset(&stop.sa_mask);
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);
    // A reader that has gone shows in a failed write only when there is something to write. The
    // last test notices it during silence as well.
    while (!gStopListening && !broken && !OutputClosed(out)) {
        // Runs about fifty times a second. The pause bounds how long a signal or a closed output
        // goes unnoticed, and it keeps the loop from taking up a processor.
        session.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // From here a further SIGINT or SIGTERM meets the handler that was there before, so a second
    // one is not swallowed while the device stops.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    // The device is stopped while the session and the variables its callbacks refer to still
    // exist; they go when the function returns.
    session.m_input.m_recorder->stop();
    return cCommandLine::Done;
}

}  // namespace

void cCommandLine::PrintTable(std::ostream& out, const cReadingSettings& reading, bool decay,
                              const std::vector<cPartial>& partials)
{
    // Uncertainty and beat as the window has them: only where the reading read them.
    const bool spread = reading.fineFrequency && std::any_of(partials.begin(), partials.end(), [](const cPartial& p) {
                            return p.uncertaintyCents > 0.0 || p.beatHz > 0.0;
                        });
    // Which columns there are depends on the settings and on the list as a whole, not on the
    // single partial. A value that is missing leaves an empty cell between its tabs, so all rows
    // of a table have the same number of columns.
    for (const cPartial& p : partials) {
        out << p.noteText << '\t' << p.frequencyText << '\t' << p.centText;
        if (!reading.targetRatios.empty())
            out << '\t' << p.targetText << '\t' << p.targetFrequencyText << '\t' << p.targetCentText;
        // One partial with an uncertainty or a beat is enough to give both columns to every row.
        if (spread) {
            out << '\t' << (p.uncertaintyCents > 0.0 ? Fixed("%.2f", p.uncertaintyCents) : "") << '\t'
                << (p.beatHz > 0.0 ? Fixed("%.2f Hz", p.beatHz) : "");
        }
        if (!reading.barModes.empty())
            out << '\t' << p.modeText;
        if (decay)
            out << '\t' << (p.decaySeconds > 0.0 ? Fixed("%.2f s", p.decaySeconds) : "");
        out << '\n';
    }
}

void cCommandLine::PrintJsonRows(std::ostream& out, const cReadingSettings& reading,
                                 const std::vector<cPartial>& partials)
{
    // The texts are those of the table; the plain numbers beside them are for calculation and
    // carry no rounding. Breaks stand before the rows and not after them, so an empty list comes
    // out as "[]".
    out << "[";
    for (std::size_t k = 0; k < partials.size(); ++k) {
        const cPartial& p = partials[k];
        out << (k ? ",\n  " : "\n  ") << "{\"note\": " << JsonString(p.noteText)
            << ", \"frequency\": " << JsonString(p.frequencyText)
            << ", \"cent\": " << JsonString(p.centText)
            << ", \"frequencyHz\": " << JsonNumber(p.frequency)
            << ", \"cents\": " << JsonNumber(p.cents);
        // A ratio of 0 marks a partial that answers no target. Its deviation is written as null,
        // since a 0 would read as perfectly in tune.
        if (!reading.targetRatios.empty()) {
            out << ", \"target\": " << JsonString(p.targetText)
                << ", \"targetFrequency\": " << JsonString(p.targetFrequencyText)
                << ", \"deviation\": " << JsonString(p.targetCentText)
                << ", \"targetRatio\": " << JsonNumber(p.targetRatio)
                << ", \"targetCents\": " << JsonNumber(p.targetRatio != 0.0 ? p.targetCents : NAN);
        }
        if (reading.fineFrequency) {
            // Zero in these three fields means that nothing was determined, so it is written as
            // null. The sign is kept, and a negative glide passes through.
            auto read = [](double value) { return JsonNumber(value != 0.0 ? value : NAN); };
            out << ", \"decaySeconds\": " << JsonNumber(p.decaySeconds > 0.0 ? p.decaySeconds : NAN)
                << ", \"uncertaintyCents\": " << read(p.uncertaintyCents) << ", \"beatHz\": " << read(p.beatHz)
                << ", \"glideCents\": " << read(p.glideCents);
        }
        if (!reading.barModes.empty()) {
            out << ", \"mode\": ";
            // Null says that the bar's modes were compared and none fits. Without a bar the key is
            // absent altogether.
            if (p.mode.kind == cBarMode::None)
                out << "null";
            else
                out << "{\"kind\": \"" << cModeNames::Kind(p.mode) << "\", \"order\": " << p.mode.order << "}";
        }
        out << "}";
    }
    out << (partials.empty() ? "]" : "\n]");
}

// Accepts a text only if the whole of it is one finite number. `value` may be overwritten on
// failure too, so callers use it only after true.
bool cCommandLine::Number(const std::string& text, double& value)
{
    // strtod would skip leading blanks, and for an empty text it would stop at the terminator and
    // seem to have read a 0. Both are caught before it runs.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    // A German keyboard writes "442,5": one comma is a decimal point where there is no point.
    std::string point = text;
    // "442,5" becomes 442.5. "1.234,5" has a point already and "1,2,3" a second comma: both keep
    // their commas, strtod stops at the first one, and the text is refused.
    const std::size_t comma = point.find(',');
    if (comma != std::string::npos && point.find('.') == std::string::npos &&
        point.find(',', comma + 1) == std::string::npos)
        point[comma] = '.';
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older error would make a
    // good number fail. "1e999" is refused through errno, "inf" and "nan" through isfinite.
    errno = 0;
    value = std::strtod(point.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool cCommandLine::Wanted(const std::vector<std::string>& args)
{
    // Looks for one argument that belongs to the command line. Without any, or with nothing but
    // the toolkit's options and plain words, the answer is false.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-')
            continue;
        // Both spellings are compared by name: "--display=:1" yields "--display", and an argument
        // without "=" is taken whole.
        const std::string name = arg.substr(0, arg.find('='));
        bool toolkit = false;
        for (const char* option : kToolkitOptions) {
            // With "--display :1" the index moves past the value, so that it is not judged as an
            // argument of its own. `arg` and `name` still hold the option, so the rest of the
            // round is not affected.
            if (name == option) {
                toolkit = true;
                // The value, unless it came with "=".
                i += name == arg ? 1 : 0;
            }
        }
        for (const char* flag : kToolkitFlags)
            toolkit = toolkit || arg == flag;
        // A misspelt option ends here as well, and is then answered by Parse with a message
        // instead of a window.
        if (!toolkit)
            return true;
    }
    return false;
}

int cCommandLine::Run(const std::vector<std::string>& rawArgs, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string> args = SplitAssignments(rawArgs);
    // Gathered before Parse, which may fail before it reaches --json; the error would then be
    // missing from the output a script reads.
    bool json = false;
    for (const std::string& arg : args) {
        // Found anywhere on the line, even where a value is expected, and ahead of all checks.
        // Between --help and --version the first one wins.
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
        // Returns the status it was given, so that a caller can report and leave in one statement.
        if (json)
            out << "{\"error\": " << JsonString(message) << "}\n";
        return status;
    };
    Options options;
    const std::string usageError = Parse(args, options);
    if (!usageError.empty())
        return fail(usageError, Failed, true);
    auto written = [&]() {
        // The flush comes first because a full disk or a closed pipe may show only when the buffer
        // is written. The exit status then says that the result did not arrive.
        out.flush();
        if (!out) {
            err << "zelomar: Die Ausgabe lässt sich nicht schreiben.\n";
            return Failed;
        }
        return Done;
    };
    // Handed `fail` so that its refusals look like those here. It flushes after each event itself
    // and does not go through `written`.
    if (options.mode == "--listen")
        return Listen(options, out, err, fail);
    if (options.mode == "--tube") {
        PrintTube(out, options);
        return written();
    }
    // --hint and --bar-modes remain. PrintHint may change the status when a partial is too far
    // off; every refusal from PrintBarModes ends as Failed.
    if (options.mode != "--analyze") {
        int status = Failed;
        const std::string refused =
            options.mode == "--hint" ? PrintHint(out, options, status) : PrintBarModes(out, options);
        return refused.empty() ? written() : fail(refused, status, false);
    }

    // --analyze --bar --temperature: the bar file gives the coefficient of its material.
    if (!options.bar.empty() && options.temperatureGiven) {
        // Done before the sound file is opened, so a missing coefficient is reported without
        // decoding anything. LayBarOver reads the bar file again for its modes.
        cBar bar;
        std::string error;
        if (!cBarFile::Read(options.bar, bar, error))
            return fail(error, Failed, false);
        options.reading.centsPerDegree = bar.CentsPerDegree();
        // Zero stands for an unknown coefficient. Going on with it would label the frequencies as
        // converted while leaving them as measured.
        if (options.reading.centsPerDegree == 0.0)
            return fail(options.bar + ": Die Stabdatei nennt keinen Temperaturbeiwert (eine Vorgabe wie "
                        "\"Palisander\" oder \"material.cents_per_degree\"); ohne ihn wird nicht umgerechnet.",
                        Failed, false);
    }
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    // The strike is searched for with the level and FFT size of the reading, and the rate comes
    // back from the file. Scripts can tell the outcomes apart: an unreadable file ends as Failed,
    // one without a whole strike as NoStrike.
    switch (cSoundFile::ReadFirstStrike(options.file, static_cast<float>(options.level),
                                        options.reading.fftSize, capture, rate, message)) {
    case cSoundFile::Caught: break;
    case cSoundFile::Unreadable: return fail(message, Failed, false);
    case cSoundFile::NoStrike:
    case cSoundFile::EndsEarly: return fail(message, NoStrike, false);
    }
    // Has to be set before Check and before the reader is built, because a frequency follows from
    // its position in the spectrum only together with the rate.
    options.reading.sampleRate = rate;
    if (!options.bar.empty()) {
        const std::string unshaped = LayBarOver(options);
        if (!unshaped.empty())
            return fail(unshaped, Failed, false);
    }
    // Parse has checked the options one by one. This looks at the finished settings, now that the
    // file's rate and the bar's modes and targets are in them.
    const std::string refused = options.reading.Check();
    if (!refused.empty())
        return fail(options.file + ": " + refused, Failed, false);

    // Built last, from settings that no longer change. The capture has the rate stored in them.
    cReader reader(options.reading);
    reader.Read(capture);
    if (options.json) {
        PrintJson(out, options, "\"file\": " + JsonString(options.file), options.reading, rate, reader.m_analysis);
    } else {
        PrintTable(out, options.reading, options.decay, reader.m_analysis.m_partials);
        // With --json the warnings are part of the object, so they are written here for the table
        // alone and leave its rows untouched.
        for (const cWarning& warning : reader.m_analysis.m_warnings)
            err << "zelomar: " << warning.message << "\n";
    }
    return written();
}
