// The tuning session alone, linked without the toolkit: what it reads, stores and advises,
// and how it lives through a lost device. Captures are handed to its recorder as the
// device would complete them, except where the sound server itself is the point.
#include "session/Session.h"

#include "dsp/Signals.h"
#include "support/Audio.h"
#include "support/Bars.h"
#include "support/PulseServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

using zelomar::test::ShapedBar;

// A strike of a bar with these partials: the first one loudest, each dying faster than the last.
std::vector<double> BarStrike(const std::vector<double>& frequencies, uint32_t seed)
{
    std::vector<signals::Partial> partials;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        partials.push_back({frequencies[i], 0.5 / static_cast<double>(i + 1), 1.5 * static_cast<double>(i + 1)});
    return signals::Strike(partials, 65536, 70.0, seed);
}

struct Heard
{
    bool provisional = false;
    cReadingSettings settings;
    std::vector<cPartial> partials;
    bool hasStep = false;
    cBarStep step;
    int64_t storedId = 0;
};

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session.m_onStrike = [this](const cSession::cStrike& strike) {
            m_heard.push_back({strike.provisional, strike.settings, strike.analysis->m_partials, strike.hasStep,
                               strike.step, strike.storedId});
        };
        m_session.m_onStatus = [this](const std::string& message) { m_said.push_back(message); };
    }

    void TearDown() override
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // Ticks the session until `done` holds; false when it does not within the time given.
    bool TickUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_session.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The capture as the device completes it, and the session's reading of it.
    bool Strike(const std::vector<double>& capture)
    {
        const std::size_t before = m_heard.size();
        m_session.m_input.m_recorder->PutCapture(capture);
        return TickUntil([&] { return m_heard.size() > before && !m_heard.back().provisional; });
    }

    std::string Folder()
    {
        m_folder = "/tmp/zelomar-session-" + std::to_string(getpid());
        std::filesystem::create_directories(m_folder);
        return m_folder;
    }

    cSession m_session;
    std::vector<Heard> m_heard;
    std::vector<std::string> m_said;
    std::string m_folder;
};

// What the session reads is what the engine reads under the same settings; a change of a
// setting reads the strike shown again, as the window does.
TEST_F(Session, ReadsEachStrikeAndReadsItAgainUnderNewSettings)
{
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    ASSERT_EQ(m_session.SetReading(settings), "");
    const std::vector<double> capture = BarStrike({523.0, 2092.0, 5230.0}, 1);
    ASSERT_TRUE(Strike(capture));

    auto expectReadAs = [&](const cReadingSettings& reading) {
        cReader reader(reading);
        reader.Read(capture);
        const std::vector<cPartial>& expected = reader.m_analysis.m_partials;
        const Heard& heard = m_heard.back();
        EXPECT_TRUE(heard.settings == reading);
        ASSERT_EQ(heard.partials.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(heard.partials[k].frequency, expected[k].frequency) << k;
            EXPECT_EQ(heard.partials[k].noteText, expected[k].noteText) << k;
            EXPECT_EQ(heard.partials[k].centText, expected[k].centText) << k;
        }
    };
    expectReadAs(settings);

    const std::size_t heard = m_heard.size();
    settings.referencePitch = 390.0;  // outside the range: refused, nothing read again
    EXPECT_NE(m_session.SetReading(settings), "");
    EXPECT_EQ(m_heard.size(), heard);
    settings.referencePitch = 440.0;
    ASSERT_EQ(m_session.SetReading(settings), "");
    ASSERT_EQ(m_heard.size(), heard + 1);
    expectReadAs(settings);
    EXPECT_NE(m_heard[heard].partials[0].centText, m_heard[heard - 1].partials[0].centText);

    // Samples that came otherwise (a recording, a stored strike) under settings of their own:
    // read as under them, and the live engine keeps its transform for the next strike.
    cReadingSettings other = settings;
    other.fftSize = 32768;
    const cReader& read = m_session.Read(capture, other);
    cReader fresh(other);
    fresh.Read(capture);
    ASSERT_EQ(read.m_analysis.m_partials.size(), fresh.m_analysis.m_partials.size());
    for (std::size_t k = 0; k < fresh.m_analysis.m_partials.size(); ++k)
        EXPECT_EQ(read.m_analysis.m_partials[k].frequency, fresh.m_analysis.m_partials[k].frequency) << k;
    EXPECT_TRUE(m_session.m_reader.m_settings == settings);
    EXPECT_EQ(&m_session.Read(capture, settings), &m_session.m_reader);

    // A capture cut short by a restart holds too few samples to be read.
    m_session.m_input.m_recorder->PutCapture(std::vector<double>(capture.begin(), capture.begin() + 1000));
    EXPECT_TRUE(TickUntil([&] { return !m_session.m_input.m_recorder->HasCapture(); }));
    EXPECT_EQ(m_heard.size(), heard + 1);
}

