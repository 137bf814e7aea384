#include "dsp/BarHint.h"

#include <algorithm>
#include <cmath>

namespace {

// Each step aims to leave this fraction of a partial's deviation, and at least this many
// cents, on the sharp side: the model's sensitivities are off by tens of percent where E/G
// is (and the thickness readings are), and a partial once flat comes back only by
// shortening the whole bar.
constexpr double kAimFraction = 0.25;
constexpr double kAimAtLeast = 0.3; // cents
// Below this predicted depth (mm) a strip is left alone: it is sanding dust.
constexpr double kSmallestCut = 0.005;
// The least-squares problem has many more strips than partials. The ridge makes its
// solution unique; the linear cost on each strip's share of its step limit prefers fewer
// and shallower cuts among those that reach the aim equally well.
constexpr double kRidge = 1e-3;
constexpr double kRemovalCost = 1.0;
// The model's prediction of a step may be off by this share of the cents it moves a partial
// by, through all the cuts and the trim together. A sharp partial that the solution would
// leave closer to its target than that gets this much more weight at the next try, up to
// this many tries; a step still carrying one flat after them is scaled back.
constexpr double kModelError = 0.1;
constexpr double kGuardWeight = 10.0;
constexpr int kGuardTries = 4;
// Each solution is corrected for the model's nonlinearity this many times at most, and not
// once its prediction lies within this many cents of the aim.
constexpr int kCorrections = 4;
constexpr double kCorrected = 0.05;

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// x minimising |W^1/2 (A x - d)|^2 + kRidge |x|^2 + kRemovalCost sum x with 0 <= x <= 1, A
// given by its columns: a primal active-set method, exact for this strictly convex problem
// after finitely many changes of the set of variables at a bound.
std::vector<double> BoundedLeastSquares(const std::vector<std::vector<double>>& columns,
                                        const std::vector<double>& d, const std::vector<double>& w)
{
    const std::size_t n = columns.size();
    std::vector<std::vector<double>> h(n, std::vector<double>(n, 0.0));
    std::vector<double> b(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t r = 0; r < d.size(); ++r)
            b[i] += columns[i][r] * w[r] * d[r];
        b[i] -= 0.5 * kRemovalCost;
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t r = 0; r < d.size(); ++r)
                h[i][j] += columns[i][r] * w[r] * columns[j][r];
        h[i][i] += kRidge;
    }

    enum State { kLower, kUpper, kFree };
    std::vector<State> state(n, kLower);
    std::vector<double> x(n, 0.0);
    for (int change = 0; change < 10 * static_cast<int>(n) + 10; ++change) {
        std::vector<std::size_t> free;
        for (std::size_t i = 0; i < n; ++i)
            if (state[i] == kFree)
                free.push_back(i);
        // The free variables' optimum with the others held at their bounds, by Cholesky.
        const std::size_t m = free.size();
        std::vector<double> l(m * m, 0.0), z(m);
        for (std::size_t p = 0; p < m; ++p) {
            z[p] = b[free[p]];
            for (std::size_t j = 0; j < n; ++j)
                if (state[j] != kFree)
                    z[p] -= h[free[p]][j] * x[j];
        }
        for (std::size_t p = 0; p < m; ++p)
            for (std::size_t q = 0; q <= p; ++q) {
                double s = h[free[p]][free[q]];
                for (std::size_t k = 0; k < q; ++k)
                    s -= l[p * m + k] * l[q * m + k];
                l[p * m + q] = p == q ? std::sqrt(s) : s / l[q * m + q];
            }
        for (std::size_t p = 0; p < m; ++p) {
            for (std::size_t k = 0; k < p; ++k)
                z[p] -= l[p * m + k] * z[k];
            z[p] /= l[p * m + p];
        }
        for (std::size_t p = m; p-- > 0;) {
            for (std::size_t k = p + 1; k < m; ++k)
                z[p] -= l[k * m + p] * z[k];
            z[p] /= l[p * m + p];
        }
        // Walk towards it as far as the bounds allow; a variable reaching one stays there.
        double step = 1.0;
        std::size_t blocking = n;
        for (std::size_t p = 0; p < m; ++p) {
            const double from = x[free[p]], to = z[p];
            const double room = to < 0.0 ? from / (from - to) : to > 1.0 ? (1.0 - from) / (to - from) : 1.0;
            if (room < step) {
                step = room;
                blocking = free[p];
            }
        }
        for (std::size_t p = 0; p < m; ++p)
            x[free[p]] += step * (z[p] - x[free[p]]);
        if (blocking < n) {
            state[blocking] = z[std::find(free.begin(), free.end(), blocking) - free.begin()] < 0.0 ? kLower : kUpper;
            x[blocking] = state[blocking] == kLower ? 0.0 : 1.0;
            continue;
        }
        // At the optimum of this set: free the bound variable whose gradient points most
        // into the box, or stop when none does.
        std::size_t release = n;
        double steepest = 1e-12;
        for (std::size_t i = 0; i < n; ++i) {
            if (state[i] == kFree)
                continue;
            double gradient = -b[i];
            for (std::size_t j = 0; j < n; ++j)
                gradient += h[i][j] * x[j];
            const double into = state[i] == kLower ? -gradient : gradient;
            if (into > steepest) {
                steepest = into;
                release = i;
            }
        }
        if (release == n)
            break;
        state[release] = kFree;
    }
    return x;
}

