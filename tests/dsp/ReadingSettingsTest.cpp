/*
 * Tests the rules for reading settings and the reader that applies them. A shared table of typed
 * values goes through the range checks and, for the FFT size and the pitch, through Check(). Then
 * one field at a time is spoiled, and both Check() and the cReader constructor must object. Last,
 * one reader goes through a chain of Apply calls, each building on the settings before, and its
 * reading is compared with an analysis set up by hand.
 */
#include "dsp/Reader.h"
#include "dsp/ReadingSettings.h"
#include "dsp/Signals.h"
#include "support/SettingCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

TEST(ReadingSettings, TakesWhatTheProgramOffersAndNothingElse)
{
    for (const zelomar::test::SettingCase& c : zelomar::test::kSettingCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        const double value = std::strtod(c.text, nullptr);
        cReadingSettings settings;
        const std::string key = c.key;
        if (key == "fftSize") {
            EXPECT_EQ(cReadingSettings::IsFftSize(value), c.taken);
            settings.fftSize = static_cast<uint32_t>(value);
            // The cast drops a fraction, so 16384.5 would reach Check() as the good size 16384.
            // Check() is therefore compared only for whole numbers, while IsFftSize sees the value
            // as typed.
            if (value == static_cast<uint32_t>(value)) {
                EXPECT_EQ(settings.Check().empty(), c.taken) << settings.Check();
            }
        } else if (key == "referencePitch") {
            EXPECT_EQ(cReadingSettings::IsReferencePitch(value), c.taken);
            settings.referencePitch = value;
            EXPECT_EQ(settings.Check().empty(), c.taken) << settings.Check();
        } else if (key == "levelFloor") {
            // Infinity is how a reading says "no floor"; as a typed value it is refused.
            EXPECT_EQ(cReadingSettings::IsLevelFloor(value) && value != cReadingSettings::kNoLevelFloor, c.taken);
        }
    }
}

TEST(ReadingSettings, CheckNamesWhatIsWrong)
{
    struct Case
    {
        const char* what;
        void (*spoil)(cReadingSettings&);
        const char* named;
    };
    // The ratio rows each break one rule: {2, 4} rises but does not begin at 1, {1, 4, 3} begins
    // at 1 but falls, and 1 to 9 does both right, which leaves only the count to refuse. NaN has
    // rows of its own because it compares false with every bound, so a plain test for too low or
    // too high lets it pass.
    const Case cases[] = {
        {"no rate", [](cReadingSettings& s) { s.sampleRate = 0; }, "Abtastrate"},
        {"rate too high", [](cReadingSettings& s) { s.sampleRate = 2000000; }, "Abtastrate"},
        {"size", [](cReadingSettings& s) { s.fftSize = 6; }, "FFT-Größe"},
        {"window", [](cReadingSettings& s) { s.window = 3; }, "FFT-Fenster"},
        {"pitch", [](cReadingSettings& s) { s.referencePitch = 0.0; }, "Kammerton"},
        {"first ratio", [](cReadingSettings& s) { s.targetRatios = {2.0, 4.0}; }, "Stimmziel"},
        {"falling ratios", [](cReadingSettings& s) { s.targetRatios = {1.0, 4.0, 3.0}; }, "Stimmziel"},
        {"too many ratios", [](cReadingSettings& s) { s.targetRatios = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }, "Stimmziel"},
        {"floor", [](cReadingSettings& s) { s.levelFloor = 30.0; }, "Mindestpegel"},
        {"negative note", [](cReadingSettings& s) { s.intendedNote = -349.0; }, "Sollton"},
        {"no number for a note", [](cReadingSettings& s) { s.intendedNote = std::nan(""); }, "Sollton"},
        {"clock far too fast", [](cReadingSettings& s) { s.clockPpm = 2000.5; }, "Uhrkorrektur"},
        {"clock far too slow", [](cReadingSettings& s) { s.clockPpm = -2500.0; }, "Uhrkorrektur"},
        {"no number for a clock", [](cReadingSettings& s) { s.clockPpm = std::nan(""); }, "Uhrkorrektur"},
        {"endless clock", [](cReadingSettings& s) { s.clockPpm = HUGE_VAL; }, "Uhrkorrektur"},
        {"room too warm", [](cReadingSettings& s) { s.temperature = 50.5; }, "Raumtemperatur"},
        {"room too cold", [](cReadingSettings& s) { s.temperature = -21.0; }, "Raumtemperatur"},
        {"no number for a room", [](cReadingSettings& s) { s.temperature = std::nan(""); }, "Raumtemperatur"},
        {"room below all", [](cReadingSettings& s) { s.temperature = -HUGE_VAL; }, "Raumtemperatur"},
        {"reference too warm", [](cReadingSettings& s) { s.referenceTemperature = 51.0; }, "Bezugstemperatur"},
        {"no reference", [](cReadingSettings& s) { s.referenceTemperature = HUGE_VAL; }, "Bezugstemperatur"},
        {"coefficient beyond a bar's", [](cReadingSettings& s) { s.centsPerDegree = -5.5; }, "Temperaturbeiwert"},
        {"no number for a coefficient", [](cReadingSettings& s) { s.centsPerDegree = std::nan(""); },
         "Temperaturbeiwert"},
    };
    // If the defaults failed, a message below could not be laid to the spoiled field.
    EXPECT_EQ(cReadingSettings().Check(), "");
    for (const Case& c : cases) {
        cReadingSettings settings;
        c.spoil(settings);
        EXPECT_NE(settings.Check().find(c.named), std::string::npos) << c.what << ": " << settings.Check();
        // The braces matter: cReader(settings) as a statement would declare a new variable called
        // settings instead of building a reader from these.
        EXPECT_THROW(cReader{settings}, std::invalid_argument) << c.what;
    }
}