// Each strike goes into the project under its bar, read against the bar's note and target; the
// bar's next step follows from the bar as it is after the cut the maker made.
TEST_F(Session, StoresEachStrikeAndTheStepFollowsTheCut)
{
    const std::string path = Folder() + "/Marimba.zelomar";
    ASSERT_EQ(m_session.OpenProject(path), "");
    std::string error;
    ASSERT_TRUE(m_session.m_project->StoreBar(ShapedBar("F4", "F4"), error)) << error;
    EXPECT_FALSE(m_session.PutOnBench("G4"));
    ASSERT_TRUE(m_session.PutOnBench("f4"));
    m_session.m_storeUnder = "F4";
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    ASSERT_EQ(m_session.SetReading(settings), "");
    const double f4 = cNoteTable(settings.referencePitch).Find("F4")->frequency;
    const std::vector<double> rough = {f4 * std::pow(2.0, 80.0 / 1200.0), 4.2 * f4, 9.5 * f4};

    ASSERT_TRUE(Strike(BarStrike(rough, 1)));
    const Heard first = m_heard.back();
    EXPECT_EQ(first.settings.intendedNote, f4);
    EXPECT_EQ(first.settings.targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    ASSERT_TRUE(first.hasStep);
    ASSERT_FALSE(first.step.cuts.empty());
    EXPECT_NEAR(first.step.cents[0], 80.0, 1.0);

    cBarStepMade made;
    made.cuts = first.step.cuts;
    made.trimEachEnd = first.step.trimEachEnd;
    ASSERT_EQ(m_session.RecordStep(made), "");
    ASSERT_EQ(m_session.m_bar.history.size(), 1u);

    // The same sound from the bar after the cut: the model has the cut, so another step.
    ASSERT_TRUE(Strike(BarStrike(rough, 2)));
    const Heard second = m_heard.back();
    ASSERT_TRUE(second.hasStep);
    EXPECT_NE(second.step.predicted, first.step.predicted);

    // Both on disk, under the bar, each knowing how many steps came before it.
    cProject reopened;
    ASSERT_TRUE(reopened.Open(path, error)) << error;
    const std::vector<cStoredStrike> strikes = reopened.StrikesOf("F4");
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[0].id, first.storedId);
    EXPECT_EQ(strikes[0].barSteps, 0);
    EXPECT_EQ(strikes[1].barSteps, 1);
    ASSERT_EQ(strikes[1].rows.size(), second.partials.size());
    EXPECT_EQ(strikes[1].rows[0].frequencyHz, second.partials[0].frequency);
    EXPECT_TRUE(strikes[1].settings == second.settings);
    EXPECT_EQ(m_session.m_bar.history[0].centsBefore, first.step.cents);

    // The cut taken back is the bar as it was: the first strike asks for its step again, to
    // the bit.
    ASSERT_EQ(m_session.UndoStep(), "");
    EXPECT_TRUE(m_session.m_bar.history.empty());
    const cBarStep again = m_session.StepOf(first.settings, first.partials);
    EXPECT_EQ(again.cents, first.step.cents);
    EXPECT_EQ(again.predicted, first.step.predicted);
    EXPECT_EQ(again.trimEachEnd, first.step.trimEachEnd);
    ASSERT_EQ(again.cuts.size(), first.step.cuts.size());
    for (std::size_t k = 0; k < again.cuts.size(); ++k) {
        EXPECT_EQ(again.cuts[k].from, first.step.cuts[k].from);
        EXPECT_EQ(again.cuts[k].depth, first.step.cuts[k].depth);
    }
    EXPECT_NE(m_session.UndoStep(), "") << "nothing left to take back";

    // Without fine frequency the step would miss by cents: none is given.
    settings.fineFrequency = false;
    ASSERT_EQ(m_session.SetReading(settings), "");
    EXPECT_FALSE(m_heard.back().hasStep);
}