// A strip of the right half, [inner, outer] from the bar's first end, cut together with its
// mirror image.
struct Strip
{
    double inner, outer;
};

cBarStep StepOf(const std::vector<Strip>& strips, const std::vector<double>& limits,
                const std::vector<double>& x, double length)
{
    cBarStep step;
    step.trimEachEnd = x[0] * limits[0];
    std::vector<cBarCut> right;
    for (std::size_t j = 0; j < strips.size(); ++j) {
        const double depth = x[j + 1] * limits[j + 1];
        if (depth >= kSmallestCut)
            right.push_back({strips[j].inner, strips[j].outer, depth, depth, depth});
    }
    std::vector<cBarCut> all;
    for (auto it = right.rbegin(); it != right.rend(); ++it)
        all.push_back({length - it->to, length - it->from, it->depth, it->depthTo, it->depthFrom});
    all.insert(all.end(), right.begin(), right.end());
    // Neighbouring strips of one depth, the two halves of the centre strip among them, are
    // one cut.
    for (const cBarCut& cut : all) {
        if (!step.cuts.empty() && std::abs(step.cuts.back().to - cut.from) < 1e-9 && step.cuts.back().depth == cut.depth)
            step.cuts.back().to = cut.to;
        else
            step.cuts.push_back(cut);
    }
    return step;
}

} // namespace

