#include "dsp/BarModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kCentsPerLn = 1731.2340490667560; // 1200 / ln 2
// Positions closer than this (mm) are one: trims and cuts computed in different orders must
// not leave elements of a rounding error's length.
constexpr double kSamePosition = 1e-6;
constexpr double kShearCoefficient = 5.0 / 6.0;
// Half the band of the stiffness and mass matrices: deflection and rotation of a node
// couple to those of the next node only.
constexpr std::size_t kBand = 3;
constexpr double kBracket = 1.02;

enum class Motion { Bending, Lateral, Torsion };

struct Element
{
    double x0, x1; // mm
    double h0, h1; // mm, linear in between
    double b;      // mm, the width throughout
};

using Matrix4 = double[4][4];

const double kGaussPoints[4] = {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263};
const double kGaussWeights[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};

// The thickness just left and just right of a position; the same but at a step.
void Limits(const std::vector<cProfilePoint>& profile, double x, double& left, double& right)
{
    std::size_t first = 0;
    while (first < profile.size() && profile[first].position < x - kSamePosition)
        ++first;
    std::size_t last = first;
    while (last < profile.size() && profile[last].position <= x + kSamePosition)
        ++last;
    if (last > first) {
        left = profile[first].thickness;
        right = profile[last - 1].thickness;
        return;
    }
    if (first == 0 || first == profile.size()) {
        left = right = profile[first == 0 ? 0 : profile.size() - 1].thickness;
        return;
    }
    const cProfilePoint& a = profile[first - 1];
    const cProfilePoint& b = profile[first];
    left = right = a.thickness + (b.thickness - a.thickness) * (x - a.position) / (b.position - a.position);
}

std::vector<double> Breakpoints(const cBarModel& bar)
{
    std::vector<double> at = {0.0, bar.m_length};
    for (const cProfilePoint& p : bar.m_profile)
        at.push_back(p.position);
    at.insert(at.end(), bar.m_nodesAt.begin(), bar.m_nodesAt.end());
    for (const cNarrowing& n : bar.m_narrowings) {
        at.push_back(n.from);
        at.push_back(n.to);
    }
    std::sort(at.begin(), at.end());
    std::vector<double> merged;
    for (double x : at) {
        if (x < -kSamePosition || x > bar.m_length + kSamePosition)
            continue;
        if (merged.empty() || x > merged.back() + kSamePosition)
            merged.push_back(std::clamp(x, 0.0, bar.m_length));
    }
    merged.back() = bar.m_length;
    return merged;
}

// The width over a stretch between two of the mesh's breakpoints, from its middle.
double WidthAt(const cBarModel& bar, double x)
{
    double width = bar.m_width;
    for (const cNarrowing& n : bar.m_narrowings)
        if (x > n.from && x < n.to)
            width -= n.by;
    return width;
}

std::vector<Element> Mesh(const cBarModel& bar)
{
    const std::vector<double> at = Breakpoints(bar);
    const double longest = bar.m_length / bar.m_elements;
    std::vector<Element> elements;
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        double left, ha, hb;
        Limits(bar.m_profile, at[i], left, ha);
        Limits(bar.m_profile, at[i + 1], hb, left);
        const double span = at[i + 1] - at[i];
        const double b = WidthAt(bar, 0.5 * (at[i] + at[i + 1]));
        const int n = std::max(1, static_cast<int>(std::ceil(span / longest - 1e-9)));
        for (int k = 0; k < n; ++k) {
            const double s0 = static_cast<double>(k) / n, s1 = static_cast<double>(k + 1) / n;
            elements.push_back({at[i] + s0 * span, k + 1 == n ? at[i + 1] : at[i] + s1 * span,
                                ha + (hb - ha) * s0, ha + (hb - ha) * s1, b});
        }
    }
    return elements;
}