// Tuned to 1 : 4 : 10, the rosewood bar's torsion 2 lies 90 cents below its 10x partial: each
// strike's step names it with its levers. The same bar tuned to 1 : 4 has no mode that near.
TEST_F(Session, AStrikesStepNamesAModeThatCollidesWithATunedPartial)
{
    ASSERT_EQ(m_session.OpenProject(Folder() + "/Marimba.zelomar"), "");
    std::string error;
    cBar twoPartials = ShapedBar("F4 1:4", "F4");
    twoPartials.ratios = {1.0, 4.0};
    ASSERT_TRUE(m_session.m_project->StoreBar(ShapedBar("F4", "F4"), error)) << error;
    ASSERT_TRUE(m_session.m_project->StoreBar(twoPartials, error)) << error;
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    ASSERT_EQ(m_session.SetReading(settings), "");
    const double f4 = cNoteTable(settings.referencePitch).Find("F4")->frequency;

    ASSERT_TRUE(m_session.PutOnBench("F4"));
    ASSERT_TRUE(Strike(BarStrike({f4, 4.0 * f4, 10.0 * f4}, 4)));
    const cBarStep& step = m_heard.back().step;
    ASSERT_TRUE(m_heard.back().hasStep);
    ASSERT_EQ(step.collisions.size(), 1u);
    const cBarCollision& c = step.collisions[0];
    EXPECT_EQ(c.mode.kind, cBarMode::Torsion);
    EXPECT_EQ(c.mode.order, 2);
    EXPECT_EQ(c.partialRatio, 10.0);
    EXPECT_NEAR(c.partialFrequency, 10.0 * f4, 0.05);
    EXPECT_LT(c.cents, -50.0);
    ASSERT_EQ(c.levers.size(), 2u);
    EXPECT_GT(c.levers[0].modeCents, 0.0) << "narrower at mid-length, torsion 2 rises";
    EXPECT_EQ(c.levers[0].partialCents.size(), 3u);

    ASSERT_TRUE(m_session.PutOnBench("F4 1:4"));
    ASSERT_TRUE(Strike(BarStrike({f4, 4.0 * f4}, 5)));
    ASSERT_TRUE(m_heard.back().hasStep);
    EXPECT_TRUE(m_heard.back().step.collisions.empty());
}

