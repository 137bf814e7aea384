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

// The model c e^((-a + i w) k): its parameters, Re c, Im c, a, w.
struct Model
{
    double p[4];
};

// Sum of squared residuals; with `normal`, also the Gauss-Newton system J^T J and J^T r.
// Written out in real arithmetic: this loop is most of the fit's time.
double Residual(const Model& model, const std::vector<Complex>& z, double (*normal)[5])
{
    const double cr = model.p[0], ci = model.p[1];
    const Complex rotation = std::exp(Complex(-model.p[2], model.p[3]));
    const double rr = rotation.real(), ri = rotation.imag();
    double n[4][5] = {};
    double cost = 0.0;
    double ur = 1.0, ui = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        const double kk = static_cast<double>(k);
        if (k % 64 == 0) {
            const Complex u = std::polar(std::exp(-model.p[2] * kk), model.p[3] * kk);
            ur = u.real();
            ui = u.imag();
        }
        // f = c u, r = z - f
        const double fr = cr * ur - ci * ui;
        const double fi = cr * ui + ci * ur;
        const double er = z[k].real() - fr;
        const double ei = z[k].imag() - fi;
        cost += er * er + ei * ei;
        if (normal) {
            // The derivatives of f by Re c, Im c, a and w: u, i u, -k f, i k f.
            const double jr[4] = {ur, -ui, -kk * fr, -kk * fi};
            const double ji[4] = {ui, ur, -kk * fi, kk * fr};
            for (int a = 0; a < 4; ++a) {
                for (int b = a; b < 4; ++b)
                    n[a][b] += jr[a] * jr[b] + ji[a] * ji[b];
                n[a][4] += jr[a] * er + ji[a] * ei;
            }
        }
        const double next = ur * rr - ui * ri;
        ui = ur * ri + ui * rr;
        ur = next;
    }
    if (normal) {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 5; ++b)
                normal[a][b] = b < a ? n[b][a] : n[a][b];
        }
    }
    return cost;
}

// Solves the 4 x 4 system in place (last column the right side); false when singular.
bool Solve(double (*m)[5], double* x)
{
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            pivot = std::fabs(m[row][col]) > std::fabs(m[pivot][col]) ? row : pivot;
        if (!(std::fabs(m[pivot][col]) > 0.0))
            return false;
        for (int j = 0; j < 5; ++j)
            std::swap(m[col][j], m[pivot][j]);
        for (int row = col + 1; row < 4; ++row) {
            const double factor = m[row][col] / m[col][col];
            for (int j = col; j < 5; ++j)
                m[row][j] -= factor * m[col][j];
        }
    }
    for (int row = 3; row >= 0; --row) {
        double sum = m[row][4];
        for (int j = row + 1; j < 4; ++j)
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

// Levenberg-Marquardt from the estimate of a one-step linear prediction, which is exact for
// a noiseless exponential and close with noise.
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

    double damping = 1e-3;
    double cost = 0.0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double normal[4][5];
        cost = Residual(model, z, normal);
        for (;;) {
            double system[4][5];
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 5; ++b)
                    system[a][b] = normal[a][b];
                system[a][a] += damping * normal[a][a];
            }
            double step[4];
            if (!Solve(system, step))
                return false;
            Model trial = model;
            for (int a = 0; a < 4; ++a)
                trial.p[a] += step[a];
            const double trialCost = Residual(trial, z, nullptr);
            if (trialCost <= cost) {
                model = trial;
                damping = std::max(damping / 10.0, 1e-12);
                if (std::fabs(step[2]) < kLastStep && std::fabs(step[3]) < kLastStep)
                    return true;
                break;
            }
            damping *= 10.0;
            if (damping > 1e8) {
                // No step lowers the cost: at the minimum within rounding.
                return std::fabs(step[2]) < 1e-9 && std::fabs(step[3]) < 1e-9;
            }
        }
    }
    return false;
}

} // namespace

cDecayFit::cRinging cDecayFit::Ringing(const std::vector<double>& capture, std::size_t n)
{
    n = std::min(n, capture.size());
    cRinging ringing{0, n};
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

bool cDecayFit::Fit(const std::vector<double>& capture, const cRinging& ringing,
                    double sampleRate, double frequency, double separation, double& fitted,
                    double& decaySeconds)
{
    if (!(separation > 0.0) || !(frequency > 0.0))
        return false;
    const double rate = separation / (std::ceil(separation / kHighestRate) + 1.0);
    // Components too close together for any part of the capture to tell apart.
    if (!(sampleRate / rate < static_cast<double>(capture.size())))
        return false;
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(std::round(sampleRate / rate)));
    const std::size_t length = kOrder * (step - 1) + 1;
    const std::size_t first = ringing.onset + static_cast<std::size_t>(kClickSeconds * sampleRate);
    const std::size_t end = std::min(ringing.end, capture.size());
    if (end < first + length + kFewestSamples * step)
        return false;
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

    const std::vector<Complex>& z = m_band;
    Model model{};
    if (!FitExponential(z, model))
        return false;
    const double a = model.p[2];
    const double w = model.p[3];
    if (!std::isfinite(a) || !std::isfinite(w) || std::fabs(w) > M_PI / 2.0)
        return false;
    if (a * static_cast<double>(count) < kLeastFall)
        return false;

    // The part where the model is still within 20 dB of its start, but never fewer samples
    // than a fit needs.
    const std::size_t strong = std::min(
        count, std::max(kFewestSamples, static_cast<std::size_t>(std::log(1.0 / kStrongPart) / a) + 1));
    const Complex c(model.p[0], model.p[1]);
    const Complex rotation = std::exp(Complex(-a, w));
    Complex u = 1.0;
    double misfit = 0.0, power = 0.0;
    for (std::size_t k = 0; k < strong; ++k) {
        misfit += std::norm(z[k] - c * u);
        power += std::norm(c * u);
        u *= rotation;
    }
    if (!(misfit <= kLargestMisfit * power))
        return false;

    const double decimatedRate = sampleRate / static_cast<double>(step);
    fitted = frequency + w * decimatedRate / kTwoPi;
    decaySeconds = kLn1000 / (a * decimatedRate);
    return true;
}
