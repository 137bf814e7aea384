#include "dsp/BarHint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Each step aims to leave this fraction of a partial's deviation, and at least half the
// tolerance, on the sharp side: the model's sensitivities are off by tens of percent where
// E/G is (and the thickness readings are), and a partial once flat comes back only by
// shortening the whole bar.
constexpr double kAimFraction = 0.25;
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
// The rounded plan is put right on the model this many times at most.
constexpr int kRounds = 8;
// No step may leave a partial that is not flat beyond the tolerance so, even where the
// model is off by kFloorError of what the step moves it by (E/G and the readings wrong,
// cuts made carelessly); nor, where the partial lies higher, further flat than this share
// of the tolerance.
constexpr double kFloorError = 0.2;
constexpr double kFlatShare = 0.5;
// A partial within the tolerance counts this little in how near a step comes to the aims,
// except where the step would carry it out of the band. Each cut costs the maker work: it
// must bring the partials nearer their aims by this share of the tolerance, squared.
constexpr double kDoneWeight = 0.1;
constexpr double kCutWorth = 0.2;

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

// The least-squares solution as it stands: each strip flat at its depth.
cBarStep StairsOf(const std::vector<Strip>& strips, const std::vector<double>& limits,
                  const std::vector<double>& x, double length)
{
    cBarStep step;
    step.trimEachEnd = x[0] * limits[0];
    for (std::size_t j = 0; j < strips.size(); ++j) {
        const double depth = x[j + 1] * limits[j + 1];
        if (depth > 0.0) {
            step.cuts.push_back({strips[j].inner, strips[j].outer, depth, depth, depth});
            step.cuts.push_back({length - strips[j].outer, length - strips[j].inner, depth, depth, depth});
        }
    }
    return step;
}

// A cut as a hand makes it: [a, b] in whole mm from the first end, depth da at a and db at
// b (in steps of kDepthStep), together with its mirror image about the centre; or, across
// the centre, one flat cut over [a, length - a] at da.
struct Piece
{
    int a, b;
    int da, db;
    bool centre;
};

struct Plan
{
    std::vector<Piece> pieces; // by a
    int trim = 0;              // in steps of kTrimStep
};

double Depth(int steps)
{
    return steps * cBarHint::kDepthStep;
}

cBarStep StepOf(const Plan& plan, double length)
{
    cBarStep step;
    step.trimEachEnd = plan.trim * cBarHint::kTrimStep;
    std::vector<cBarCut> mirrored;
    for (const Piece& p : plan.pieces) {
        const double from = Depth(p.da), to = Depth(p.db), depth = std::max(from, to);
        if (p.centre) {
            step.cuts.push_back({static_cast<double>(p.a), length - p.a, depth, from, from});
            continue;
        }
        step.cuts.push_back({static_cast<double>(p.a), static_cast<double>(p.b), depth, from, to});
        mirrored.push_back({length - p.b, length - p.a, depth, to, from});
    }
    step.cuts.insert(step.cuts.end(), mirrored.rbegin(), mirrored.rend());
    return step;
}

// The bar as the rounding sees it: every partial's change, to first order, per mm of depth
// in each whole mm of the first half together with its mirror image, and of a trim.
struct Linear
{
    double length;
    int half; // whole mm from the first end up to the centre
    std::vector<std::vector<double>> pairs;
    std::vector<double> middle; // between the last whole mm from either end
    std::vector<double> trim;   // per mm trimmed from each end
};

Linear LinearOf(const cBarModel& model, const cBarModes& base, const std::vector<double>& trimColumn)
{
    Linear lin;
    lin.length = model.m_length;
    lin.half = static_cast<int>(std::floor(0.5 * lin.length + 1e-9));
    std::vector<double> first, second;
    for (int k = 0; k <= lin.half; ++k) {
        first.push_back(k);
        second.push_back(lin.length - (lin.half - k));
    }
    const bool middle = second.front() > first.back() + 1e-9;
    if (middle)
        first.push_back(second.front());
    const std::vector<std::vector<double>> a = model.CutSensitivities(base, first);
    const std::vector<std::vector<double>> b = model.CutSensitivities(base, second);
    for (int k = 0; k < lin.half; ++k) {
        std::vector<double> both = a[k];
        for (std::size_t i = 0; i < both.size(); ++i)
            both[i] += b[lin.half - 1 - k][i];
        lin.pairs.push_back(both);
    }
    lin.middle = middle ? a.back() : std::vector<double>(base.eigenvalues.size(), 0.0);
    for (double c : trimColumn)
        lin.trim.push_back(c / cBarHint::kMaxTrim);
    return lin;
}

