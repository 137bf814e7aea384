#include "dsp/ModeNames.h"

#include "dsp/TuningTarget.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Young's modulus where the bar's is not known: the ratios are the same for any.
constexpr double kAnyModulus = 10e9;  // Pa

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

const cBarMode* Find(const std::vector<cBarMode>& modes, int kind, int order)
{
    for (const cBarMode& mode : modes)
        if (mode.kind == kind && mode.order == order)
            return &mode;
    return nullptr;
}

// Each partial's mode (an index into modes, modes.size() for none): the fundamental is
// bending 1, the others take the mode nearest to them within the tolerance, nearest pairs
// first, each mode and each partial once. `named` counts the partials named.
std::vector<std::size_t> Match(const std::vector<cBarMode>& modes, const std::vector<cPartial>& partials,
                               std::size_t fundamental, std::size_t& named)
{
    struct Pairing
    {
        double distance;
        std::size_t mode;
        std::size_t partial;
    };
    const double f1 = partials[fundamental].frequency;
    std::vector<std::size_t> modeOf(partials.size(), modes.size());
    std::vector<char> modeTaken(modes.size(), 0);
    std::vector<Pairing> pairings;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        if (modes[m].kind == cBarMode::Bending && modes[m].order == 1) {
            modeOf[fundamental] = m;
            modeTaken[m] = 1;
            continue;
        }
        for (std::size_t p = 0; p < partials.size(); ++p) {
            if (p == fundamental || partials[p].hum)
                continue;
            const double distance = std::fabs(Cents(partials[p].frequency, modes[m].ratio * f1));
            if (distance <= cModeNames::kTolerance)
                pairings.push_back({distance, m, p});
        }
    }
    std::stable_sort(pairings.begin(), pairings.end(),
                     [](const Pairing& a, const Pairing& b) { return a.distance < b.distance; });
    for (const Pairing& pairing : pairings) {
        if (modeTaken[pairing.mode] || modeOf[pairing.partial] != modes.size())
            continue;
        modeTaken[pairing.mode] = 1;
        modeOf[pairing.partial] = pairing.mode;
    }
    named = 0;
    for (std::size_t m : modeOf)
        named += m != modes.size() ? 1 : 0;
    return modeOf;
}

} // namespace

std::vector<cBarMode> cModeNames::Predict(const cBarModel& bar, int perKind)
{
    cBarModel model = bar;
    if (!(model.m_youngsModulus > 0.0))
        model.m_youngsModulus = kAnyModulus;
    const cBarModes bending = model.Solve(perKind);
    if (bending.frequencies.empty())
        return {};
    const double f1 = bending.frequencies[0];
    std::vector<cBarMode> modes;
    auto add = [&](const cBarModes& solved, int kind) {
        for (std::size_t i = 0; i < solved.frequencies.size(); ++i)
            modes.push_back({kind, static_cast<int>(i) + 1, solved.frequencies[i] / f1});
    };
    add(bending, cBarMode::Bending);
    add(model.SolveTorsion(perKind), cBarMode::Torsion);
    add(model.SolveLateral(perKind), cBarMode::Lateral);
    std::stable_sort(modes.begin(), modes.end(), [](const cBarMode& a, const cBarMode& b) { return a.ratio < b.ratio; });
    return modes;
}

