/*
 * Tests cAnalysis, which turns a capture into a spectrum, a table of partials and warnings.
 * Synthetic signals go through a cFFT of the capture's length and a cNoteTable into Run, and the
 * results are read from the analysis object's members. One group compares them bit for bit with
 * plain reference forms; the others check known readings, warnings for disturbed strikes, and the
 * static helpers Uncertain and Shown on hand-made rows. The window and the analysis settings have
 * to be in place before Run, since the results depend on them.
 */
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// The format must take exactly one double. Output beyond 63 characters would be cut, far more than
// a frequency or cent text needs.
std::string Text(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Stricter than ==, which takes 0.0 and -0.0 for equal, and unlike == it accepts two NaNs with the
// same bits. A result that is merely close fails.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Case
{
    uint32_t size;
    signals::Kind kind;
    int32_t window;
};

// GoogleTest finds this through the namespace of Case, so the two have to stay together. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.size << " points, " << signals::Name(c.kind) << ", window " << c.window;
}

class AnalysisAgainstLiteralForms : public ::testing::TestWithParam<Case> {};

// Spectrum and peaks from their literal forms, each peak named by the note table and its
// texts formatted as the table shows them.
TEST_P(AnalysisAgainstLiteralForms, SameSpectrumRowsAndTexts)
{
    const Case c = GetParam();
    const std::vector<double> capture = signals::Make(c.kind, c.size);
    cFFT fft(48000, c.size);
    fft.SetWindow(c.window);
    const cNoteTable notes(442.0);

    cAnalysis analysis;
    analysis.Run(capture, fft, notes);

    // The reference uses the window values held by the FFT object, so this comparison covers the
    // transform and its scaling but not the window's own coefficients.
    const std::vector<double> spectrum = oracle::Spectrum(fft.m_window, capture, c.size);
    // A differing size has to end the test here, because the loop indexes both spectra by the same
    // k.
    ASSERT_EQ(analysis.m_spectrum.size(), spectrum.size());
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        ASSERT_TRUE(SameBits(analysis.m_spectrum[k], spectrum[k])) << k;

    // The two numbers have to match what the analysis uses for its own peak search, or the rows
    // would differ in count.
    const std::vector<cPeak> peaks = oracle::FindPeaks(spectrum, 128, 4.0);
    ASSERT_EQ(analysis.m_partials.size(), peaks.size());
    for (std::size_t r = 0; r < peaks.size(); ++r) {
        SCOPED_TRACE(r);
        const cPartial& row = analysis.m_partials[r];
        // Bins are turned into hertz by the bin width: at 65536 points it is 48000 / 65536 =
        // 0.7324 Hz, so bin 601 reads 440.19 Hz. The note and cents are then derived from this
        // unrounded frequency, not from the text.
        const double f = peaks[r].bin * (48000.0 / c.size);
        const cNote note = notes.NearestNote(f);
        EXPECT_EQ(row.peak.bin, peaks[r].bin);
        EXPECT_TRUE(SameBits(row.peak.magnitude, peaks[r].magnitude));
        EXPECT_TRUE(SameBits(row.frequency, f));
        EXPECT_TRUE(SameBits(row.cents, notes.Cents(f, note)));
        EXPECT_EQ(row.noteText, note.name);
        EXPECT_EQ(row.frequencyText, Text("%4.2f Hz", f));
        EXPECT_EQ(row.centText, Text("%+2.2f Cent", notes.Cents(f, note)));
    }
}