std::vector<double> Contribution(const Linear& lin, const Piece& p)
{
    std::vector<double> cents(lin.middle.size(), 0.0);
    const int to = p.centre ? lin.half : p.b;
    for (int k = p.a; k < to; ++k) {
        const double depth = p.centre ? Depth(p.da) : Depth(p.da) + (Depth(p.db) - Depth(p.da)) * (k + 0.5 - p.a) / (p.b - p.a);
        for (std::size_t i = 0; i < cents.size(); ++i)
            cents[i] += depth * lin.pairs[k][i];
    }
    if (p.centre)
        for (std::size_t i = 0; i < cents.size(); ++i)
            cents[i] += Depth(p.da) * lin.middle[i];
    return cents;
}

// The deepest a piece may go in one step, in steps of kDepthStep.
int Limit(const cBarModel& model, const Piece& p)
{
    const double length = model.m_length;
    const double thinnest = p.centre ? model.MinThickness(p.a, length - p.a)
                                     : std::min(model.MinThickness(p.a, p.b), model.MinThickness(length - p.b, length - p.a));
    return static_cast<int>(std::floor(cBarHint::kMaxDepth * thinnest / cBarHint::kDepthStep + 1e-9));
}

bool Valid(const cBarModel& model, const Plan& plan)
{
    const int least = static_cast<int>(std::lround(cBarHint::kLeastDepth / cBarHint::kDepthStep));
    if (plan.trim < 0 || plan.trim * cBarHint::kTrimStep > cBarHint::kMaxTrim + 1e-9)
        return false;
    for (std::size_t n = 0; n < plan.pieces.size(); ++n) {
        const Piece& p = plan.pieces[n];
        const double width = p.centre ? model.m_length - 2.0 * p.a : p.b - p.a;
        if (p.a < 0 || width < cBarHint::kNarrowest || std::min(p.da, p.db) < least)
            return false;
        // A piece and its mirror image are two cuts: wood between them.
        if (!p.centre && 2.0 * p.b > model.m_length - cBarHint::kGap)
            return false;
        if (n + 1 < plan.pieces.size() && (p.centre || plan.pieces[n + 1].a - p.b < cBarHint::kGap))
            return false;
        if (std::max(p.da, p.db) > Limit(model, p))
            return false;
    }
    return true;
}

// How a plan meets the floors (the sum of what it falls short of them by, in cents) and,
// among plans that meet them alike, how near it comes to the aims.
struct Score
{
    double shortfall = 0.0;
    double miss = 0.0;
};

bool Better(const Score& x, const Score& y)
{
    if (std::abs(x.shortfall - y.shortfall) > 1e-9)
        return x.shortfall < y.shortfall;
    return x.miss < y.miss - 1e-9;
}

struct Aims
{
    std::vector<double> cents, aim, offset;
    double tolerance;
};

// A plan's change of every partial to first order, and the sum of what each of its cuts
// and its trim move a partial by.
std::vector<double> LinearChange(const Linear& lin, const Plan& plan, std::vector<double>* gross = nullptr)
{
    const std::size_t count = lin.trim.size();
    std::vector<double> change(count, 0.0), moved(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        change[i] = plan.trim * cBarHint::kTrimStep * lin.trim[i];
        moved[i] = std::abs(change[i]);
    }
    for (const Piece& p : plan.pieces) {
        const std::vector<double> c = Contribution(lin, p);
        for (std::size_t i = 0; i < count; ++i) {
            change[i] += c[i];
            moved[i] += std::abs(c[i]);
        }
    }
    if (gross)
        *gross = moved;
    return change;
}