// The same mesh with every element halved: the shear strain is constant in an element, so
// the eigenvalues converge with the square of the element's length, and the two meshes
// extrapolate (Richardson) to the limit of no length.
std::vector<Element> Halved(const std::vector<Element>& coarse)
{
    std::vector<Element> fine;
    for (const Element& e : coarse) {
        const double x = 0.5 * (e.x0 + e.x1), h = 0.5 * (e.h0 + e.h1);
        fine.push_back({e.x0, x, e.h0, h, e.b});
        fine.push_back({x, e.x1, h, e.h1, e.b});
    }
    return fine;
}

// Stiffness and consistent mass of one element whose thickness runs linearly from h0 to h1
// (mm), in SI units. The section's area and second moment are the element's means; sideways
// the width is the section's depth.
void ElementMatrices(const cBarModel& bar, double length, double h0, double h1, double width, Matrix4& k, Matrix4& m,
                     bool lateral = false)
{
    const double l = length * 1e-3, b = width * 1e-3;
    const double a0 = h0 * 1e-3, a1 = h1 * 1e-3;
    const double area = b * 0.5 * (a0 + a1);
    const double inertia = lateral ? b * b * b * (a0 + a1) / 24.0 : b * (a0 + a1) * (a0 * a0 + a1 * a1) / 48.0;
    const double ei = bar.m_youngsModulus * inertia;
    const double shear = bar.m_youngsModulus / bar.m_eOverG;
    const double phi = bar.m_eulerBernoulli ? 0.0 : 12.0 * ei / (kShearCoefficient * shear * area * l * l);

    const double c = ei / ((1.0 + phi) * l * l * l);
    const double stiffness[4][4] = {
        {12.0, 6.0 * l, -12.0, 6.0 * l},
        {6.0 * l, (4.0 + phi) * l * l, -6.0 * l, (2.0 - phi) * l * l},
        {-12.0, -6.0 * l, 12.0, -6.0 * l},
        {6.0 * l, (2.0 - phi) * l * l, -6.0 * l, (4.0 + phi) * l * l},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            k[i][j] = c * stiffness[i][j];
            m[i][j] = 0.0;
        }

    const double rhoA = bar.m_density * area;
    const double rhoI = bar.m_eulerBernoulli ? 0.0 : bar.m_density * inertia;
    const double d = 1.0 / (1.0 + phi);
    // Four Gauss points integrate the products of the cubic shape functions exactly.
    for (int g = 0; g < 4; ++g) {
        const double x = kGaussPoints[g], x2 = x * x, x3 = x2 * x;
        const double nw[4] = {
            d * (1.0 + phi - phi * x - 3.0 * x2 + 2.0 * x3),
            d * l * ((1.0 + 0.5 * phi) * x - (2.0 + 0.5 * phi) * x2 + x3),
            d * (phi * x + 3.0 * x2 - 2.0 * x3),
            d * l * (-0.5 * phi * x - (1.0 - 0.5 * phi) * x2 + x3),
        };
        const double nt[4] = {
            d * 6.0 * (x2 - x) / l,
            d * (1.0 + phi - (4.0 + phi) * x + 3.0 * x2),
            -d * 6.0 * (x2 - x) / l,
            d * (-(2.0 - phi) * x + 3.0 * x2),
        };
        const double w = kGaussWeights[g] * l;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] += w * (rhoA * nw[i] * nw[j] + rhoI * nt[i] * nt[j]);
    }
}

