/*
 * Looks for torsional and sideways modes of a bar that lie close enough to one of its tuned
 * partials to clash with it, and puts the result into German text. The model gives the modes,
 * scaled to the measured fundamental; where the strike has a row for a mode, its reading replaces
 * the prediction. Each mode is judged against its nearest tuned partial by distance and, if known,
 * relative strength. For the modes that collide, two trial changes at the bar's middle are solved
 * to show how far they would shift the mode and the tuned partials. The wording step needs the
 * same ratios, in the same order, as the search.
 */
#include "dsp/BarCollisions.h"

#include "dsp/ModeNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double Cents(double f, double reference)
{
    // Positive where f is the higher: 440 against 220 gives 1200. Both must be above zero.
    return 1200.0 * std::log2(f / reference);
}

// A bar's bending modes up to the tuned ones and its torsional and sideways modes, in Hz as
// the model has them.
struct Solved
{
    std::vector<double> bending, torsion, lateral;

    // Every kind but Torsion yields the sideways modes, so a bending mode must not be asked for
    // here.
    const std::vector<double>& Of(int kind) const { return kind == cBarMode::Torsion ? torsion : lateral; }
};

Solved SolveAll(const cBarModel& bar, int bending)
{
    // The order follows the fields of Solved. Find checks the sizes before indexing, as a solve
    // may give fewer modes than wanted.
    return {bar.Solve(bending).frequencies, bar.SolveTorsion(cBarCollisions::kPerKind).frequencies,
            bar.SolveLateral(cBarCollisions::kPerKind).frequencies};
}

// The row of the strike that answers a target ratio, or that the mode names; null for none.
const cPartial* Row(const std::vector<cPartial>& partials, double ratio)
{
    // The ratios are compared exactly, so the caller must pass the very value the targets were
    // assigned from. The test above zero keeps a ratio of 0 from matching rows that answer no
    // target.
    for (const cPartial& p : partials)
        if (!p.hum && p.targetRatio == ratio && p.targetRatio > 0.0)
            return &p;
    return nullptr;
}