// Four sizes with three kinds of signal give twelve cases under the Hann window. The other two
// windows are tried at one size only, making fourteen in all.
std::vector<Case> Cases()
{
    using signals::Kind;
    std::vector<Case> cases;
    for (uint32_t n : {2048u, 16384u, 65536u, 262144u}) {
        for (Kind kind : {Kind::StruckBar, Kind::Noise, Kind::BinCosine})
            cases.push_back({n, kind, cFFT::Hann});
    }
    cases.push_back({65536, Kind::StruckBar, cFFT::Rectangular});
    cases.push_back({65536, Kind::StruckBar, cFFT::Hamming});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, AnalysisAgainstLiteralForms, ::testing::ValuesIn(Cases()),
                         [](const auto& p) {
                             // The window number is part of the name because the struck bar at
                             // 65536 points occurs with three windows, and GoogleTest demands
                             // unique names.
                             std::string name = std::to_string(p.param.size) + "_" +
                                                signals::Name(p.param.kind) + "_w" +
                                                std::to_string(p.param.window);
                             return signals::CaseName(name);
                         });

TEST(Analysis, StruckBarReadsAsTheTableShowsIt)
{
    // The marimba-like bar at 440 Hz, read against A4 = 442 Hz.
    cFFT fft(48000, 65536);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    analysis.Run(signals::Make(signals::Kind::StruckBar, 65536), fft, cNoteTable(442.0));
    ASSERT_EQ(analysis.m_partials.size(), 3u);
    const cPartial& a4 = analysis.m_partials[0];
    // The cents follow from the bin's frequency: 1200 * log2(440.1855 / 442) is -7.12. The reading
    // is 440.19 rather than 440.00 because the peak lies on a whole bin.
    EXPECT_EQ(a4.noteText, "A4");
    EXPECT_EQ(a4.frequencyText, "440.19 Hz");
    EXPECT_EQ(a4.centText, "-7.12 Cent");
}

TEST(Analysis, ShortCaptureGivesNothingAndForgetsTheLastOne)
{
    cFFT fft(48000, 4096);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    analysis.Run(signals::Make(signals::Kind::StruckBar, 4096), fft, cNoteTable(442.0));
    // The first run must have found something, otherwise the empty results below would not show
    // that the second run cleared them.
    ASSERT_FALSE(analysis.m_partials.empty());
    // One sample fewer than the transform's 4096 points is the nearest length that is too short.
    analysis.Run(std::vector<double>(4095, 0.5), fft, cNoteTable(442.0));
    EXPECT_TRUE(analysis.m_spectrum.empty());
    EXPECT_TRUE(analysis.m_partials.empty());
}

// A bar's partials 1 : 4 : 10 at `fundamental`, each dying away as a marimba bar's near F4
// does: 60 dB in 0.85 s, the overtones 2.5 and 4 times faster.
std::vector<signals::Partial> BarPartials(double fundamental, double amplitude)
{
    // A fall of 60 dB is a factor of 1000 in amplitude, so the exponential rate is ln(1000) /
    // 0.85, about 8.13 per second. The overtones get about 20.3 and 32.5.
    const double rate = std::log(1000.0) / 0.85;
    return {{fundamental, amplitude, rate}, {4.0 * fundamental, amplitude / 2.0, 2.5 * rate},
            {10.0 * fundamental, amplitude / 4.0, 4.0 * rate}};
}

// Steady tones from the first sample on, as the mains put them into a microphone's cable.
std::vector<double> WithHum(std::vector<double> capture, const std::vector<std::pair<double, double>>& tones)
{
    // Time is counted at 48000 samples a second, the rate the analyses here use. Rounding comes
    // after all tones are added, so each sample is quantised once as a sum, as a converter would
    // do it.
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        for (const auto& [f, amplitude] : tones)
            capture[i] += amplitude * std::sin(2.0 * M_PI * f * t + 0.3);
        capture[i] = signals::Quantise(capture[i]);
    }
    return capture;
}

double At(double f, double cents)
{
    // 1200 cents double the frequency and negative cents lower it: -100 gives a factor of about
    // 0.944, one semitone down.
    return f * std::pow(2.0, cents / 1200.0);
}