// Stiffness and consistent mass of one element in twist, the angle linear along it. The
// torsion constant and the polar moment follow the thickness through the element.
void TwistMatrices(const cBarModel& bar, double length, double h0, double h1, double width, Matrix4& k, Matrix4& m)
{
    const double l = length * 1e-3, b = width * 1e-3;
    const double shear = bar.m_youngsModulus / bar.m_eOverG;
    double stiffness = 0.0, mass[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    for (int g = 0; g < 4; ++g) {
        const double x = kGaussPoints[g];
        const double t = (h0 + (h1 - h0) * x) * 1e-3;
        const double polar = b * t * (b * b + t * t) / 12.0;
        const double n[2] = {1.0 - x, x};
        stiffness += kGaussWeights[g] * shear * cBarModel::TorsionConstant(b, t);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                mass[i][j] += kGaussWeights[g] * l * bar.m_density * polar * n[i] * n[j];
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            k[i][j] = (i == j ? 1.0 : -1.0) * stiffness / l;
            m[i][j] = mass[i][j];
        }
}

// A symmetric band matrix, lower half: at(i, i - k) for k = 0 .. kBand.
struct BandMatrix
{
    explicit BandMatrix(std::size_t n) : size(n), values(n * (kBand + 1), 0.0) {}
    double& at(std::size_t i, std::size_t k) { return values[i * (kBand + 1) + k]; }
    double at(std::size_t i, std::size_t k) const { return values[i * (kBand + 1) + k]; }

    std::size_t size;
    std::vector<double> values;
};

void Multiply(const BandMatrix& a, const std::vector<double>& x, std::vector<double>& y)
{
    y.assign(a.size, 0.0);
    for (std::size_t i = 0; i < a.size; ++i) {
        y[i] += a.at(i, 0) * x[i];
        for (std::size_t k = 1; k <= kBand && k <= i; ++k) {
            y[i] += a.at(i, k) * x[i - k];
            y[i - k] += a.at(i, k) * x[i];
        }
    }
}

double Dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

// L D L^T of K - sigma M without pivoting. The number of negative pivots is the number of
// eigenvalues below sigma (Sylvester's law of inertia), which is what brackets each mode.
struct Factor
{
    Factor(const BandMatrix& k, const BandMatrix& m, double sigma) : lower(k.size)
    {
        const std::size_t n = k.size;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c <= kBand && c <= i; ++c)
                lower.at(i, c) = k.at(i, c) - sigma * m.at(i, c);
        for (std::size_t j = 0; j < n; ++j) {
            double d = lower.at(j, 0);
            for (std::size_t c = 1; c <= kBand && c <= j; ++c)
                d -= lower.at(j, c) * lower.at(j, c) * lower.at(j - c, 0);
            // An exact zero only where sigma is an eigenvalue to the last bit.
            if (d == 0.0)
                d = 1e-300;
            lower.at(j, 0) = d;
            negatives += d < 0.0 ? 1 : 0;
            for (std::size_t r = 1; r <= kBand && j + r < n; ++r) {
                const std::size_t i = j + r;
                double s = lower.at(i, r);
                for (std::size_t c = r + 1; c <= kBand && c <= i; ++c)
                    s -= lower.at(i, c) * lower.at(j, c - r) * lower.at(i - c, 0);
                lower.at(i, r) = s / d;
            }
        }
    }

    void Solve(std::vector<double>& x) const
    {
        const std::size_t n = lower.size;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 1; c <= kBand && c <= i; ++c)
                x[i] -= lower.at(i, c) * x[i - c];
        for (std::size_t i = 0; i < n; ++i)
            x[i] /= lower.at(i, 0);
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t c = 1; c <= kBand && c <= i; ++c)
                x[i - c] -= lower.at(i, c) * x[i];
    }

    BandMatrix lower; // unit lower factor below the diagonal, D on it
    std::size_t negatives = 0;
};

// Degrees of freedom per node.
std::size_t Freedoms(Motion motion)
{
    return motion == Motion::Torsion ? 1 : 2;
}

void Assemble(const cBarModel& bar, const std::vector<Element>& elements, Motion motion, BandMatrix& k, BandMatrix& m)
{
    const std::size_t freedoms = Freedoms(motion);
    for (std::size_t e = 0; e < elements.size(); ++e) {
        Matrix4 ke, me;
        const double length = elements[e].x1 - elements[e].x0;
        if (motion == Motion::Torsion)
            TwistMatrices(bar, length, elements[e].h0, elements[e].h1, elements[e].b, ke, me);
        else
            ElementMatrices(bar, length, elements[e].h0, elements[e].h1, elements[e].b, ke, me,
                            motion == Motion::Lateral);
        const std::size_t base = freedoms * e;
        for (std::size_t i = 0; i < 2 * freedoms; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                k.at(base + i, i - j) += ke[i][j];
                m.at(base + i, i - j) += me[i][j];
            }
    }
}

