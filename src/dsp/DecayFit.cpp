#include "dsp/DecayFit.h"

#include "dsp/Vector4.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn1000 = 6.907755278982137;

// The envelope in blocks of about 5 ms at 48 kHz: short beside any decay worth a reading,
// long enough to average the noise.
constexpr std::size_t kEnvelopeBlock = 256;
constexpr double kOnsetShare = 0.25;
// The strike's end: 60 dB below its loudest block, or where a block holds no more than
// twice the noise (the quietest block's energy).
constexpr double kRingingRange = 1e-6;
constexpr double kAboveNoise = 2.0;

// A mallet's contact lasts a few milliseconds; what the partial does then is not yet its
// free ringing.
constexpr double kClickSeconds = 0.004;
// The low-pass: four boxcars of the decimation step in a row. Its response has fourfold
// zeros at every multiple of the decimated rate, and the rate is chosen to put the second
// zero or a later one on the nearest other component (a partial, the partial's own image at
// -f, a constant offset at 0 Hz): a decaying tone there is held down by the fourth power of
// its decay rate over its distance, more than 90 dB for the partials of a bar. Anything
// further off, also what the detector does not report (a strong partial below its lowest
// bin), lies two decimated rates away or more, where the response stays 64 dB down.
constexpr int kOrder = 4;
// More decimated samples than the fit needs cost time and give nothing.
constexpr double kHighestRate = 500.0;
constexpr std::size_t kFewestSamples = 6;

// Runs of a rotation, begun afresh with a cosine and sine after so many steps that its
// rounding cannot build up: over the kernel's taps and over the decimated samples.
constexpr std::size_t kFreshTaps = 1024;
constexpr std::size_t kFreshOutputs = 32;

constexpr int kMaxIterations = 60;
// A step in the decay rate and in the frequency (per decimated sample) below this ends it.
constexpr double kLastStep = 1e-12;
// Where the model has not yet fallen 20 dB the data must follow it to within 20 dB:
// two modes in the band beat, a swelling tone or noise does not follow an exponential.
constexpr double kStrongPart = 0.1;
constexpr double kLargestMisfit = 0.01;
// A partial must fall by at least 1 dB within the samples for its decay to be read.
constexpr double kLeastFall = 0.1151;

// The kernel of `order` boxcars of `step` ones, normalised to a sum of 1: each boxcar a
// running sum over the last.
void BoxcarKernel(std::size_t step, std::vector<double>& kernel)
{
    kernel.assign(1, 1.0);
    for (int k = 0; k < kOrder; ++k) {
        std::vector<double> next(kernel.size() + step - 1, 0.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (i < kernel.size())
                sum += kernel[i];
            if (i >= step)
                sum -= kernel[i - step];
            next[i] = sum;
        }
        kernel.swap(next);
    }
    double total = 0.0;
    for (double h : kernel)
        total += h;
    for (double& h : kernel)
        h /= total;
}

// y[k] = sum_j h[j] x[n + j] e^(-i theta (n + j)) with n = first + k step, as
// e^(-i theta n) sum_j (h[j] e^(-i theta j)) x[n + j]: the kernel turned down once, and each
// decimated sample one product of the samples with it.
__attribute__((always_inline)) inline void Band(const double* x, std::size_t first,
                                                std::size_t step, std::size_t count,
                                                double theta, const double* kr,
                                                const double* ki, std::size_t length,
                                                double* out)
{
    const std::size_t whole = length - length % 4;
    const double stepRe = std::cos(theta * static_cast<double>(step));
    const double stepIm = -std::sin(theta * static_cast<double>(step));
    double pr = 1.0, pi = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t n = first + k * step;
        if (k % kFreshOutputs == 0) {
            const double phase = theta * static_cast<double>(n);
            pr = std::cos(phase);
            pi = -std::sin(phase);
        }
        const double* y = x + n;
        v4d sumRe = {}, sumIm = {};
        for (std::size_t j = 0; j < whole; j += 4) {
            const v4d v = Load(y + j);
            sumRe += v * Load(kr + j);
            sumIm += v * Load(ki + j);
        }
        double a = (sumRe[0] + sumRe[1]) + (sumRe[2] + sumRe[3]);
        double b = (sumIm[0] + sumIm[1]) + (sumIm[2] + sumIm[3]);
        for (std::size_t j = whole; j < length; ++j) {
            a += y[j] * kr[j];
            b += y[j] * ki[j];
        }
        out[2 * k] = a * pr - b * pi;
        out[2 * k + 1] = a * pi + b * pr;
        const double next = pr * stepRe - pi * stepIm;
        pi = pr * stepIm + pi * stepRe;
        pr = next;
    }
}