TEST(Reader, RebuildsOnlyWhatAChangeAsksFor)
{
    cReadingSettings settings;
    cReader reader(settings);
    const cFFT* engine = reader.m_fft.get();
    const cNoteTable* notes = reader.m_noteTable.get();

    settings.fineFrequency = true;
    settings.levelFloor = 40.0;
    settings.targetRatios = {1.0, 4.0, 10.0};
    settings.window = cFFT::Hamming;
    reader.Apply(settings);
    EXPECT_EQ(reader.m_fft.get(), engine);
    EXPECT_EQ(reader.m_noteTable.get(), notes);
    // A Hamming window begins at 0.54 - 0.46 = 0.08, a Hann window at 0 and a rectangular one at
    // 1, so the first value tells which window the unreplaced engine now holds.
    EXPECT_FLOAT_EQ(reader.m_fft->m_window[0], 0.08f);
    EXPECT_TRUE(reader.m_analysis.m_fineFrequency);
    EXPECT_EQ(reader.m_analysis.m_levelFloor, 40.0);
    EXPECT_EQ(reader.m_analysis.m_targetRatios, settings.targetRatios);

    settings.referencePitch = 440.0;
    reader.Apply(settings);
    EXPECT_EQ(reader.m_noteTable->m_referencePitch, 440.0);

    // A window set behind the reader's back is put right by the next Apply.
    reader.m_fft->SetWindow(cFFT::Rectangular);
    // The settings equal those of the last Apply, so an Apply that returned early on equal
    // settings would leave the first value at 1.
    reader.Apply(settings);
    EXPECT_FLOAT_EQ(reader.m_fft->m_window[0], 0.08f);

    settings.fftSize = 16384;
    settings.sampleRate = 44100;
    reader.Apply(settings);
    EXPECT_EQ(reader.m_fft->m_fftSize, 16384u);
    EXPECT_EQ(reader.m_fft->m_sampleRate, 44100);
    EXPECT_FLOAT_EQ(reader.m_fft->m_window[0], 0.08f);

    // The reading is the analysis of the same engine, notes and options.
    const std::vector<double> capture = signals::Make(signals::Kind::StruckBar, 16384);
    // Make samples at 48000 per second while this engine counts 44100, so the 440 Hz partial lies
    // at 440 * 44100 / 48000 = 404.25 Hz here. The comparison still holds, as both analyses take
    // the same capture and rate.
    reader.Read(capture);
    cFFT fft(44100, 16384);
    fft.SetWindow(cFFT::Hamming);
    cAnalysis analysis;
    analysis.m_fineFrequency = true;
    analysis.m_levelFloor = 40.0;
    analysis.m_targetRatios = settings.targetRatios;
    analysis.Run(capture, fft, cNoteTable(440.0));
    ASSERT_EQ(reader.m_analysis.m_partials.size(), analysis.m_partials.size());
    for (std::size_t k = 0; k < analysis.m_partials.size(); ++k) {
        EXPECT_EQ(reader.m_analysis.m_partials[k].frequency, analysis.m_partials[k].frequency);
        EXPECT_EQ(reader.m_analysis.m_partials[k].targetCentText, analysis.m_partials[k].targetCentText);
    }
}

} // namespace