// The lowest eigenvalues above the rigid-body modes and their mass-normalised vectors.
void Eigen(const cBarModel& bar, const std::vector<Element>& elements, Motion motion, int count,
           std::vector<double>& eigenvalues, std::vector<std::vector<double>>& shapes)
{
    const std::size_t n = Freedoms(motion) * (elements.size() + 1);
    BandMatrix k(n), m(n);
    Assemble(bar, elements, motion, k, m);

    // Every Sturm count taken, to bracket each eigenvalue from the counts already known.
    // The rigid-body modes (a bending bar's two, a twisting bar's one) come first; below
    // 1 Hz there is no mode of a bar, and their rounding stays far below it.
    const std::size_t rigid = motion == Motion::Torsion ? 1 : 2;
    std::vector<std::pair<double, std::size_t>> counts = {{kTwoPi * kTwoPi, rigid}};
    auto countBelow = [&](double sigma) {
        const std::size_t c = Factor(k, m, sigma).negatives;
        counts.emplace_back(sigma, c);
        return c;
    };
    std::vector<double> x(n), y, kx;
    for (int mode = 0; mode < count; ++mode) {
        const std::size_t index = rigid + static_cast<std::size_t>(mode);
        double lo = 0.0, hi = 0.0;
        for (const auto& [sigma, c] : counts) {
            if (c <= index)
                lo = std::max(lo, sigma);
            else if (hi == 0.0 || sigma < hi)
                hi = sigma;
        }
        if (hi == 0.0) {
            hi = 4.0 * lo;
            while (countBelow(hi) <= index)
                hi *= 4.0;
        }
        // Bisect (in the logarithm) until the bracket holds this eigenvalue alone and is
        // narrow beside the distance to its neighbours, bending modes lying at least 40 %
        // apart and twisting ones at least 10 % up to the twentieth: inverse iteration from
        // its middle then gains a digit a step or more.
        while (hi > lo * kBracket) {
            const double mid = std::sqrt(lo * hi);
            (countBelow(mid) <= index ? lo : hi) = mid;
        }
        const Factor factor(k, m, std::sqrt(lo * hi));
        for (std::size_t i = 0; i < n; ++i)
            x[i] = 1.0 + 0.37 * static_cast<double>(i % 7);
        double lambda = 0.0;
        for (int step = 0; step < 40; ++step) {
            Multiply(m, x, y);
            factor.Solve(y);
            Multiply(m, y, x);
            const double norm = std::sqrt(Dot(y, x));
            for (std::size_t i = 0; i < n; ++i)
                x[i] = y[i] / norm;
            Multiply(k, x, kx);
            const double next = Dot(x, kx);
            // The eigenvalue's error is the square of the vector's, so a change this small
            // leaves it at the rounding of the matrices.
            const bool settled = std::abs(next - lambda) < 1e-10 * next;
            lambda = next;
            if (settled)
                break;
        }
        eigenvalues.push_back(lambda);
        shapes.push_back(x);
    }
}

// An element's stiffness and mass, thinner by kThinning less those thicker by it: twice
// their derivative by the thickness, to the second order.
constexpr double kThinning = 1e-4; // mm

void Thinned(const cBarModel& bar, const Element& el, Matrix4& dk, Matrix4& dm)
{
    Matrix4 k0, m0, k1, m1;
    ElementMatrices(bar, el.x1 - el.x0, el.h0 + kThinning, el.h1 + kThinning, el.b, k0, m0);
    ElementMatrices(bar, el.x1 - el.x0, el.h0 - kThinning, el.h1 - kThinning, el.b, k1, m1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            dk[i][j] = k1[i][j] - k0[i][j];
            dm[i][j] = m1[i][j] - m0[i][j];
        }
}

// phi^T (dK - lambda dM) phi over one element's degrees of freedom.
double Change(const double* phi, const Matrix4& dk, const Matrix4& dm, double lambda)
{
    double change = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            change += phi[i] * (dk[i][j] - lambda * dm[i][j]) * phi[j];
    return change;
}