__attribute__((target("avx2"))) void BandAvx2(const double* x, std::size_t first, std::size_t step,
                                              std::size_t count, double theta, const double* kr,
                                              const double* ki, std::size_t length, double* out)
{
    Band(x, first, step, count, theta, kr, ki, length, out);
}

void BandBaseline(const double* x, std::size_t first, std::size_t step, std::size_t count,
                  double theta, const double* kr, const double* ki, std::size_t length,
                  double* out)
{
    Band(x, first, step, count, theta, kr, ki, length, out);
}

using Complex = std::complex<double>;

// The model sum over modes m of c_m e^((-a_m + i w_m) k): per mode Re c, Im c, a, w.
template <int K>
struct Modes
{
    double p[4 * K];
};
using Model = Modes<1>;

// Sum of squared residuals; with `normal`, also the Gauss-Newton system J^T J and J^T r.
// Written out in real arithmetic: this loop is most of the fit's time.
template <int K>
double Residual(const Modes<K>& model, const std::vector<Complex>& z, double (*normal)[4 * K + 1])
{
    constexpr int N = 4 * K;
    double rr[K], ri[K], ur[K], ui[K];
    for (int m = 0; m < K; ++m) {
        const Complex rotation = std::exp(Complex(-model.p[4 * m + 2], model.p[4 * m + 3]));
        rr[m] = rotation.real();
        ri[m] = rotation.imag();
        ur[m] = 1.0;
        ui[m] = 0.0;
    }
    double n[N][N + 1] = {};
    double cost = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        const double kk = static_cast<double>(k);
        double fr[K], fi[K];
        double sr = 0.0, si = 0.0;
        for (int m = 0; m < K; ++m) {
            const double* q = model.p + 4 * m;
            if (k % 64 == 0) {
                const Complex u = std::polar(std::exp(-q[2] * kk), q[3] * kk);
                ur[m] = u.real();
                ui[m] = u.imag();
            }
            // f = c u
            fr[m] = q[0] * ur[m] - q[1] * ui[m];
            fi[m] = q[0] * ui[m] + q[1] * ur[m];
            sr += fr[m];
            si += fi[m];
        }
        const double er = z[k].real() - sr;
        const double ei = z[k].imag() - si;
        cost += er * er + ei * ei;
        if (normal) {
            // The derivatives of f by Re c, Im c, a and w: u, i u, -k f, i k f.
            double jr[N], ji[N];
            for (int m = 0; m < K; ++m) {
                const double r4[4] = {ur[m], -ui[m], -kk * fr[m], -kk * fi[m]};
                const double i4[4] = {ui[m], ur[m], -kk * fi[m], kk * fr[m]};
                for (int j = 0; j < 4; ++j) {
                    jr[4 * m + j] = r4[j];
                    ji[4 * m + j] = i4[j];
                }
            }
            for (int a = 0; a < N; ++a) {
                for (int b = a; b < N; ++b)
                    n[a][b] += jr[a] * jr[b] + ji[a] * ji[b];
                n[a][N] += jr[a] * er + ji[a] * ei;
            }
        }
        for (int m = 0; m < K; ++m) {
            const double next = ur[m] * rr[m] - ui[m] * ri[m];
            ui[m] = ur[m] * ri[m] + ui[m] * rr[m];
            ur[m] = next;
        }
    }
    if (normal) {
        for (int a = 0; a < N; ++a) {
            for (int b = 0; b < N + 1; ++b)
                normal[a][b] = b < a ? n[b][a] : n[a][b];
        }
    }
    return cost;
}

// Solves the N x N system in place (last column the right side); false when singular.
template <int N>
bool Solve(double (*m)[N + 1], double* x)
{
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        for (int row = col + 1; row < N; ++row)
            pivot = std::fabs(m[row][col]) > std::fabs(m[pivot][col]) ? row : pivot;
        if (!(std::fabs(m[pivot][col]) > 0.0))
            return false;
        for (int j = 0; j < N + 1; ++j)
            std::swap(m[col][j], m[pivot][j]);
        for (int row = col + 1; row < N; ++row) {
            const double factor = m[row][col] / m[col][col];
            for (int j = col; j < N + 1; ++j)
                m[row][j] -= factor * m[col][j];
        }
    }
    for (int row = N - 1; row >= 0; --row) {
        double sum = m[row][N];
        for (int j = row + 1; j < N; ++j)
            sum -= m[row][j] * x[j];
        x[row] = sum / m[row][row];
    }
    return true;
}