void cModeNames::Name(const std::vector<cBarMode>& modes, bool eOverGMeasured, const cNoteTable& notes,
                      double intendedNote, std::vector<cPartial>& partials)
{
    for (cPartial& partial : partials) {
        partial.mode = cBarMode();
        partial.modeText.clear();
    }
    // The fundamental as the target will take it, so that the row named bending 1 is the one
    // read against the note.
    std::vector<cPartial> probe = partials;
    cTuningTarget::Assign({1.0}, notes, probe, intendedNote);
    const auto answer =
        std::find_if(probe.begin(), probe.end(), [](const cPartial& p) { return p.targetRatio == 1.0; });
    if (answer == probe.end() || !Find(modes, cBarMode::Bending, 1))
        return;
    const auto fundamental = static_cast<std::size_t>(answer - probe.begin());
    const double f1 = partials[fundamental].frequency;

    std::vector<cBarMode> best = modes;
    const cBarMode* torsion = Find(modes, cBarMode::Torsion, 1);
    if (!eOverGMeasured && torsion) {
        const double margin = std::pow(2.0, kTolerance / 1200.0);
        const cBarMode* bending2 = Find(modes, cBarMode::Bending, 2);
        // Torsion 1 lies between bending 1 and 2, and makers find it no lower than
        // kLowestTorsion times the fundamental; the prediction may be off by a factor of 1.5.
        const double lowest = std::min(kLowestTorsion, torsion->ratio / margin);
        const double highest = bending2 ? bending2->ratio / margin : std::max(kHighestTorsion, torsion->ratio * margin);
        // Without a torsion 1 among the partials, the scale of the torsional modes is not
        // known, and none is named.
        std::vector<cBarMode> bare;
        std::copy_if(modes.begin(), modes.end(), std::back_inserter(bare),
                     [](const cBarMode& mode) { return mode.kind != cBarMode::Torsion; });
        best = bare;
        std::size_t bestNamed = 0;
        Match(bare, partials, fundamental, bestNamed);
        double bestMagnitude = -1.0;
        for (std::size_t p = 0; p < partials.size(); ++p) {
            const double ratio = partials[p].frequency / f1;
            if (p == fundamental || partials[p].hum || !(ratio >= lowest && ratio <= highest))
                continue;
            std::vector<cBarMode> scaled = modes;
            for (cBarMode& mode : scaled)
                if (mode.kind == cBarMode::Torsion)
                    mode.ratio *= ratio / torsion->ratio;
            std::size_t named = 0;
            Match(scaled, partials, fundamental, named);
            const double magnitude = partials[p].peak.magnitude;
            if (named > bestNamed || (named == bestNamed && magnitude > bestMagnitude)) {
                best = scaled;
                bestNamed = named;
                bestMagnitude = magnitude;
            }
        }
    }
    std::size_t named = 0;
    const std::vector<std::size_t> modeOf = Match(best, partials, fundamental, named);
    for (std::size_t p = 0; p < partials.size(); ++p) {
        if (modeOf[p] == best.size())
            continue;
        partials[p].mode = best[modeOf[p]];
        partials[p].modeText = Text(partials[p].mode);
    }
}

double cModeNames::TorsionRatio(const std::vector<cPartial>& partials)
{
    const cPartial* bending = nullptr;
    const cPartial* torsion = nullptr;
    for (const cPartial& p : partials) {
        if (p.mode.kind == cBarMode::Bending && p.mode.order == 1)
            bending = &p;
        if (p.mode.kind == cBarMode::Torsion && p.mode.order == 1)
            torsion = &p;
    }
    return bending && torsion ? torsion->frequency / bending->frequency : 0.0;
}

double cModeNames::MeasureEOverG(cBarModel bar, double ratio)
{
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return 0.0;
    if (!(bar.m_youngsModulus > 0.0))
        bar.m_youngsModulus = kAnyModulus;
    double eOverG = bar.m_eOverG > 0.0 ? bar.m_eOverG : 6.0;
    // Torsion over bending goes with the root of G over E; shear softens the bending a little
    // too, so the ratio is met again with the model's bending at the new E/G.
    for (int step = 0; step < 30; ++step) {
        bar.m_eOverG = eOverG;
        const cBarModes bending = bar.Solve(1), torsion = bar.SolveTorsion(1);
        if (bending.frequencies.empty() || torsion.frequencies.empty())
            return 0.0;
        const double model = torsion.frequencies[0] / bending.frequencies[0];
        const double next = eOverG * (model / ratio) * (model / ratio);
        if (!(next >= 0.5 * kLeastEOverG && next <= 2.0 * kMostEOverG))
            return 0.0;
        const bool settled = std::fabs(next / eOverG - 1.0) < 1e-9;
        eOverG = next;
        if (settled)
            break;
    }
    return eOverG >= kLeastEOverG && eOverG <= kMostEOverG ? eOverG : 0.0;
}

std::string cModeNames::Text(const cBarMode& mode)
{
    const char* const words[] = {"", "Biegung ", "Torsion ", "Seitlich "};
    if (mode.kind < cBarMode::Bending || mode.kind > cBarMode::Lateral)
        return {};
    return words[mode.kind] + std::to_string(mode.order);
}

const char* cModeNames::Kind(const cBarMode& mode)
{
    const char* const kinds[] = {"", "bending", "torsion", "lateral"};
    return mode.kind >= cBarMode::Bending && mode.kind <= cBarMode::Lateral ? kinds[mode.kind] : "";
}