// What a reading tells beside its rows, and how the targets fall where more than the bar
// rings: F4 at A4 = 442 Hz, 4 cents sharp, in the noise of a room 60 dB down.
TEST(Analysis, WarnsOfWhatItHearsBesideTheBar)
{
    const cNoteTable notes(442.0);
    // F4 at A4 = 442 Hz is about 350.8 Hz. Four cents sharp makes 351.6 Hz and a semitone flat
    // 331.1 Hz, the two frequencies the second-tone messages name.
    const double f4 = notes.Find("F4")->frequency;
    const std::vector<signals::Partial> bar = BarPartials(At(f4, 4.0), 0.2);
    std::vector<signals::Partial> withNeighbour = BarPartials(At(f4, -100.0), 0.4);
    // Both bars go into one list and so sound in the same strike, the neighbour with twice the
    // amplitude.
    withNeighbour.insert(withNeighbour.end(), bar.begin(), bar.end());
    const std::vector<double> neighbour = signals::Strike(withNeighbour, 65536, 60.0, 1);
    // The longer capture matters for the hum: 50 Hz falls on bin 136.5 at 131072 points but on bin
    // 68.3 at 65536, the length used for the case below the tested bins.
    const std::vector<double> hum = WithHum(signals::Strike(bar, 131072, 60.0, 2), {{50.0, 0.02}, {150.0, 0.01}});
    const std::vector<double> clean = signals::Strike(bar, 65536, 60.0, 3);
    // One capture with the settings it is read with and what the reading must give. `codes` lists
    // every expected warning in order, so an extra one fails too, while an empty `message` leaves
    // the wording unchecked.
    struct Reading
    {
        const char* name;
        std::vector<double> capture;
        bool fine;
        double intended;
        std::vector<double> ratios;
        double fundamental;  // what the 1x row reads (Hz, to half a hertz); 0: no row answers 1x
        std::vector<double> hum;  // the rows marked as hum
        double humHz;
        std::vector<std::string> codes;
        std::string message;  // one of the warnings, in full
    };
    // The intended note decides which tone counts as the second: with F4 given it is the louder
    // neighbour, without it the neighbour becomes the fundamental and the bar is reported instead.
    // The coarse warning appears only where fine frequency is off and a note is intended.
    const std::vector<Reading> cases = {
        {"a louder neighbouring bar a semitone below", neighbour, true, f4, {1, 4, 10}, At(f4, 4.0), {}, 0.0,
         {"second-tone"}, "Zweiter Ton bei 331.1 Hz \u2013 klingt ein Nachbarstab mit?"},
        {"the same without fine frequency", neighbour, false, f4, {1, 4, 10}, At(f4, 4.0), {}, 0.0,
         {"second-tone", "coarse"}, "Frequenz verfeinern einschalten \u2013 ohne sie kein Schnitt"},
        {"the same without an intended note", neighbour, true, 0.0, {1, 4, 10}, At(f4, -100.0), {}, 0.0,
         {"second-tone"}, "Zweiter Ton bei 351.6 Hz \u2013 klingt ein Nachbarstab mit?"},
        {"hum at 50 and 150 Hz", hum, true, 0.0, {1, 4, 10}, At(f4, 4.0), {50.0, 150.0}, 50.0, {"hum"},
         "Netzbrummen bei 50 Hz"},
        {"the same without fine frequency", hum, false, 0.0, {1, 4, 10}, At(f4, 4.0), {50.0, 150.0}, 50.0, {"hum"}, ""},
        {"the same against the intended note", hum, true, f4, {1, 4, 10}, At(f4, 4.0), {50.0, 150.0}, 50.0, {"hum"}, ""},
        {"hum at 60 and 180 Hz", WithHum(signals::Strike(bar, 131072, 60.0, 2), {{60.0, 0.02}, {180.0, 0.01}}), true,
         0.0, {1, 4, 10}, At(f4, 4.0), {60.0, 180.0}, 60.0, {"hum"}, "Netzbrummen bei 60 Hz"},
        // Fine frequency looks below the capture's bins for a low bar's fundamental: it finds
        // the hum there too, and names it so.
        {"hum below the bins the detector tests", WithHum(clean, {{50.0, 0.1}}), true, 0.0, {1, 4, 10}, At(f4, 4.0),
         {50.0}, 50.0, {"hum"}, ""},
        {"a bar on a multiple of 50 Hz is no hum",
         WithHum(signals::Strike(BarPartials(400.0, 0.3), 131072, 60.0, 2), {{50.0, 0.02}}), false, 0.0, {1, 4, 10},
         400.0, {50.0}, 50.0, {"hum"}, ""},
        {"a bar 640 cents sharp", signals::Strike(BarPartials(At(f4, 640.0), 0.3), 65536, 60.0, 3), true, f4, {1, 4, 10},
         0.0, {}, 0.0, {"far"},
         "Der st\u00e4rkste Ton liegt 640 Cent \u00fcber dem Sollton F4 \u2013 falscher Ton oder falscher Stab angeschlagen?"},
        // The hint tunes the partials there are: a missing overtone says nothing of the bar struck.
        {"no fourth partial", signals::Strike({bar[0], bar[2]}, 65536, 60.0, 3), true, f4, {1, 4, 10}, At(f4, 4.0),
         {}, 0.0, {}, ""},
        {"nothing near the note", signals::Strike(BarPartials(At(f4, 1300.0), 0.3), 65536, 60.0, 3), true, f4,
         {1, 4, 10}, 0.0, {}, 0.0, {"far"},
         "Kein Ton innerhalb 300 Cent um den Sollton F4 \u2013 falscher Ton oder falscher Stab angeschlagen?"},
        {"an overdriven bar", signals::Strike(BarPartials(At(f4, 4.0), 1.5), 65536, 60.0, 3), true, f4, {1}, At(f4, 4.0),
         {}, 0.0, {"clipped"}, "\u00dcbersteuert \u2013 Eingangspegel verringern"},
        {"the bar alone", clean, true, f4, {1, 4, 10}, At(f4, 4.0), {}, 0.0, {}, ""},
        {"the bar alone, read as ever", clean, false, 0.0, {}, 0.0, {}, 0.0, {}, ""},
    };
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.name);
        // The transform is as long as the capture, so each case is read whole and the bin width
        // differs between cases.
        cFFT fft(48000, static_cast<uint32_t>(c.capture.size()));
        fft.SetWindow(cFFT::Hann);
        cAnalysis analysis;
        analysis.m_fineFrequency = c.fine;
        analysis.m_intendedNote = c.intended;
        analysis.m_targetRatios = c.ratios;
        analysis.Run(c.capture, fft, notes);
        std::vector<std::string> codes;
        bool said = c.message.empty();
        for (const cWarning& warning : analysis.m_warnings) {
            codes.push_back(warning.code);
            said = said || warning.message == c.message;
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_TRUE(said) << ::testing::PrintToString(codes) << " " << c.message;
        // The hum is reported as the mains frequency itself, 50 or 60, which is why it is compared
        // exactly while the rows have half a hertz of room.
        EXPECT_EQ(analysis.m_humHz, c.humHz);
        const cPartial* fundamental = nullptr;
        for (const cPartial& row : analysis.m_partials) {
            if (row.targetRatio == 1.0)
                fundamental = &row;
            bool steady = false;
            for (double f : c.hum)
                steady = steady || std::fabs(row.frequency - f) < 0.5;
            // The flag is checked both ways: a row within 0.5 Hz of a listed tone has to be
            // marked, and every other row must not be. This keeps the bar at 400 Hz, eight times
            // 50, from passing as hum.
            EXPECT_EQ(row.hum, steady) << row.frequencyText;
            // A row marked as hum must not answer a target as well, or a cut would be worked out
            // from the mains.
            EXPECT_TRUE(!row.hum || row.targetRatio == 0.0) << row.frequencyText;
        }
        if (c.fundamental == 0.0) {
            EXPECT_EQ(fundamental, nullptr);
        } else {
            // The pointer is used on the next line, so a missing 1x row has to end the test here.
            ASSERT_NE(fundamental, nullptr);
            EXPECT_NEAR(fundamental->frequency, c.fundamental, 0.5);
        }
    }
}