// The amplitude that fits best for a given decay and frequency.
void Project(Model& model, const std::vector<Complex>& z)
{
    const Complex rotation = std::exp(Complex(-model.p[2], model.p[3]));
    Complex u = 1.0, dot = 0.0;
    double energy = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        dot += z[k] * std::conj(u);
        energy += std::norm(u);
        u *= rotation;
    }
    const Complex c = energy > 0.0 ? dot / energy : 0.0;
    model.p[0] = c.real();
    model.p[1] = c.imag();
}

// Levenberg-Marquardt from the model given: false where it does not converge.
template <int K>
bool Refine(const std::vector<Complex>& z, Modes<K>& model)
{
    constexpr int N = 4 * K;
    double damping = 1e-3;
    double cost = 0.0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double normal[N][N + 1];
        cost = Residual<K>(model, z, normal);
        for (;;) {
            double system[N][N + 1];
            for (int a = 0; a < N; ++a) {
                for (int b = 0; b < N + 1; ++b)
                    system[a][b] = normal[a][b];
                system[a][a] += damping * normal[a][a];
            }
            double step[N];
            if (!Solve<N>(system, step))
                return false;
            Modes<K> trial = model;
            for (int a = 0; a < N; ++a)
                trial.p[a] += step[a];
            const double trialCost = Residual<K>(trial, z, nullptr);
            bool small = true;
            for (int m = 0; m < K; ++m)
                small = small && std::fabs(step[4 * m + 2]) < kLastStep && std::fabs(step[4 * m + 3]) < kLastStep;
            if (trialCost <= cost) {
                model = trial;
                damping = std::max(damping / 10.0, 1e-12);
                if (small)
                    return true;
                break;
            }
            damping *= 10.0;
            if (damping > 1e8) {
                // No step lowers the cost: at the minimum within rounding.
                bool tiny = true;
                for (int m = 0; m < K; ++m)
                    tiny = tiny && std::fabs(step[4 * m + 2]) < 1e-9 && std::fabs(step[4 * m + 3]) < 1e-9;
                return tiny;
            }
        }
    }
    return false;
}

// From the estimate of a one-step linear prediction, which is exact for a noiseless
// exponential and close with noise.
bool FitExponential(const std::vector<Complex>& z, Model& model)
{
    Complex cross = 0.0;
    double energy = 0.0;
    for (std::size_t k = 0; k + 1 < z.size(); ++k) {
        cross += z[k + 1] * std::conj(z[k]);
        energy += std::norm(z[k]);
    }
    if (!(energy > 0.0) || cross == 0.0)
        return false;
    const Complex lambda = std::log(cross / energy);
    model.p[2] = -lambda.real();
    model.p[3] = lambda.imag();
    Project(model, z);
    return Refine<1>(z, model);
}

// The model's squared misfit over its power, where the model has not yet fallen 20 dB (its
// slowest mode), but never over fewer samples than a fit needs.
template <int K>
double Misfit(const std::vector<Complex>& z, const Modes<K>& model)
{
    double slowest = model.p[2];
    for (int m = 1; m < K; ++m)
        slowest = std::min(slowest, model.p[4 * m + 2]);
    std::size_t strong = z.size();
    if (slowest > 0.0)
        strong = std::min(z.size(), std::max(kFewestSamples, static_cast<std::size_t>(std::log(1.0 / kStrongPart) / slowest) + 1));
    Complex c[K], rotation[K], u[K];
    for (int m = 0; m < K; ++m) {
        c[m] = Complex(model.p[4 * m], model.p[4 * m + 1]);
        rotation[m] = std::exp(Complex(-model.p[4 * m + 2], model.p[4 * m + 3]));
        u[m] = 1.0;
    }
    double misfit = 0.0, power = 0.0;
    for (std::size_t k = 0; k < strong; ++k) {
        Complex f = 0.0;
        for (int m = 0; m < K; ++m) {
            f += c[m] * u[m];
            u[m] *= rotation[m];
        }
        misfit += std::norm(z[k] - f);
        power += std::norm(f);
    }
    return power > 0.0 ? misfit / power : HUGE_VAL;
}

// Whether the fitted model stands for the samples as one decaying tone.
bool OneTone(const std::vector<Complex>& z, const Model& model)
{
    const double a = model.p[2];
    const double w = model.p[3];
    if (!std::isfinite(a) || !std::isfinite(w) || std::fabs(w) > M_PI / 2.0)
        return false;
    if (a * static_cast<double>(z.size()) < kLeastFall)
        return false;
    return Misfit<1>(z, model) <= kLargestMisfit;
}

} // namespace