const cPartial* Row(const std::vector<cPartial>& partials, int kind, int order)
{
    for (const cPartial& p : partials)
        if (!p.hum && p.mode.kind == kind && p.mode.order == order)
            return &p;
    return nullptr;
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0)
{
    // The format may use fewer than three values, as snprintf ignores the rest, but only
    // conversions for double. Longer text is cut at 159 bytes.
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

double cBarCollisions::CriticalBandwidth(double hz)
{
    // The formula takes kHz: 1000 Hz gives 25 + 75 * 2.4^0.69, about 162 Hz; near 0 Hz it tends to
    // 100 Hz.
    const double khz = hz / 1000.0;
    return 25.0 + 75.0 * std::pow(1.0 + 1.4 * khz * khz, 0.69);
}

double cBarCollisions::MergedWithin(double hz)
{
    return hz < 1000.0 ? 6.0 : hz < 2000.0 ? 15.0 : 30.0;
}

cBarCollisions::Verdict cBarCollisions::Judge(double modeHz, double partialHz, double amplitude)
{
    // The order of the tests matters: a mode 10 Hz from a partial at 1000 Hz is within 15 Hz and
    // thus Merged, however weak it is. A negative amplitude means unknown and can't make a mode
    // Weak.
    const double distance = std::fabs(modeHz - partialHz);
    if (distance <= MergedWithin(partialHz))
        return Verdict::Merged;
    if (distance >= kApart * CriticalBandwidth(partialHz))
        return Verdict::Apart;
    if (amplitude >= 0.0 && amplitude <= kWeak)
        return Verdict::Weak;
    return Verdict::Collides;
}

std::vector<cBarCollision> cBarCollisions::Find(const cBarModel& bar, const std::vector<double>& measured,
                                                const std::vector<double>& ratios,
                                                const std::vector<cPartial>& partials)
{
    // Only the leading run of usable pairs counts: measured 200, 0, 1100 leaves one, since index i
    // must mean the same partial in all the lists.
    std::size_t count = 0;
    while (count < std::min(measured.size(), ratios.size()) && measured[count] > 0.0 &&
           std::isfinite(measured[count]) && ratios[count] > 0.0 && std::isfinite(ratios[count]))
        ++count;
    if (count == 0)
        return {};
    cBarModel model = bar;
    // Young's modulus scales every mode alike: the model's are scaled to the measured
    // fundamental instead.
    if (!(model.m_youngsModulus > 0.0))
        model.m_youngsModulus = 1e10;
    const int bending = static_cast<int>(count);
    const Solved base = SolveAll(model, bending);
    if (base.bending.size() < count)
        return {};
    // With a model fundamental of 250 Hz and a measured one of 200, the scale is 0.8 and a mode at
    // 600 Hz moves to 480; its ratio stays 2.4.
    const double scale = measured[0] / base.bending[0];

    std::vector<cBarCollision> collisions;
    for (int kind : {cBarMode::Torsion, cBarMode::Lateral}) {
        const std::vector<double>& modes = base.Of(kind);
        for (std::size_t n = 0; n < modes.size(); ++n) {
            cBarCollision c;
            c.mode = {kind, static_cast<int>(n) + 1, modes[n] / base.bending[0]};
            c.frequency = modes[n] * scale;
            const cPartial* read = Row(partials, kind, c.mode.order);
            if (read) {
                c.frequency = read->frequency;
                c.measured = true;
                c.mode.ratio = read->frequency / measured[0];
            }
            // Its neighbour is the tuned partial nearest in pitch.
            for (std::size_t i = 1; i < count; ++i)
                if (std::fabs(Cents(c.frequency, measured[i])) < std::fabs(Cents(c.frequency, measured[c.partial])))
                    c.partial = i;
            c.partialRatio = ratios[c.partial];
            c.partialFrequency = measured[c.partial];
            c.hz = c.frequency - c.partialFrequency;
            c.cents = Cents(c.frequency, c.partialFrequency);
            // Stays unknown unless both the mode and its neighbour have a row in the strike, so a
            // mode known only from the model is judged by distance alone.
            double amplitude = -1.0;
            const cPartial* neighbour = Row(partials, c.partialRatio);
            if (read && neighbour && neighbour->peak.magnitude > 0.0)
                amplitude = read->peak.magnitude / neighbour->peak.magnitude;
            if (Judge(c.frequency, c.partialFrequency, amplitude) == Verdict::Collides)
                collisions.push_back(c);
        }
    }
    if (collisions.empty())
        return collisions;

    // The stretch is centred on the bar; a bar shorter than kLeverSpan is taken from end to end.
    const double from = std::max(0.0, 0.5 * (model.m_length - kLeverSpan));
    const double to = std::min(model.m_length, 0.5 * (model.m_length + kLeverSpan));
    // Separate copies, so that each lever shows its own effect and not the sum of both.
    cBarModel narrower = model, thinner = model;
    narrower.m_narrowings.push_back({from, to, kNarrower});
    thinner.Cut(from, to, kThinner);
    const struct
    {
        const char* name;
        double amount;
        Solved after;
    } levers[] = {{"width", kNarrower, SolveAll(narrower, bending)}, {"centre", kThinner, SolveAll(thinner, bending)}};
    for (cBarCollision& c : collisions) {
        const std::size_t n = static_cast<std::size_t>(c.mode.order) - 1;
        for (const auto& lever : levers) {
            const std::vector<double>& before = base.Of(c.mode.kind);
            const std::vector<double>& after = lever.after.Of(c.mode.kind);
            if (after.size() <= n || lever.after.bending.size() < count)
                continue;
            // Both frequencies come from the unscaled model, as the scale to the measured
            // fundamental would cancel in the quotient.
            cLeverEffect effect{lever.name, from, to, lever.amount, Cents(after[n], before[n]), {}};
            for (std::size_t i = 0; i < count; ++i)
                effect.partialCents.push_back(Cents(lever.after.bending[i], base.bending[i]));
            c.levers.push_back(effect);
        }
    }
    return collisions;
}

std::string cBarCollisions::Words(const std::vector<cBarCollision>& collisions, const std::vector<double>& ratios)
{
    // Lines no longer than the step's: the "Stimmhilfe" does not wrap them.
    std::string text;
    for (const cBarCollision& c : collisions) {
        const std::string mode = cModeNames::Text(c.mode);
        text += (text.empty() ? "" : "\n") + std::string("Kollision: ") + mode + Format(" (%.1f Hz, ", c.frequency) +
                (c.measured ? "gemessen" : "vom Modell") + Format(")\n  %.1f Hz (%.1f Cent) ", std::fabs(c.hz), std::fabs(c.cents)) +
                (c.hz > 0.0 ? "\u00fcber" : "unter") + Format(" dem Teilton %g\u00d7 (%.1f Hz)", c.partialRatio, c.partialFrequency);
        // The levers' place and size are the same for every bar: the guide gives them.
        for (const cLeverEffect& lever : c.levers) {
            text += Format(lever.lever == "width" ? "\n  Mitte %g mm schmaler: " : "\n  Mitte %g mm d\u00fcnner: ", lever.amount) +
                    Format("%+.1f Cent", lever.modeCents);
            // What counts is the distance between the two, which the partial's move changes too.
            const double apart = lever.modeCents - lever.partialCents[c.partial];
            // With the mode 30 cents above its partial, a lever that moves the mode by -10 and the
            // partial by -25 changes the distance by +15: same sign, so they part. Were the mode
            // 30 cents below, the same +15 would bring them closer.
            text += apart * c.cents > 0.0 ? " (r\u00fcckt ab);" : " (r\u00fcckt n\u00e4her);";
            for (std::size_t i = 0; i < lever.partialCents.size() && i < ratios.size(); ++i)
                text += Format(" %g\u00d7", ratios[i]) + Format(" %+.1f", lever.partialCents[i]) +
                        (i + 1 < lever.partialCents.size() ? "," : "");
            text += " Cent";
        }
    }
    return text;
}