// A corner strike of a bar whose E/G is twice its preset's: the session names its torsion 1,
// measures the E/G from it, keeps it with the bar in the project, and reads the strike and
// predicts the modes from then on with it.
TEST_F(Session, ACornerStrikeMeasuresTheBarsEOverGAndKeepsIt)
{
    const std::string path = Folder() + "/Marimba.zelomar";
    ASSERT_EQ(m_session.OpenProject(path), "");
    std::string error;
    ASSERT_TRUE(m_session.m_project->StoreBar(ShapedBar("Fis3", "Fis3"), error)) << error;
    ASSERT_TRUE(m_session.PutOnBench("Fis3"));
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    ASSERT_EQ(m_session.SetReading(settings), "");
    EXPECT_FALSE(m_session.ReadingInUse().barEOverGMeasured);
    ASSERT_FALSE(m_session.ReadingInUse().barModes.empty());

    cBarModel truth = m_session.m_bar.Model();
    truth.m_eOverG = 12.0;
    const double fundamental = cNoteTable(settings.referencePitch).Find("Fis3")->frequency * std::pow(2.0, 30.0 / 1200.0);
    const double scale = fundamental / truth.Solve(1).frequencies[0];
    const double torsion1 = scale * truth.SolveTorsion(1).frequencies[0];
    const std::vector<double> bending = truth.Solve(3).frequencies;
    const std::vector<signals::Partial> corner = {{scale * bending[0], 0.3, 2.0},
                                                  {torsion1, 0.3, 3.0},
                                                  {scale * bending[1], 0.15, 4.0},
                                                  {scale * bending[2], 0.05, 6.0}};
    ASSERT_TRUE(Strike(signals::Strike(corner, 65536, 70.0, 3)));

    EXPECT_NEAR(m_session.m_bar.eOverGMeasured, 12.0, 0.05);
    const Heard& heard = m_heard.back();
    EXPECT_TRUE(heard.settings.barEOverGMeasured) << "read again with the E/G measured";
    bool named = false;
    for (const cPartial& p : heard.partials)
        named = named || (p.modeText == "Torsion 1" && std::fabs(p.frequency / torsion1 - 1.0) < 1e-3);
    EXPECT_TRUE(named);
    EXPECT_TRUE(heard.hasStep);
    for (const cBarMode& mode : m_session.ReadingInUse().barModes) {
        if (mode.kind == cBarMode::Torsion && mode.order == 1) {
            EXPECT_NEAR(mode.ratio, torsion1 / (scale * bending[0]), 1e-3);
        }
    }

    cProject reopened;
    ASSERT_TRUE(reopened.Open(path, error)) << error;
    cBar stored;
    ASSERT_TRUE(reopened.FindBar("Fis3", stored));
    EXPECT_EQ(stored.eOverGMeasured, m_session.m_bar.eOverGMeasured);
}

// The room's temperature converts the strikes of a bar whose material is known, by its
// coefficient, and only those: the step is that of the bar as at the reference temperature,
// and the strike is stored with both temperatures.
TEST_F(Session, ABarOfKnownMaterialIsReadAsAtTheReferenceTemperature)
{
    const std::string path = Folder() + "/Marimba.zelomar";
    ASSERT_EQ(m_session.OpenProject(path), "");
    std::string error;
    ASSERT_TRUE(m_session.m_project->StoreBar(ShapedBar("F4", "F4"), error)) << error;
    cBar own = ShapedBar("G4", "G4");
    own.preset.clear();
    own.density = 1082.0;
    own.eOverG = 6.0;
    ASSERT_TRUE(m_session.m_project->StoreBar(own, error)) << error;
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    ASSERT_EQ(m_session.SetReading(settings), "");
    const double f4 = cNoteTable(settings.referencePitch).Find("F4")->frequency;
    const std::vector<double> capture = BarStrike({f4 * std::pow(2.0, 30.0 / 1200.0), 4.1 * f4, 9.7 * f4}, 3);

    ASSERT_TRUE(m_session.PutOnBench("F4"));
    ASSERT_TRUE(Strike(capture));
    const Heard plain = m_heard.back();
    ASSERT_TRUE(plain.hasStep);

    settings.temperature = 30.0;
    m_session.m_storeUnder = "F4";
    ASSERT_EQ(m_session.SetReading(settings), "");
    const Heard warm = m_heard.back();
    EXPECT_EQ(warm.settings.centsPerDegree, -0.9) << "the preset's";
    EXPECT_EQ(warm.settings.temperature, 30.0);
    EXPECT_EQ(warm.settings.referenceTemperature, 20.0);
    ASSERT_EQ(warm.partials.size(), plain.partials.size());
    EXPECT_NEAR(1200.0 * std::log2(warm.partials[0].frequency / plain.partials[0].frequency), 9.0, 1e-9);
    ASSERT_TRUE(warm.hasStep);
    ASSERT_EQ(warm.step.cents.size(), plain.step.cents.size());
    for (std::size_t k = 0; k < warm.step.cents.size(); ++k)
        EXPECT_NEAR(warm.step.cents[k] - plain.step.cents[k], 9.0, 1e-6) << k;
    cStoredStrike stored;
    ASSERT_TRUE(m_session.m_project->Load(warm.storedId, stored));
    EXPECT_EQ(stored.settings.temperature, 30.0);
    EXPECT_EQ(stored.settings.referenceTemperature, 20.0);
    EXPECT_EQ(stored.settings.centsPerDegree, -0.9);
    EXPECT_EQ(stored.rows[0].frequencyHz, warm.partials[0].frequency);

    // Of unknown material, and with nothing on the bench: as read, never with a made-up
    // coefficient.
    m_session.m_storeUnder.clear();
    for (const bool bench : {true, false}) {
        if (bench)
            ASSERT_TRUE(m_session.PutOnBench("G4"));
        else
            m_session.ClearBench();
        ASSERT_TRUE(Strike(capture));
        const Heard heard = m_heard.back();
        EXPECT_EQ(heard.settings.centsPerDegree, 0.0) << bench;
        ASSERT_EQ(heard.partials.size(), plain.partials.size());
        for (std::size_t k = 0; k < plain.partials.size(); ++k)
            EXPECT_EQ(heard.partials[k].frequency, plain.partials[k].frequency) << bench << " " << k;
    }
}