cDecayFit::cRinging cDecayFit::Ringing(const std::vector<double>& capture, std::size_t n)
{
    n = std::min(n, capture.size());
    cRinging ringing{0, n, n};
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(capture[i]));
    if (!(largest > 0.0))
        return ringing;
    while (std::fabs(capture[ringing.onset]) < kOnsetShare * largest)
        ++ringing.onset;

    std::vector<double> energy;
    for (std::size_t from = 0; from + kEnvelopeBlock <= n; from += kEnvelopeBlock) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + kEnvelopeBlock; ++i)
            sum += capture[i] * capture[i];
        energy.push_back(sum);
    }
    if (energy.empty())
        return ringing;
    const std::size_t first = std::min(ringing.onset / kEnvelopeBlock, energy.size() - 1);
    const std::size_t loudest = static_cast<std::size_t>(
        std::max_element(energy.begin() + static_cast<std::ptrdiff_t>(first), energy.end()) - energy.begin());
    const double quietest = *std::min_element(energy.begin(), energy.end());
    const double threshold = std::max(energy[loudest] * kRingingRange, quietest * kAboveNoise);
    for (std::size_t b = loudest; b < energy.size(); ++b) {
        if (energy[b] < threshold) {
            ringing.end = (b + 1) * kEnvelopeBlock;
            break;
        }
    }
    return ringing;
}

std::size_t cDecayFit::Step(double sampleRate, double separation)
{
    const double rate = separation / (std::ceil(separation / kHighestRate) + 1.0);
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::round(sampleRate / rate)));
}

std::size_t cDecayFit::Demodulate(const std::vector<double>& capture, std::size_t first, std::size_t end,
                                  double sampleRate, double frequency, std::size_t step)
{
    const std::size_t length = kOrder * (step - 1) + 1;
    end = std::min(end, capture.size());
    if (end < first + length + kFewestSamples * step)
        return 0;
    const std::size_t count = (end - first - length) / step + 1;
    if (m_kernel.size() != length)
        BoxcarKernel(step, m_kernel);
    const double theta = kTwoPi * frequency / sampleRate;
    m_re.resize(length);
    m_im.resize(length);
    for (std::size_t j = 0; j < length; j += kFreshTaps) {
        double ur = std::cos(theta * static_cast<double>(j));
        double ui = -std::sin(theta * static_cast<double>(j));
        const double stepRe = std::cos(theta), stepIm = -std::sin(theta);
        for (std::size_t i = j; i < std::min(length, j + kFreshTaps); ++i) {
            m_re[i] = m_kernel[i] * ur;
            m_im[i] = m_kernel[i] * ui;
            const double next = ur * stepRe - ui * stepIm;
            ui = ur * stepIm + ui * stepRe;
            ur = next;
        }
    }
    m_band.resize(count);
    // A complex number is laid out as its real and imaginary part, one after the other.
    double* out = reinterpret_cast<double*>(m_band.data());
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        BandAvx2(capture.data(), first, step, count, theta, m_re.data(), m_im.data(), length, out);
    else
        BandBaseline(capture.data(), first, step, count, theta, m_re.data(), m_im.data(), length, out);
    return count;
}

