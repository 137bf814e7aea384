/*
 * Turns typed text into a reference frequency and a later strike's partials into a clock deviation
 * in ppm, with the German texts for both. A frequency accepted by the parser is meant for Start,
 * which arms the waiting state; each strike then goes to Take, which compares its loudest usable
 * partial with the stored reference. A refusal leaves that state and the caller's result as they
 * were, so the next strike can be tried at once.
 */
#include "dsp/ClockCalibration.h"

#include "dsp/ReadingSettings.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {

std::string Decimal(const char* format, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    std::string german = text;
    for (char& c : german)
        c = c == '.' ? ',' : c;
    return german;
}

} // namespace

bool cClockCalibration::ParseReference(const std::string& typed, double& hz, std::string& refusal)
{
    std::string text = typed;
    // For blanks alone the search gives npos, so this empties the text; the erase after it then
    // starts at npos + 1 = 0, which is valid on an empty string.
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.size() >= 2 && (text.compare(text.size() - 2, 2, "Hz") == 0 || text.compare(text.size() - 2, 2, "hz") == 0)) {
        text.resize(text.size() - 2);
        text.erase(text.find_last_not_of(" \t") + 1);
    }
    // Only a lone comma without a point becomes the decimal point: "1.234,5" keeps its comma and
    // fails the character test below.
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos && text.find('.') == std::string::npos && text.find(',', comma + 1) == std::string::npos)
        text[comma] = '.';
    // Digits and one point only: no exponent, no sign, whatever locale the window runs in.
    bool digits = false;
    bool readable = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    for (char c : text)
        digits = digits || (c >= '0' && c <= '9');
    double value = 0.0;
    if (readable && digits) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        in >> value;
        // The whole text must be consumed: "4.4.0" reads as 4.4 and leaves ".0", so it is refused.
        readable = !in.fail() && in.peek() == std::char_traits<char>::eof();
    }
    if (!readable || !digits) {
        refusal = "\u201e" + typed + "\u201c ist keine Frequenz. Bitte die Frequenz des Bezugstons in Hz eingeben, z. B. 440,000.";
        return false;
    }
    if (!(value >= kLowestReference && value <= kHighestReference)) {
        refusal = "Die Frequenz des Bezugstons muss zwischen 100 und 10000 Hz liegen.";
        return false;
    }
    hz = value;
    return true;
}

// Positive when the tone reads low: 440 Hz read as 439.956 Hz gives about +100 ppm.
double cClockCalibration::Ppm(double referenceHz, double readHz)
{
    return (referenceHz / readHz - 1.0) * 1e6;
}

std::string cClockCalibration::Text(double ppm)
{
    // Only an exact zero counts as uncorrected; 0.3 still shows as "+0 ppm".
    if (ppm == 0.0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "Uhr %+.0f ppm", ppm);
    return text;
}

std::string cClockCalibration::ReferenceText(double hz)
{
    return Decimal("%.3f Hz", hz);
}

void cClockCalibration::Start(double referenceHz)
{
    m_calibrating = true;
    m_referenceHz = referenceHz;
}

bool cClockCalibration::Take(const std::vector<cPartial>& partials, double& ppm, std::string& refusal)
{
    const cPartial* strongest = nullptr;
    for (const cPartial& p : partials) {
        // A frequency above zero keeps the division in Ppm and the logarithm below defined.
        if (!p.hum && p.frequency > 0.0 && (!strongest || p.peak.magnitude > strongest->peak.magnitude))
            strongest = &p;
    }
    if (!strongest) {
        refusal = "Kein Ton gehört \u2013 den Bezugston " + ReferenceText(m_referenceHz) + " noch einmal anschlagen.";
        return false;
    }
    const double measured = Ppm(m_referenceHz, strongest->frequency);
    // The limit is tested on the unrounded deviation.
    if (!cReadingSettings::IsClockPpm(measured)) {
        refusal = "Der stärkste Ton liegt bei " + Decimal("%.3f Hz", strongest->frequency) + ", " +
                  Decimal("%.1f", std::fabs(1200.0 * std::log2(strongest->frequency / m_referenceHz))) +
                  " Cent neben " + ReferenceText(m_referenceHz) +
                  " \u2013 so weit geht keine Uhr. Bezugston und Frequenz prüfen und noch einmal anschlagen.";
        return false;
    }
    // Finer than this no single strike reads.
    ppm = std::round(measured * 10.0) / 10.0;
    m_calibrating = false;
    return true;
}