cBarStep cBarHint::Next(const cBarModel& bar, const std::vector<double>& measured,
                        const std::vector<double>& ratios, double note, double tolerance)
{
    cBarStep step;
    // A partial not found ends the list: the tuned partials are the lowest ones.
    std::size_t count = 0;
    while (count < std::min(measured.size(), ratios.size()) && measured[count] > 0.0 &&
           std::isfinite(measured[count]) && ratios[count] > 0.0 && note > 0.0 && std::isfinite(note))
        ++count;
    for (std::size_t i = 0; i < count; ++i)
        step.cents.push_back(Cents(measured[i], ratios[i] * note));
    step.predicted = step.cents;
    step.far = std::any_of(step.cents.begin(), step.cents.end(), [](double c) { return std::abs(c) > kFar; });
    step.done = count > 0 && !step.far && std::all_of(step.cents.begin(), step.cents.end(),
                            [&](double c) { return std::abs(c) <= tolerance; });
    if (step.done || step.far || count == 0)
        return step;

    const int modes = static_cast<int>(count);
    cBarModel model = bar;
    model.m_nodesAt.clear();
    const double length = model.m_length, centre = 0.5 * length;
    std::vector<Strip> strips;
    for (double inner = centre; inner < length - 1e-6; inner += kStripWidth) {
        strips.push_back({inner, std::min(inner + kStripWidth, length)});
        model.m_nodesAt.push_back(inner);
        model.m_nodesAt.push_back(length - inner);
    }

    // Young's modulus scales every eigenvalue alike while E/G stays; any start will do.
    if (!(model.m_youngsModulus > 0.0))
        model.m_youngsModulus = 1e10;
    const cBarModes uncalibrated = model.Solve(modes);
    if (uncalibrated.frequencies.size() < count)
        return step;
    model.m_youngsModulus *= std::pow(measured[0] / uncalibrated.frequencies[0], 2.0);
    step.youngsModulus = model.m_youngsModulus;
    const cBarModes base = model.Solve(modes);

    // The change in cents of each partial with a step, from the model itself.
    auto predict = [&](const cBarStep& candidate) {
        cBarModel cut = model;
        cut.m_nodesAt.clear();
        Apply(candidate, cut);
        const cBarModes after = cut.Solve(modes);
        std::vector<double> change(count);
        for (std::size_t i = 0; i < count; ++i)
            change[i] = Cents(after.frequencies[i], base.frequencies[i]);
        return change;
    };

    // The columns: cents of each partial at each variable's step limit; the trim first.
    std::vector<double> limits = {kMaxTrim};
    std::vector<std::vector<double>> columns;
    {
        cBarStep trim;
        trim.trimEachEnd = kMaxTrim;
        columns.push_back(predict(trim));
    }
    for (const Strip& s : strips) {
        const double limit = kMaxDepth * std::min(model.MinThickness(s.inner, s.outer),
                                                  model.MinThickness(length - s.outer, length - s.inner));
        limits.push_back(limit);
        const std::vector<double> right = model.CutSensitivity(base, s.inner, s.outer);
        const std::vector<double> left = model.CutSensitivity(base, length - s.outer, length - s.inner);
        std::vector<double> column(count);
        for (std::size_t i = 0; i < count; ++i)
            column[i] = (right[i] + left[i]) * limit;
        columns.push_back(column);
    }

    std::vector<double> wanted(count), weights(count, 1.0);
    for (std::size_t i = 0; i < count; ++i)
        wanted[i] = std::max(kAimFraction * std::abs(step.cents[i]), kAimAtLeast) - step.cents[i];

    std::vector<double> x, change;
    cBarStep best;
    for (int guard = 0; guard < kGuardTries; ++guard) {
        // The least squares know the model only to first order: each round asks them for
        // what the full model fell short by.
        std::vector<double> target = wanted;
        for (int correction = 0; correction < kCorrections; ++correction) {
            x = BoundedLeastSquares(columns, target, weights);
            best = StepOf(strips, limits, x, length);
            change = predict(best);
            double worst = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                target[i] += wanted[i] - change[i];
                worst = std::max(worst, std::abs(wanted[i] - change[i]));
            }
            if (worst < kCorrected)
                break;
        }
        // A sharp partial must stay sharp by what the model may be wrong by: a share of
        // everything that moves it, which can be far more than its net change when a trim
        // raises what the cuts lower.
        bool crosses = false;
        for (std::size_t i = 0; i < count; ++i) {
            double gross = 0.0;
            for (std::size_t j = 0; j < x.size(); ++j)
                gross += std::abs(columns[j][i] * x[j]);
            const double margin = kModelError * gross;
            if (step.cents[i] > 0.0 && step.cents[i] + change[i] < margin - kCorrected) {
                wanted[i] = std::max(wanted[i], std::min(margin, step.cents[i]) - step.cents[i]);
                weights[i] *= kGuardWeight;
                crosses = true;
            }
        }
        if (!crosses)
            break;
    }
    // Whatever still crosses is taken back: a smaller step of the same cuts.
    for (int shrink = 0; shrink < 20; ++shrink) {
        bool crosses = false;
        for (std::size_t i = 0; i < count; ++i)
            crosses = crosses || (step.cents[i] > 0.0 && step.cents[i] + change[i] < 0.0);
        if (!crosses)
            break;
        for (double& v : x)
            v *= 0.8;
        best = StepOf(strips, limits, x, length);
        change = predict(best);
    }

    best.cents = step.cents;
    best.youngsModulus = step.youngsModulus;
    for (std::size_t i = 0; i < count; ++i)
        best.predicted.push_back(step.cents[i] + change[i]);
    return best;
}

void cBarHint::Apply(const cBarStep& step, cBarModel& bar)
{
    for (const cBarCut& cut : step.cuts)
        bar.Cut(cut.from, cut.to, cut.depth);
    if (step.trimEachEnd > 0.0)
        bar.TrimEnds(step.trimEachEnd);
}