// `predicted`, where given, replaces the first-order view of the partials after the plan;
// `below` receives what each partial falls short of its floor by.
Score ScoreOf(const Linear& lin, const Aims& aims, const Plan& plan, const std::vector<double>* predicted = nullptr,
              std::vector<double>* below = nullptr)
{
    const std::size_t count = aims.cents.size();
    std::vector<double> gross;
    const std::vector<double> change = LinearChange(lin, plan, &gross);
    Score score;
    score.miss = kCutWorth * kCutWorth * aims.tolerance * aims.tolerance * static_cast<double>(plan.pieces.size());
    if (below)
        below->assign(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double c = aims.cents[i], tol = aims.tolerance;
        const double after = predicted ? (*predicted)[i] : c + change[i] + aims.offset[i];
        const bool within = std::abs(c) <= tol;
        if (c >= -tol) {
            const double margin = kFloorError * gross[i];
            const double floor = std::max(margin - tol, std::min(c, margin - kFlatShare * tol));
            const double shortfall = std::max(0.0, floor - after);
            score.shortfall += shortfall;
            if (below)
                (*below)[i] = shortfall;
        }
        const double off = after - aims.aim[i];
        score.miss += (within ? kDoneWeight : 1.0) * off * off;
        if (within) {
            const double out = std::max(0.0, std::abs(after) - tol);
            score.miss += out * out;
        }
    }
    return score;
}

// Every plan one move of a hand away: a piece a step deeper or shallower at either end or
// both, a mm wider or narrower at either end, gone; a trim a step longer or shorter; a
// least-deep new cut where the bar's strips lie.
std::vector<Plan> Neighbours(const cBarModel& model, const Plan& plan)
{
    const double length = model.m_length;
    const int least = static_cast<int>(std::lround(cBarHint::kLeastDepth / cBarHint::kDepthStep));
    std::vector<Plan> out;
    auto add = [&](Plan next) {
        std::sort(next.pieces.begin(), next.pieces.end(), [](const Piece& p, const Piece& q) { return p.a < q.a; });
        if (Valid(model, next))
            out.push_back(next);
    };
    for (int d : {-1, 1}) {
        Plan next = plan;
        next.trim += d;
        add(next);
    }
    for (std::size_t n = 0; n < plan.pieces.size(); ++n) {
        Plan next = plan;
        next.pieces.erase(next.pieces.begin() + static_cast<std::ptrdiff_t>(n));
        add(next);
        const Piece& p = plan.pieces[n];
        const std::vector<Piece> moved =
            p.centre ? std::vector<Piece>{{p.a, p.b, p.da + 1, p.db + 1, true}, {p.a, p.b, p.da - 1, p.db - 1, true},
                                          {p.a - 1, p.b, p.da, p.db, true}, {p.a + 1, p.b, p.da, p.db, true}}
                     : std::vector<Piece>{{p.a, p.b, p.da + 1, p.db + 1, false}, {p.a, p.b, p.da - 1, p.db - 1, false},
                                          {p.a, p.b, p.da + 1, p.db, false},     {p.a, p.b, p.da - 1, p.db, false},
                                          {p.a, p.b, p.da, p.db + 1, false},     {p.a, p.b, p.da, p.db - 1, false},
                                          {p.a - 1, p.b, p.da, p.db, false},     {p.a + 1, p.b, p.da, p.db, false},
                                          {p.a, p.b - 1, p.da, p.db, false},     {p.a, p.b + 1, p.da, p.db, false}};
        for (const Piece& m : moved) {
            next = plan;
            next.pieces[n] = m;
            add(next);
        }
    }
    for (int width : {cBarHint::kNarrowest, static_cast<int>(cBarHint::kStripWidth)}) {
        Plan next = plan;
        next.pieces.push_back({static_cast<int>(std::floor(0.5 * (length - width) + 1e-9)), 0, least, least, true});
        add(next);
        for (int b = cBarHint::kNarrowest; 2 * b <= length - cBarHint::kGap; b += cBarHint::kNarrowest) {
            next = plan;
            next.pieces.push_back({std::max(0, b - width), b, least, least, false});
            add(next);
        }
    }
    return out;
}