namespace {

// The ring's parts of equal energy whose phase slopes are compared, and the Student factor
// that turns their disagreement (kParts - 1 degrees of freedom) into a 95 % interval.
constexpr std::size_t kParts = 8;
constexpr double kStudent95 = 2.365;
constexpr double kNormal95 = 1.96;
// The partial's own end: where its band's envelope, in blocks of about 20 ms, has fallen to
// this many times the noise of a tail that has stopped falling.
constexpr double kBlockSeconds = 0.02;
constexpr double kRingAboveNoise = 3.0;
constexpr double kNoiseBelowLoudest = 0.01;
// Two modes are told apart only where the pair fits this much better than one tone, and
// lie at least this far apart.
constexpr double kPairGain = 0.25;
constexpr double kPairSignificance = 100.0;
// Two modes stand for a ring only where they follow it to within 30 dB: a swell that glides
// is followed by a pair no better than that.
constexpr double kPairMisfit = 1e-3;
// What one tone leaves unexplained of the whole ring on a clean strike (-40 dB).
constexpr double kSurelyOne = 1e-4;
constexpr double kLeastBeatHz = 0.1;
// Over less than half a beat, a swell fits as well as two modes.
constexpr double kLeastBeats = 0.5;
// A mode that dies more than twice as fast as the other is the strike's transient (a swell,
// a glide), not a mode of the bar.
constexpr double kFasterWeaker = 2.0;
// A weaker mode gets a reading of its own from 20 dB below the stronger on.
constexpr double kWeakerShare = 0.01;
constexpr double kToldApart = 0.1;
// The pitch at the start: over the ring's first tenth of a second; at the end: over its last
// quarter of energy. A glide is told where it exceeds three times what the noise gives and
// half a cent.
constexpr double kEarlySeconds = 0.1;
constexpr double kLateShare = 0.25;
constexpr double kGlideNoise = 3.0;
// How far, in its noise, the ring's slope may depart from the model's before it is the reading.
constexpr double kDeparture = 3.0;
constexpr double kLeastGlideCents = 0.5;
constexpr double kCentsPerOctave = 1200.0;

double CentsOf(double hz, double frequency)
{
    return kCentsPerOctave / std::log(2.0) * hz / frequency;
}

// The samples the partial rings in: all of them, unless the envelope's last quarter has
// stopped falling 20 dB or more below its loudest (noise), then up to where the envelope
// first falls near that level.
std::size_t RingLength(const std::vector<Complex>& z, double decimatedRate)
{
    const std::size_t block = std::max<std::size_t>(1, static_cast<std::size_t>(kBlockSeconds * decimatedRate));
    std::vector<double> energy;
    for (std::size_t from = 0; from + block <= z.size(); from += block) {
        double sum = 0.0;
        for (std::size_t k = from; k < from + block; ++k)
            sum += std::norm(z[k]);
        energy.push_back(sum);
    }
    if (energy.size() < 8)
        return z.size();
    const std::size_t quarter = energy.size() / 4;
    const std::size_t tail = energy.size() - quarter;
    double firstHalf = 0.0, secondHalf = 0.0;
    for (std::size_t b = tail; b < energy.size(); ++b)
        (b < tail + quarter / 2 ? firstHalf : secondHalf) += energy[b];
    firstHalf /= static_cast<double>(quarter / 2);
    secondHalf /= static_cast<double>(quarter - quarter / 2);
    if (firstHalf > 2.0 * secondHalf)
        return z.size();
    std::vector<double> last(energy.begin() + static_cast<std::ptrdiff_t>(tail), energy.end());
    std::nth_element(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(last.size() / 2), last.end());
    const double noise = last[last.size() / 2];
    const std::size_t loudest = static_cast<std::size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
    // A ring that decays slowly looks steady over a short capture: its end is noise only
    // far below its loudest.
    if (noise > kNoiseBelowLoudest * energy[loudest])
        return z.size();
    for (std::size_t b = loudest; b < energy.size(); ++b) {
        if (energy[b] < kRingAboveNoise * noise)
            return std::max((b + 1) * block, std::min(z.size(), kFewestSamples + 1));
    }
    return z.size();
}

// The energy-weighted phase slope of z (radians per sample).
double Slope(const std::vector<Complex>& z)
{
    Complex sum = 0.0;
    for (std::size_t k = 0; k + 1 < z.size(); ++k)
        sum += z[k + 1] * std::conj(z[k]);
    return std::arg(sum);
}

// Two modes from a two-step linear prediction (Prony), refined by least squares.
bool FitPair(const std::vector<Complex>& z, Modes<2>& pair)
{
    Complex aa = 0.0, ab = 0.0, bb = 0.0, ay = 0.0, by = 0.0;
    for (std::size_t k = 0; k + 2 < z.size(); ++k) {
        const Complex a = z[k + 1], b = z[k], y = z[k + 2];
        aa += std::conj(a) * a;
        ab += std::conj(a) * b;
        bb += std::conj(b) * b;
        ay += std::conj(a) * y;
        by += std::conj(b) * y;
    }
    const Complex det = aa * bb - ab * std::conj(ab);
    if (!(std::abs(det) > 0.0))
        return false;
    const Complex p1 = (ay * bb - ab * by) / det;
    const Complex p2 = (aa * by - std::conj(ab) * ay) / det;
    const Complex root = std::sqrt(p1 * p1 + 4.0 * p2);
    const Complex lambda[2] = {(p1 + root) / 2.0, (p1 - root) / 2.0};
    for (int m = 0; m < 2; ++m) {
        if (!(std::abs(lambda[m]) > 0.0))
            return false;
        const Complex s = std::log(lambda[m]);
        pair.p[4 * m + 2] = -s.real();
        pair.p[4 * m + 3] = s.imag();
    }
    // The amplitudes that fit best for these two modes.
    Complex g11 = 0.0, g12 = 0.0, g22 = 0.0, h1 = 0.0, h2 = 0.0;
    Complex u1 = 1.0, u2 = 1.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        g11 += std::norm(u1);
        g12 += std::conj(u1) * u2;
        g22 += std::norm(u2);
        h1 += std::conj(u1) * z[k];
        h2 += std::conj(u2) * z[k];
        u1 *= lambda[0];
        u2 *= lambda[1];
    }
    const Complex g = g11 * g22 - g12 * std::conj(g12);
    if (!(std::abs(g) > 0.0))
        return false;
    const Complex c1 = (h1 * g22 - g12 * h2) / g;
    const Complex c2 = (g11 * h2 - std::conj(g12) * h1) / g;
    pair.p[0] = c1.real();
    pair.p[1] = c1.imag();
    pair.p[4] = c2.real();
    pair.p[5] = c2.imag();
    if (!Refine<2>(z, pair))
        return false;
    for (int m = 0; m < 2; ++m) {
        const double a = pair.p[4 * m + 2], w = pair.p[4 * m + 3];
        // Neither grows over the ring by more than about 1 dB.
        if (!std::isfinite(a) || !std::isfinite(w) || std::fabs(w) > M_PI / 2.0 ||
            a * static_cast<double>(z.size()) < -kLeastFall)
            return false;
    }
    return Misfit<2>(z, pair) <= kPairMisfit;
}