// A partial as the table shows it, with what a reading judges it by.
cPartial Row(double frequency, double uncertainty, double ratio = 0.0, bool hum = false)
{
    // Fields not set here keep their defaults. An uncertainty of 0 stands for a partial that was
    // not read finely, which must not raise a warning.
    cPartial p;
    p.frequency = frequency;
    p.uncertaintyCents = uncertainty;
    p.targetRatio = ratio;
    p.hum = hum;
    return p;
}

// Only the partials a cut is worked out from make a reading uncertain: the one shown large
// and those that answer a target, never a stray tone or hum beside them.
TEST(Analysis, UncertainWhereAPartialTheReadingIsJudgedByIsKnownLoosely)
{
    struct Judged
    {
        const char* name;
        std::vector<cPartial> partials;
        double intended;
        std::string message;  // empty: no warning
    };
    // The limit is strict and applies to the unrounded value: 1.0 passes without a warning, while
    // 1.004 gives one although its text says 1.00. Of several partials that count, the largest
    // uncertainty is the one reported.
    const std::string said = "Messung unsicher (\u00b1 ";
    const std::string advice = " Cent) \u2013 Mikrofon n\u00e4her an den Stab, Raumhall meiden";
    const Judged cases[] = {
        {"no partials", {}, 0.0, ""},
        {"none read", {Row(440.0, 0.0), Row(1760.0, 0.0)}, 0.0, ""},
        {"the lowest, loosely", {Row(440.0, 1.5), Row(1760.0, 0.2)}, 0.0, said + "1.50" + advice},
        {"exactly one cent is still enough", {Row(440.0, 1.0)}, 0.0, ""},
        {"just above one cent, though it reads 1.00", {Row(440.0, 1.004)}, 0.0, said + "1.00" + advice},
        {"a stray overtone without a target", {Row(440.0, 0.1), Row(1000.0, 7.0)}, 0.0, ""},
        {"hum below the bar is not shown large", {Row(50.0, 9.0, 0.0, true), Row(440.0, 0.3)}, 0.0, ""},
        {"the largest of the targets", {Row(440.0, 0.5, 1.0), Row(1760.0, 2.25, 4.0), Row(4400.0, 1.75, 10.0)}, 0.0,
         said + "2.25" + advice},
        {"against the note, the fundamental rather than the lowest",
         {Row(300.0, 4.0), Row(440.0, 1.25, 1.0), Row(1760.0, 0.5, 4.0)}, 440.0, said + "1.25" + advice},
        {"against the note, a partial that answers nothing", {Row(300.0, 4.0), Row(440.0, 0.2, 1.0)}, 440.0, ""},
    };
    for (const Judged& c : cases) {
        SCOPED_TRACE(c.name);
        const cWarning warning = cAnalysis::Uncertain(c.partials, c.intended);
        EXPECT_EQ(warning.message, c.message);
        // An absent warning is one whose code and message are both empty, so the two have to
        // agree.
        EXPECT_EQ(warning.code, c.message.empty() ? "" : "uncertain");
    }
}

TEST(Analysis, TheNoteShownLargeIsTheFundamentalOrTheLowestThatIsNoHum)
{
    // The rows are kept in a named vector because Shown returns a pointer into the one it is
    // given, and the checks compare addresses.
    const std::vector<cPartial> partials = {Row(50.0, 0.0, 0.0, true), Row(300.0, 0.0), Row(440.0, 0.0, 1.0)};
    EXPECT_EQ(cAnalysis::Shown(partials, 0.0), &partials[1]);
    EXPECT_EQ(cAnalysis::Shown(partials, 440.0), &partials[2]);
    // With an intended note but no row answering 1x, nothing is shown; the 300 Hz row must not
    // step in. Without a note, hum alone gives nothing either.
    EXPECT_EQ(cAnalysis::Shown({partials[0], partials[1]}, 440.0), nullptr);
    EXPECT_EQ(cAnalysis::Shown({partials[0]}, 0.0), nullptr);
}

} // namespace