// The modes of one motion on the mesh and on the mesh halved, extrapolated.
cBarModes Modes(const cBarModel& bar, Motion motion, int count)
{
    const bool thick = !bar.m_profile.empty() && std::all_of(bar.m_profile.begin(), bar.m_profile.end(), [](const cProfilePoint& p) {
        return p.thickness > 0.0 && std::isfinite(p.thickness) && std::isfinite(p.position);
    });
    if (!thick || !(bar.m_length > 0.0) || !(bar.m_width > 0.0) || !(bar.m_density > 0.0) ||
        !(bar.m_youngsModulus > 0.0) || !(bar.m_eOverG > 0.0) || bar.m_elements < 1 || count < 1)
        return {};
    for (const cNarrowing& n : bar.m_narrowings)
        if (!std::isfinite(n.from) || !std::isfinite(n.to) || !std::isfinite(n.by))
            return {};
    const std::vector<Element> coarse = Mesh(bar);
    if (std::any_of(coarse.begin(), coarse.end(), [](const Element& e) { return !(e.b > 0.0) || !std::isfinite(e.b); }))
        return {};
    const std::vector<Element> fine = Halved(coarse);
    cBarModes modes;
    std::vector<double> coarseEigenvalues;
    std::vector<std::vector<double>> coarseShapes;
    Eigen(bar, coarse, motion, count, coarseEigenvalues, coarseShapes);
    Eigen(bar, fine, motion, count, modes.eigenvalues, modes.shapes);
    for (int i = 0; i < count; ++i) {
        const double f = std::sqrt(modes.eigenvalues[i]) / kTwoPi;
        const double g = std::sqrt(coarseEigenvalues[i]) / kTwoPi;
        // Without shear the bending elements are exact in statics and converge with the fourth
        // power; linear twisting elements converge with the square, as do those with shear.
        const double order = bar.m_eulerBernoulli && motion != Motion::Torsion ? 16.0 : 4.0;
        modes.frequencies.push_back((order * f - g) / (order - 1.0));
    }
    modes.nodes.push_back(fine.front().x0);
    for (const Element& e : fine)
        modes.nodes.push_back(e.x1);
    return modes;
}

} // namespace

double cBarModel::MinThickness(double from, double to) const
{
    double left, right, thinnest;
    Limits(m_profile, from, left, thinnest);
    Limits(m_profile, to, left, right);
    thinnest = std::min(thinnest, left);
    for (const cProfilePoint& p : m_profile)
        if (p.position > from && p.position < to)
            thinnest = std::min(thinnest, p.thickness);
    return thinnest;
}

cBarModes cBarModel::Solve(int count) const
{
    return Modes(*this, Motion::Bending, count);
}

cBarModes cBarModel::SolveLateral(int count) const
{
    return Modes(*this, Motion::Lateral, count);
}

cBarModes cBarModel::SolveTorsion(int count) const
{
    return Modes(*this, Motion::Torsion, count);
}

double cBarModel::TorsionConstant(double width, double thickness)
{
    const double a = std::max(width, thickness), b = std::min(width, thickness);
    // The sum of tanh(n pi a / 2b) / n^5 over odd n, as the sum of 1 / n^5 (31/32 zeta(5))
    // less terms that fall by e^-pi at least from one to the next.
    double sum = 1.0045237627951398;
    for (int n = 1; n < 100; n += 2) {
        const double term = 2.0 / (std::pow(n, 5) * (std::exp(n * kPi * a / b) + 1.0));
        sum -= term;
        if (term < 1e-18)
            break;
    }
    return a * b * b * b / 3.0 * (1.0 - 192.0 / std::pow(kPi, 5) * b / a * sum);
}