double Power(const std::vector<Complex>& z)
{
    double power = 0.0;
    for (const Complex& x : z)
        power += std::norm(x);
    return power;
}

// A mode's energy over the samples.
double Energy(const double* mode, std::size_t count)
{
    const double decay = std::exp(-2.0 * mode[2]);
    const double amplitude = mode[0] * mode[0] + mode[1] * mode[1];
    if (std::fabs(1.0 - decay) < 1e-12)
        return amplitude * static_cast<double>(count);
    return amplitude * (1.0 - std::pow(decay, static_cast<double>(count))) / (1.0 - decay);
}

// The standard deviation of a mode's frequency (radians per sample) as least squares gives
// it: the residual's variance times that element of the inverse of J^T J. The band's noise
// is correlated over the kernel's length, about kOrder / 2 decimated samples, which the
// residual's variance per sample does not show: it is widened by that.
template <int K>
double Deviation(const std::vector<Complex>& z, const Modes<K>& model, int mode)
{
    constexpr int N = 4 * K;
    double normal[N][N + 1];
    const double cost = Residual<K>(model, z, normal);
    const double dof = 2.0 * static_cast<double>(z.size()) - N;
    if (!(dof > 0.0))
        return HUGE_VAL;
    for (int a = 0; a < N; ++a)
        normal[a][N] = a == 4 * mode + 3 ? 1.0 : 0.0;
    double x[N];
    if (!Solve<N>(normal, x) || !(x[4 * mode + 3] >= 0.0))
        return HUGE_VAL;
    return std::sqrt(cost / dof * x[4 * mode + 3] * (kOrder / 2.0));
}

} // namespace