// The device taken away and brought back, as a pulled and replugged USB microphone: the
// session says so each time and reads the next strike from it.
TEST_F(Session, ALostDeviceIsToldAndFoundAgain)
{
    zelomar::test::PulseServer server;
    ASSERT_TRUE(server.Start());
    server.Use();
    cReadingSettings settings;
    settings.fftSize = 32768;
    ASSERT_EQ(m_session.SetReading(settings), "");
    ASSERT_EQ(m_session.Start("", 48000), "");
    m_session.SetLevel(0.5);
    ASSERT_TRUE(TickUntil([&] { return m_session.m_input.m_recorder->m_received.load() > 48000; }));

    ASSERT_TRUE(server.UnloadSink());
    ASSERT_TRUE(TickUntil([&] { return !m_said.empty() && m_said.back() == cInput::kSilentText; }));
    const int attempts = m_session.m_input.m_reconnects;
    EXPECT_TRUE(TickUntil([&] { return m_session.m_input.m_reconnects >= attempts + 1; }));

    ASSERT_TRUE(server.LoadSink());
    ASSERT_TRUE(TickUntil([&] { return m_session.m_input.m_problem.empty(); }));
    EXPECT_EQ(m_said.back(), "Eingabegerät liefert wieder");

    const std::vector<int16_t> played = zelomar::test::StruckBar({442.0, 1768.0}, 0.9, 48000, 24000, 48000);
    const std::string wav = zelomar::test::TempPath("session-strike.wav");
    zelomar::test::WriteWav(wav, played, 48000);
    // The silence before the strike has reached the device.
    const uint64_t received = m_session.m_input.m_recorder->m_received.load();
    ASSERT_TRUE(TickUntil([&] { return m_session.m_input.m_recorder->m_received.load() > received + 36000; }));
    std::thread player([&] { zelomar::test::PlayWav(wav); });
    // Under AddressSanitizer on a loaded machine, a capture without partials came once
    // before the strike's, from the stream as it came back: the strike is the one read with
    // partials.
    const bool read = TickUntil([&] { return !m_heard.empty() && !m_heard.back().partials.empty(); });
    player.join();
    std::remove(wav.c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(m_heard.back().partials[0].noteText, "A4");
}

}  // namespace