std::vector<double> cBarModel::CutSensitivity(const cBarModes& modes, double from, double to) const
{
    const std::vector<Element> elements = Halved(Mesh(*this));
    std::vector<double> cents(modes.eigenvalues.size(), 0.0);
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const Element& el = elements[e];
        const double overlap = std::min(el.x1, to) - std::max(el.x0, from);
        if (overlap <= 0.0)
            continue;
        const double fraction = overlap / (el.x1 - el.x0);
        Matrix4 dk, dm;
        Thinned(*this, el, dk, dm);
        for (std::size_t mode = 0; mode < cents.size(); ++mode) {
            const double lambda = modes.eigenvalues[mode];
            const double change = Change(modes.shapes[mode].data() + 2 * e, dk, dm, lambda);
            cents[mode] += fraction * change / (2.0 * kThinning) / lambda * 0.5 * kCentsPerLn;
        }
    }
    return cents;
}

std::vector<std::vector<double>> cBarModel::CutSensitivities(const cBarModes& modes,
                                                             const std::vector<double>& edges) const
{
    const std::vector<Element> elements = Halved(Mesh(*this));
    const std::size_t intervals = edges.size() > 1 ? edges.size() - 1 : 0;
    std::vector<std::vector<double>> cents(intervals, std::vector<double>(modes.eigenvalues.size(), 0.0));
    std::size_t first = 0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const Element& el = elements[e];
        while (first < intervals && edges[first + 1] <= el.x0)
            ++first;
        if (first == intervals)
            break;
        if (edges[first] >= el.x1)
            continue;
        Matrix4 dk, dm;
        Thinned(*this, el, dk, dm);
        for (std::size_t mode = 0; mode < modes.eigenvalues.size(); ++mode) {
            const double lambda = modes.eigenvalues[mode];
            const double whole = Change(modes.shapes[mode].data() + 2 * e, dk, dm, lambda) / (2.0 * kThinning) /
                                 lambda * 0.5 * kCentsPerLn;
            for (std::size_t k = first; k < intervals && edges[k] < el.x1; ++k) {
                const double overlap = std::min(el.x1, edges[k + 1]) - std::max(el.x0, edges[k]);
                if (overlap > 0.0)
                    cents[k][mode] += overlap / (el.x1 - el.x0) * whole;
            }
        }
    }
    return cents;
}

void cBarModel::Cut(double from, double to, double depth)
{
    Cut(from, to, depth, depth);
}

void cBarModel::Cut(double from, double to, double depthFrom, double depthTo)
{
    // Straight between the ends, as the profile is between its points: lowering the points
    // lowers every position by the taper's depth there.
    const double slope = to > from ? (depthTo - depthFrom) / (to - from) : 0.0;
    std::vector<double> at = {from, to};
    for (const cProfilePoint& p : m_profile)
        at.push_back(p.position);
    std::sort(at.begin(), at.end());
    std::vector<cProfilePoint> cut;
    double previous = -1.0;
    for (double x : at) {
        if (!cut.empty() && x <= previous + kSamePosition)
            continue;
        previous = x;
        double left, right;
        Limits(m_profile, x, left, right);
        const double depth = depthFrom + slope * (x - from);
        if (x > from + kSamePosition && x <= to + kSamePosition)
            left -= depth;
        if (x >= from - kSamePosition && x < to - kSamePosition)
            right -= depth;
        if (x <= kSamePosition)
            left = right;
        if (x >= m_length - kSamePosition)
            right = left;
        cut.push_back({x, left});
        if (right != left)
            cut.push_back({x, right});
    }
    m_profile = cut;
}

void cBarModel::TrimEnds(double each)
{
    const double length = m_length - 2.0 * each;
    std::vector<cProfilePoint> trimmed;
    double left, right;
    Limits(m_profile, each, left, right);
    trimmed.push_back({0.0, right});
    for (const cProfilePoint& p : m_profile)
        if (p.position > each + kSamePosition && p.position < m_length - each - kSamePosition)
            trimmed.push_back({p.position - each, p.thickness});
    Limits(m_profile, m_length - each, left, right);
    trimmed.push_back({length, left});
    m_profile = trimmed;
    m_length = length;
    for (cNarrowing& n : m_narrowings) {
        n.from -= each;
        n.to -= each;
    }
}
