#include "dsp/TuningTarget.h"

#include "dsp/Analysis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "4", "2.5", ".5", "10." and nothing else: digits with at most one point, no sign, no
// exponent, so that a stray letter is named as what it is.
bool IsNumber(const std::string& text)
{
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A ratio's text and its number with a decimal point, whatever the C library's locale says:
// the texts are the program's own, in the settings file and in projects.
std::string Decimal(double value, std::chars_format format, int precision)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, format, precision).ptr;
    return std::string(text, end);
}

double Number(const std::string& text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A ratio as Parse reads it back, the same double: "%g" where that does (every ratio
// typed with up to six digits), else the fewest decimals that do. "%g" alone turned
// 1.0000001 into "1" and 12122102 into an exponent, lists that Parse then refused.
std::string Written(double ratio)
{
    const std::string compact = Decimal(ratio, std::chars_format::general, 6);
    if (compact.find('e') == std::string::npos && Number(compact) == ratio)
        return compact;
    for (int decimals = 0;; ++decimals) {
        const std::string text = Decimal(ratio, std::chars_format::fixed, decimals);
        if (Number(text) == ratio || decimals == 40)
            return text;
    }
}

} // namespace

const std::vector<double> cTuningTarget::kMarimba = {1.0, 4.0, 10.0};
const std::vector<double> cTuningTarget::kXylophone = {1.0, 3.0, 6.0};

bool cTuningTarget::Parse(const std::string& text, std::vector<double>& ratios, std::string& error)
{
    std::vector<double> parsed;
    if (Trim(text).empty()) {
        error = "Bitte Verhältnisse eingeben, zum Beispiel \"1 : 4 : 10\".";
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        const std::string field = Trim(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        // A German keyboard writes "3,9"; a second comma, or one beside a point, is a list
        // written with the wrong separator.
        std::string number = field;
        const std::size_t comma = number.find(',');
        if (comma != std::string::npos) {
            if (number.find(',', comma + 1) != std::string::npos || number.find('.') != std::string::npos) {
                error = "\"" + field + "\" hat ein Komma zu viel: Verhältnisse mit Doppelpunkt trennen, "
                        "zum Beispiel \"1 : 3,9 : 9,8\".";
                return false;
            }
            number[comma] = '.';
        }
        if (!IsNumber(number)) {
            error = field.empty() ? "Zwischen zwei Doppelpunkten fehlt eine Zahl."
                                  : "\"" + field + "\" ist keine Zahl.";
            return false;
        }
        const double ratio = Number(number);
        if (!(ratio > 0.0) || !std::isfinite(ratio)) {
            error = "Verhältnisse müssen größer als 0 sein.";
            return false;
        }
        parsed.push_back(ratio);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parsed.size() > kMaxRatios) {
        error = "Höchstens 8 Verhältnisse.";
        return false;
    }
    if (parsed.front() != 1.0) {
        error = "Das erste Verhältnis muss 1 sein (der Grundton).";
        return false;
    }
    for (std::size_t k = 1; k < parsed.size(); ++k) {
        if (!(parsed[k] > parsed[k - 1])) {
            error = "Die Verhältnisse müssen aufsteigen.";
            return false;
        }
    }
    ratios = parsed;
    error.clear();
    return true;
}

std::string cTuningTarget::Format(const std::vector<double>& ratios)
{
    std::string text;
    for (std::size_t k = 0; k < ratios.size(); ++k)
        text += (k ? " : " : "") + Written(ratios[k]);
    return text;
}

namespace {

double Cents(double f, double target)
{
    return 1200.0 * std::log2(f / target);
}

// The partial answers `ratio` of a bar whose targets are multiples of `nominal`.
void Name(cPartial& partial, double ratio, double nominal)
{
    partial.targetRatio = ratio;
    partial.targetFrequency = partial.targetRatio * nominal;
    partial.targetCents = Cents(partial.frequency, partial.targetFrequency);
    partial.targetText = ::Format("%g", partial.targetRatio) + "\u00d7";
    partial.targetFrequencyText = ::Format("%4.2f Hz", partial.targetFrequency);
    // A deviation that rounds to zero reads "+0.00", never "-0.00": a sign with nothing
    // behind it sends the maker to the file for no reason.
    const double shown = std::fabs(partial.targetCents) < 0.005 ? 0.0 : partial.targetCents;
    partial.targetCentText = ::Format("%+2.2f Cent", shown);
}

// A torsional or sideways mode of the bar, which no target is tuned on however near it lies.
bool Twists(const cPartial& partial)
{
    return partial.mode.kind == cBarMode::Torsion || partial.mode.kind == cBarMode::Lateral;
}

} // namespace

void cTuningTarget::Assign(const std::vector<double>& ratios, const cNoteTable& notes,
                           std::vector<cPartial>& partials, double intendedNote)
{
    if (ratios.empty() || partials.empty())
        return;
    if (intendedNote > 0.0) {
        std::vector<char> taken(partials.size(), 0);
        for (double ratio : ratios) {
            const double target = ratio * intendedNote;
            std::size_t best = partials.size();
            bool bestDecays = false;
            for (std::size_t p = 0; p < partials.size(); ++p) {
                const double distance = std::fabs(Cents(partials[p].frequency, target));
                if (taken[p] || partials[p].hum || !(distance <= kIntendedWindow) || Twists(partials[p]))
                    continue;
                const bool decays = partials[p].decaySeconds > 0.0;
                const bool better = best == partials.size() ? true
                                    : decays != bestDecays  ? decays
                                                            : distance < std::fabs(Cents(partials[best].frequency, target));
                if (better) {
                    best = p;
                    bestDecays = decays;
                }
            }
            if (best == partials.size())
                continue;
            taken[best] = 1;
            Name(partials[best], ratio, intendedNote);
        }
        return;
    }
    std::size_t first = 0;
    while (first < partials.size() && partials[first].hum)
        ++first;
    if (first == partials.size())
        return;
    const double nominal = notes.NearestNote(partials[first].frequency).frequency;
    auto cents = [](double f, double target) { return Cents(f, target); };

    // Every pairing of a further ratio with a partial within 100 cents, nearest first.
    struct Pairing
    {
        double distance;
        std::size_t ratio;
        std::size_t partial;
    };
    std::vector<Pairing> pairings;
    for (std::size_t r = 1; r < ratios.size(); ++r) {
        for (std::size_t p = first + 1; p < partials.size(); ++p) {
            if (partials[p].hum || Twists(partials[p]))
                continue;
            const double distance = std::fabs(cents(partials[p].frequency, ratios[r] * nominal));
            if (distance <= 100.0)
                pairings.push_back({distance, r, p});
        }
    }
    std::stable_sort(pairings.begin(), pairings.end(),
                     [](const Pairing& a, const Pairing& b) { return a.distance < b.distance; });
    std::vector<std::size_t> ratioOf(partials.size(), ratios.size());
    std::vector<char> ratioTaken(ratios.size(), 0);
    ratioOf[first] = 0;
    ratioTaken[0] = 1;
    for (const Pairing& pairing : pairings) {
        if (ratioTaken[pairing.ratio] || ratioOf[pairing.partial] != ratios.size())
            continue;
        ratioTaken[pairing.ratio] = 1;
        ratioOf[pairing.partial] = pairing.ratio;
    }

    for (std::size_t p = 0; p < partials.size(); ++p) {
        if (ratioOf[p] == ratios.size())
            continue;
        Name(partials[p], ratios[ratioOf[p]], nominal);
    }
}