// From where the plan is, the best neighbour as long as one is better. Where none is and
// the plan is still nothing, the best of two moves: a partial that one least cut would
// carry too far may take two that part cancel.
Plan Search(const cBarModel& model, const Linear& lin, const Aims& aims, Plan plan)
{
    Score score = ScoreOf(lin, aims, plan);
    for (int move = 0; move < 1000; ++move) {
        Plan best;
        bool found = false;
        const std::vector<Plan> next = Neighbours(model, plan);
        for (const Plan& candidate : next) {
            const Score s = ScoreOf(lin, aims, candidate);
            if (Better(s, score)) {
                best = candidate;
                score = s;
                found = true;
            }
        }
        if (!found && plan.pieces.empty() && plan.trim == 0)
            for (const Plan& one : next)
                for (const Plan& candidate : Neighbours(model, one)) {
                    const Score s = ScoreOf(lin, aims, candidate);
                    if (Better(s, score)) {
                        best = candidate;
                        score = s;
                        found = true;
                    }
                }
        if (!found)
            break;
        plan = best;
    }
    return plan;
}

// The least-squares solution as cuts a hand can make: each run of neighbouring strips one
// taper fitted to their depths (across the centre one flat cut), the depths and the trim
// on their grids. Pieces that do not fit are left out; the search puts things right.
Plan Start(const cBarModel& model, const std::vector<Strip>& strips, const std::vector<double>& limits,
           const std::vector<double>& x, int trim)
{
    const double length = model.m_length;
    const int least = static_cast<int>(std::lround(cBarHint::kLeastDepth / cBarHint::kDepthStep));
    Plan plan;
    plan.trim = trim;
    auto depth = [&](std::size_t j) { return x[j + 1] * limits[j + 1]; };
    std::vector<Piece> pieces;
    for (std::size_t j = 0; j < strips.size();) {
        if (depth(j) < 0.5 * cBarHint::kLeastDepth) {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end + 1 < strips.size() && depth(end + 1) >= 0.5 * cBarHint::kLeastDepth)
            ++end;
        Piece p{static_cast<int>(std::lround(length - strips[end].outer)),
                static_cast<int>(std::lround(length - strips[j].inner)), 0, 0, j == 0};
        // Depth against position from the first end, weighted by each strip's width.
        double sw = 0.0, sx = 0.0, sd = 0.0, sxx = 0.0, sxd = 0.0;
        for (std::size_t k = j; k <= end; ++k) {
            const double w = strips[k].outer - strips[k].inner, at = length - 0.5 * (strips[k].inner + strips[k].outer);
            sw += w;
            sx += w * at;
            sd += w * depth(k);
            sxx += w * at * at;
            sxd += w * at * depth(k);
        }
        const double mean = sd / sw, spread = sxx / sw - (sx / sw) * (sx / sw);
        const double slope = p.centre || spread <= 1e-9 ? 0.0 : (sxd / sw - (sx / sw) * mean) / spread;
        auto at = [&](double pos) {
            return std::max(least, static_cast<int>(std::lround((mean + slope * (pos - sx / sw)) / cBarHint::kDepthStep)));
        };
        p.da = at(p.a);
        p.db = p.centre ? p.da : at(p.b);
        const int limit = Limit(model, p);
        p.da = std::min(p.da, limit);
        p.db = std::min(p.db, limit);
        pieces.push_back(p);
        j = end + 1;
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.a < q.a; });
    if (!Valid(model, plan))
        plan.trim = std::min(plan.trim, static_cast<int>(std::lround(cBarHint::kMaxTrim / cBarHint::kTrimStep)));
    for (const Piece& p : pieces) {
        Plan next = plan;
        next.pieces.push_back(p);
        std::sort(next.pieces.begin(), next.pieces.end(), [](const Piece& u, const Piece& v) { return u.a < v.a; });
        if (Valid(model, next))
            plan = next;
    }
    return plan;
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

    // A partial within the tolerance is left where it is; one outside it is aimed at the
    // sharp side of the band, or further short of its target when far from it.
    std::vector<double> aim(count), wanted(count), weights(count, 1.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double c = step.cents[i];
        aim[i] = std::abs(c) <= tolerance ? c : std::max(kAimFraction * std::abs(c), 0.5 * tolerance);
        wanted[i] = aim[i] - c;
    }

    std::vector<double> x, change, target;
    for (int guard = 0; guard < kGuardTries; ++guard) {
        // The least squares know the model only to first order: each round asks them for
        // what the full model fell short by.
        target = wanted;
        for (int correction = 0; correction < kCorrections; ++correction) {
            x = BoundedLeastSquares(columns, target, weights);
            change = predict(StairsOf(strips, limits, x, length));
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

    // The solution as a hand can cut it. The search sees the bar to first order, corrected
    // by what the model itself found that view off by for the plan before, and held back
    // where the model still found the plan short of a floor.
    const Linear lin = LinearOf(model, base, columns[0]);
    Aims aims{step.cents, aim, std::vector<double>(count, 0.0), tolerance};
    std::vector<double> held(count, 0.0), predicted = step.cents;
    // A trim comes in whole steps, which small steps of tuning feel most: the cuts are
    // solved again for the trim on either side of the solution's (one step more when it
    // wants none: a partial too sharp to reach with the least cut may be reached after a
    // trim), and the search starts from each and from nothing.
    Plan plan;
    Score score = ScoreOf(lin, aims, plan = Search(model, lin, aims, plan));
    const double trim = x[0] * limits[0] / kTrimStep;
    for (int t : {static_cast<int>(std::floor(trim)), static_cast<int>(std::floor(trim)) + 1}) {
        std::vector<double> rest(count);
        for (std::size_t i = 0; i < count; ++i)
            rest[i] = target[i] - t * kTrimStep / kMaxTrim * columns[0][i];
        std::vector<double> cuts = BoundedLeastSquares({columns.begin() + 1, columns.end()}, rest, weights);
        cuts.insert(cuts.begin(), 0.0);
        const Plan candidate = Search(model, lin, aims, Start(model, strips, limits, cuts, t));
        const Score s = ScoreOf(lin, aims, candidate);
        if (Better(s, score)) {
            plan = candidate;
            score = s;
        }
    }
    bool sound = false;
    for (int round = 0; round < kRounds && !sound; ++round) {
        plan = Search(model, lin, aims, plan);
        change = predict(StepOf(plan, length));
        const std::vector<double> first = LinearChange(lin, plan);
        for (std::size_t i = 0; i < count; ++i)
            predicted[i] = step.cents[i] + change[i];
        std::vector<double> below;
        const Score now = ScoreOf(lin, aims, plan, &predicted, &below);
        double moved = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            held[i] -= below[i];
            const double offset = change[i] - first[i] + held[i];
            moved = std::max(moved, std::abs(offset - aims.offset[i]));
            aims.offset[i] = offset;
        }
        sound = now.shortfall == 0.0 && moved < kCorrected;
    }
    if (ScoreOf(lin, aims, plan, &predicted).shortfall > 0.0) {
        plan = Plan();
        predicted = step.cents;
    }

    cBarStep best = StepOf(plan, length);
    best.cents = step.cents;
    best.youngsModulus = step.youngsModulus;
    best.predicted = predicted;
    return best;
}