bool cDecayFit::Read(const std::vector<double>& capture, const cRinging& ringing, double sampleRate,
                     double frequency, double separation, cRing& ring)
{
    ring = cRing{};
    if (!(separation > 0.0) || !(frequency > 0.0))
        return false;
    const double rate = separation / (std::ceil(separation / kHighestRate) + 1.0);
    if (!(sampleRate / rate < static_cast<double>(capture.size())))
        return false;
    const std::size_t step = Step(sampleRate, separation);
    const double decimatedRate = sampleRate / static_cast<double>(step);
    const double toHz = decimatedRate / kTwoPi;
    const std::size_t first = ringing.onset + static_cast<std::size_t>(kClickSeconds * sampleRate);
    const std::size_t end = std::max(ringing.end, ringing.length);

    // A ring that is one decaying tone is read by its fit, from the strike to where the
    // partial has died into the noise.
    double bandCentre = frequency;
    double w = 0.0;
    Model one{};
    bool fitted = Demodulate(capture, first, end, sampleRate, frequency, step) > 0;
    if (fitted) {
        m_band.resize(RingLength(m_band, decimatedRate));
        fitted = FitExponential(m_band, one);
    }
    const bool single = fitted && OneTone(m_band, one);
    if (!single) {
        // Any other ring in a band turned down by the partial's frequency as read from the
        // ring, not by the transform's estimate, which the capture's size decides.
        for (int pass = 0; pass < 2; ++pass) {
            bandCentre += w * toHz;
            if (Demodulate(capture, first, end, sampleRate, bandCentre, step) == 0)
                return false;
            m_band.resize(RingLength(m_band, decimatedRate));
            w = Slope(m_band);
        }
        if (!FitExponential(m_band, one))
            one = Model{};
    }
    const std::vector<Complex>& z = m_band;
    const std::size_t count = z.size();
    const double oneCost = one.p[2] != 0.0 || one.p[3] != 0.0 ? Residual<1>(one, z, nullptr) : HUGE_VAL;

    // Two modes beating slowly pass for one tone over a short ring: the pair is tried
    // wherever one tone leaves more than the noise of a clean strike, and taken where it
    // explains far more than its four further parameters would explain of noise alone.
    std::vector<Complex> other;
    double weakerDeviation = 0.0;
    // Of the model's frequency where one is fitted.
    double deviation = 0.0;
    Modes<2> pair{};
    bool followed = false, paired = false;
    int strong = 0;
    if (!single || oneCost > kSurelyOne * Power(z)) {
        followed = FitPair(z, pair);
        const double pairCost = Residual<2>(pair, z, nullptr);
        const double noise = pairCost / static_cast<double>(std::max<std::size_t>(count, 9) - 8);
        paired = followed && pairCost <= kPairGain * oneCost && oneCost - pairCost > kPairSignificance * noise &&
                 std::fabs(pair.p[3] - pair.p[7]) * toHz >= kLeastBeatHz &&
                 std::fabs(pair.p[3] - pair.p[7]) * static_cast<double>(count) >= kTwoPi * kLeastBeats &&
                 std::max(pair.p[2], pair.p[6]) <= kFasterWeaker * std::max(std::min(pair.p[2], pair.p[6]), 0.0);
    }
    if (paired) {
        strong = Energy(pair.p, count) >= Energy(pair.p + 4, count) ? 0 : 1;
        const double* s = pair.p + 4 * strong;
        const double* o = pair.p + 4 * (1 - strong);
        w = s[3];
        deviation = Deviation<2>(z, pair, strong);
        ring.beatHz = std::fabs(s[3] - o[3]) * toHz;
        if (s[2] > 0.0)
            ring.decaySeconds = kLn1000 / (s[2] * decimatedRate);
        if (Energy(o, count) >= kWeakerShare * Energy(s, count)) {
            ring.weakerHz = bandCentre + o[3] * toHz;
            weakerDeviation = Deviation<2>(z, pair, 1 - strong);
            if (o[2] > 0.0)
                ring.weakerDecaySeconds = kLn1000 / (o[2] * decimatedRate);
        }
        // What the other mode gives, taken away before the ring's parts are compared.
        other.resize(count);
        const Complex rotation = std::exp(Complex(-o[2], o[3]));
        Complex u(o[0], o[1]);
        for (std::size_t k = 0; k < count; ++k) {
            other[k] = u;
            u *= rotation;
        }
    } else if (single) {
        w = one.p[3];
        deviation = Deviation<1>(z, one, 0);
        ring.decaySeconds = kLn1000 / (one.p[2] * decimatedRate);
    } else if (followed) {
        // A ring that two modes follow, one of them the strike's transient (a bar swelling
        // over its tube): the reading is the ring's slope, the decay the lasting mode's.
        const double lasting = std::min(pair.p[2], pair.p[6]);
        if (lasting * static_cast<double>(count) >= kLeastFall)
            ring.decaySeconds = kLn1000 / (lasting * decimatedRate);
    }
    // The ring with the other mode taken away, its lag products turned by the reading's slope.
    std::vector<Complex> products(count > 0 ? count - 1 : 0);
    const Complex turn = std::polar(1.0, -w);
    double total = 0.0, squares = 0.0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const Complex a = other.empty() ? z[k] : z[k] - other[k];
        const Complex b = other.empty() ? z[k + 1] : z[k + 1] - other[k + 1];
        products[k] = b * std::conj(a) * turn;
        total += std::abs(products[k]);
        squares += std::norm(products[k]);
    }
    const std::size_t parts = std::max<std::size_t>(2, std::min(kParts, products.size() / 2));
    if (!(total > 0.0) || products.size() < 2 * parts)
        return false;

    // The noise of the slope of single samples: how it differs from that kOrder samples on,
    // past the band's correlation, which a glide hardly touches. A sum of slopes weighed by
    // w_k then has the variance jitter kOrder sum w_k^2 / (sum w_k)^2.
    double jitter = 0.0, jitterWeight = 0.0;
    for (std::size_t k = 0; k + kOrder < products.size(); ++k) {
        const double change = std::arg(products[k + kOrder] * std::conj(products[k]));
        const double weight = std::min(std::abs(products[k]), std::abs(products[k + kOrder]));
        jitter += weight * change * change / 2.0;
        jitterWeight += weight;
    }
    jitter = jitterWeight > 0.0 ? jitter / jitterWeight : 0.0;
    auto variance = [&](double weight, double squaresOf) {
        return weight > 0.0 ? jitter * kOrder * squaresOf / (weight * weight) : HUGE_VAL;
    };

    // The energy-weighted slope of the ring against the model's: where a model stands for
    // the ring yet the ring's own slope departs from it by more than the noise lets (a glide,
    // a room's wander), the ring's slope is the reading, as for any other ring.
    Complex all = 0.0;
    for (const Complex& p : products)
        all += p;
    // Where the capture ends before the ring has died, its unseen end goes on as its last
    // quarter of energy ends it, with the slope and the rate at which it dies there: so that
    // a ring cut off late reads as the whole ring does.
    Complex lateSum = 0.0;
    double lateWeight = 0.0, lateSquares = 0.0;
    std::size_t late = products.size();
    while (late > 0 && lateWeight < kLateShare * total) {
        --late;
        lateSum += products[late];
        lateWeight += std::abs(products[late]);
        lateSquares += std::norm(products[late]);
    }
    const std::size_t middle = (late + products.size()) / 2;
    double earlier = 0.0, later = 0.0;
    for (std::size_t k = late; k < products.size(); ++k)
        (k < middle ? earlier : later) += std::abs(products[k]);
    if (middle > late && products.size() > middle && later > 0.0 && earlier > later) {
        const double halves = static_cast<double>(products.size() - late) / 2.0;
        const double dying = std::log((earlier / static_cast<double>(middle - late)) /
                                      (later / static_cast<double>(products.size() - middle))) / halves;
        all += lateSum / std::abs(lateSum) * (std::abs(products.back()) * std::exp(-dying) / -std::expm1(-dying));
    }
    const double departure = std::arg(all);
    if ((!single && !paired) || std::fabs(departure) > kDeparture * std::sqrt(variance(total, squares))) {
        w += departure;
        for (Complex& p : products)
            p *= std::polar(1.0, -departure);
        lateSum *= std::polar(1.0, -departure);
    }
    ring.frequency = bandCentre + w * toHz;
    ring.mixed = !single && !followed;

    std::vector<double> slopes, weights;
    Complex sum = 0.0;
    double weight = 0.0, before = 0.0;
    for (std::size_t k = 0; k < products.size(); ++k) {
        sum += products[k];
        weight += std::abs(products[k]);
        const bool full = before + weight >= total * static_cast<double>(slopes.size() + 1) / static_cast<double>(parts);
        if ((full && slopes.size() + 1 < parts) || k + 1 == products.size()) {
            slopes.push_back(std::arg(sum));
            weights.push_back(weight);
            before += weight;
            sum = 0.0;
            weight = 0.0;
        }
    }
    double mean = 0.0;
    for (std::size_t m = 0; m < slopes.size(); ++m)
        mean += weights[m] / total * slopes[m];
    double spread = 0.0;
    for (std::size_t m = 0; m < slopes.size(); ++m)
        spread += (weights[m] / total) * (weights[m] / total) * (slopes[m] - mean) * (slopes[m] - mean);
    const double n = static_cast<double>(slopes.size());
    // The parts' disagreement or the model's own deviation, whichever is larger, and how
    // far the reading lies from the parts' mean.
    const double disagreement = std::max(kStudent95 * std::sqrt(spread * n / (n - 1.0)), kNormal95 * deviation);
    const double error = std::sqrt(disagreement * disagreement + mean * mean);
    ring.uncertaintyCents = std::max(1e-4, CentsOf(error * toHz, ring.frequency));
    // The weaker mode is a reading of its own only where the data tell it apart from the
    // stronger: its interval well within their distance.
    if (ring.weakerHz > 0.0) {
        const double weakerError = kNormal95 * weakerDeviation * toHz;
        if (weakerError < kToldApart * ring.beatHz) {
            ring.weakerUncertaintyCents = std::max(ring.uncertaintyCents, CentsOf(weakerError, ring.weakerHz));
        } else {
            ring.weakerHz = 0.0;
            ring.weakerDecaySeconds = 0.0;
        }
    }

    // The glide: the slope over the first tenth of a second against that over the last
    // quarter of the energy, told where it exceeds what the noise gives.
    const std::size_t early = std::min(products.size(), std::max<std::size_t>(2, static_cast<std::size_t>(kEarlySeconds * decimatedRate)));
    Complex earlySum = 0.0;
    double earlyWeight = 0.0, earlySquares = 0.0;
    for (std::size_t k = 0; k < early; ++k) {
        earlySum += products[k];
        earlyWeight += std::abs(products[k]);
        earlySquares += std::norm(products[k]);
    }
    const double noise = std::sqrt(variance(earlyWeight, earlySquares) + variance(lateWeight, lateSquares));
    const double glide = CentsOf((std::arg(lateSum) - std::arg(earlySum)) * toHz, ring.frequency);
    if (std::fabs(glide) >= kLeastGlideCents && std::fabs(glide) > kGlideNoise * CentsOf(noise * toHz, ring.frequency))
        ring.glideCents = glide;
    return true;
}