bool cBarHint::IsTolerance(double cents)
{
    return std::find(kTolerances.begin(), kTolerances.end(), cents) != kTolerances.end();
}

void cBarHint::Apply(const cBarStep& step, cBarModel& bar)
{
    for (const cBarCut& cut : step.cuts) {
        if (cut.depthFrom == 0.0 && cut.depthTo == 0.0)
            bar.Cut(cut.from, cut.to, cut.depth);
        else
            bar.Cut(cut.from, cut.to, cut.depthFrom, cut.depthTo);
    }
    if (step.trimEachEnd > 0.0)
        bar.TrimEnds(step.trimEachEnd);
}

namespace {

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A cut's depth: one figure where flat, from its first end to its second where tapered.
std::string DepthWords(double from, double to)
{
    if (std::abs(from - to) < 1e-9)
        return Format("%.2f mm tief", from);
    return Format("%.2f \u2192 %.2f mm tief", from, to);
}

} // namespace

std::string cBarHint::Words(const cBarStep& step, double length)
{
    if (step.done)
        return "Stimmung erreicht";
    if (step.far)
        return "Ein Teilton liegt mehr als " + Format("%.0f", kFar) +
               " Cent von seinem Ziel: ein anderer Ton oder ein anderer Stab angeschlagen? Kein Schritt.";
    std::string text;
    std::vector<bool> said(step.cuts.size(), false);
    std::vector<std::pair<double, std::string>> lines;
    const double same = 1e-6;
    for (std::size_t n = 0; n < step.cuts.size(); ++n) {
        if (said[n])
            continue;
        const cBarCut& cut = step.cuts[n];
        // As recorded before tapers, a cut has its depth alone.
        const bool flat = cut.depthFrom == 0.0 && cut.depthTo == 0.0;
        const double from = flat ? cut.depth : cut.depthFrom, to = flat ? cut.depth : cut.depthTo;
        said[n] = true;
        if (std::abs(cut.from + cut.to - length) < same) {
            lines.emplace_back(cut.from, Format("  %.0f mm bis \u00fcber die Mitte (%.0f mm breit): ", cut.from,
                                                cut.to - cut.from) + DepthWords(from, from));
            continue;
        }
        // The mirror image, measured from the other end, is the same cut.
        std::size_t mirror = n;
        for (std::size_t m = 0; m < step.cuts.size(); ++m) {
            const cBarCut& other = step.cuts[m];
            const bool otherFlat = other.depthFrom == 0.0 && other.depthTo == 0.0;
            if (!said[m] && std::abs(other.from - (length - cut.to)) < same && std::abs(other.to - (length - cut.from)) < same &&
                std::abs((otherFlat ? other.depth : other.depthTo) - from) < same &&
                std::abs((otherFlat ? other.depth : other.depthFrom) - to) < same)
                mirror = m;
        }
        // Named from the end it lies nearer to.
        const bool second = cut.from + cut.to > length;
        const double near = second ? length - cut.to : cut.from, far = second ? length - cut.from : cut.to;
        const double nearDepth = second ? to : from, farDepth = second ? from : to;
        if (mirror != n) {
            said[mirror] = true;
            lines.emplace_back(near, Format("  %.0f \u2013 %.0f mm: ", near, far) + DepthWords(nearDepth, farDepth));
        } else {
            lines.emplace_back(near, std::string(second ? "  nur am zweiten Ende, " : "  nur am ersten Ende, ") +
                                         Format("%.0f \u2013 %.0f mm: ", near, far) + DepthWords(nearDepth, farDepth));
        }
    }
    std::sort(lines.begin(), lines.end());
    // Cuts come in mirrored pairs: the lines name the pair once, measured from either end.
    const bool oneEnded = std::any_of(lines.begin(), lines.end(),
                                      [](const auto& line) { return line.second.find("nur am") != std::string::npos; });
    if (!lines.empty())
        text += oneEnded ? "Unterseite abtragen (mm vom Ende; wo nicht anders gesagt, an beiden Enden gleich):\n"
                         : "Unterseite abtragen, an beiden Enden gleich (mm vom Ende):\n";
    for (const auto& line : lines)
        text += line.second + "\n";
    if (step.trimEachEnd > 0.0)
        text += Format("Beide Enden um %.1f mm k\u00fcrzen.\n", step.trimEachEnd);
    if (text.empty())
        text = "Kein Schritt, den eine Hand machen kann, ohne einen Teilton unter sein Ziel zu bringen: "
               "der kleinste Schnitt ginge zu weit. Stab erneut anschlagen oder eine gr\u00f6\u00dfere Toleranz w\u00e4hlen.\n";
    text.pop_back();
    return text;
}
