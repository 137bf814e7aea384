#include "audio/AudioRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

namespace {

using Block = std::vector<sf::Int16>;

constexpr sf::Int16 kLoud = 20000;  // 0.61, above the 0.5 trigger level

// Samples first, first + 1, ... : quiet, and each one recognisable in a capture.
Block Ramp(int first, int count)
{
    Block block;
    for (int i = 0; i < count; ++i)
        block.push_back(static_cast<sf::Int16>(first + i));
    return block;
}

Block Join(std::initializer_list<Block> parts)
{
    Block all;
    for (const Block& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<double> Converted(const Block& block)
{
    std::vector<double> x;
    for (sf::Int16 s : block)
        x.push_back(s / 32768.0);
    return x;
}

std::vector<double> Take(cAudioRecorder& recorder)
{
    std::vector<double> capture;
    recorder.TakeCapture(capture);
    return capture;
}

struct Step
{
    enum Kind { Feed, TakeCapture, Restart, SetLength } kind;
    Block block = {};
    int32_t length = 0;
};

struct Case
{
    const char* name;
    int32_t captureLength;
    float threshold;
    std::vector<Step> steps;
    cAudioRecorder::State state;
    bool ready;
    Block buffer;  // as 16-bit samples
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

Step Feed(Block block) { return {Step::Feed, std::move(block)}; }
Step TakeIt() { return {Step::TakeCapture}; }
Step Restart() { return {Step::Restart}; }
Step Length(int32_t length) { return {Step::SetLength, {}, length}; }

class RecorderStateMachine : public ::testing::TestWithParam<Case> {};

TEST_P(RecorderStateMachine, Blocks)
{
    const Case& c = GetParam();
    cAudioRecorder recorder;
    recorder.m_captureLength = c.captureLength;
    recorder.m_threshold = c.threshold;
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::Feed:
            EXPECT_TRUE(recorder.onProcessSamples(step.block.data(), step.block.size()));
            break;
        case Step::TakeCapture:
            Take(recorder);
            break;
        case Step::Restart:
            // What start does before its capture thread runs.
            EXPECT_TRUE(recorder.onStart());
            break;
        case Step::SetLength:
            recorder.m_captureLength = step.length;
            break;
        }
    }
    EXPECT_EQ(recorder.m_state, c.state);
    EXPECT_EQ(recorder.m_captureReady, c.ready);
    EXPECT_EQ(recorder.m_captureBuffer, Converted(c.buffer));
    EXPECT_LE(recorder.m_preTrigger.size(),
              static_cast<std::size_t>(static_cast<float>(recorder.m_captureLength) * 0.1f));
}

const Case kCases[] = {
    {"trigger mid-block: the last P = 204 samples end with the trigger, then what follows",
     2048, 0.5f,
     {Feed(Ramp(1, 500)), Feed(Join({Ramp(501, 100), {kLoud}, Ramp(601, 2000)}))},
     cAudioRecorder::Waiting, true,
     Join({Ramp(398, 203), {kLoud}, Ramp(601, 1844)})},
    {"a sample equal to the threshold triggers; after start the ring is short",
     2048, 0.5f, {Feed({1, 2, 16384, 3})},
     cAudioRecorder::Capturing, false, {1, 2, 16384, 3}},
    {"just below the threshold does not", 2048, 0.5f, {Feed({1, 16383, -16383})},
     cAudioRecorder::Waiting, false, {}},
    {"with a full ring of 6553 the trigger stands at index 6552",
     65536, 0.5f, {Feed(Ramp(1, 10000)), Feed({kLoud})},
     cAudioRecorder::Capturing, false, Join({Ramp(10000 - 6551, 6552), {kLoud}})},
    {"P = 0: the triggering sample starts the capture once", 8, 0.5f,
     {Feed({1, kLoud, 2, 3, 4, 5, 6, 7, 8, 9})},
     cAudioRecorder::Waiting, true, {kLoud, 2, 3, 4, 5, 6, 7, 8}},
    {"threshold 0: every sample triggers, captures follow each other", 8, 0.0f,
     {Feed(Ramp(1, 9)), TakeIt(), Feed(Ramp(20, 3))},
     cAudioRecorder::Capturing, false, {20, 21, 22}},
    {"above 1.0 nothing triggers", 2048, 1.01f, {Feed({-32768, 32767, 0})},
     cAudioRecorder::Waiting, false, {}},
    {"at 1.0 only -32768 triggers", 8, 1.0f, {Feed({32767, 1, -32768, 2})},
     cAudioRecorder::Capturing, false, {-32768, 2}},
    {"full exactly at a block's end: the next block completes it and is dropped", 2048, 0.5f,
     {Feed(Join({{kLoud}, Ramp(1, 2047)})), Feed(Ramp(3000, 10))},
     cAudioRecorder::Waiting, true, Join({{kLoud}, Ramp(1, 2047)})},
    {"full, not yet completed", 2048, 0.5f, {Feed(Join({{kLoud}, Ramp(1, 2047)}))},
     cAudioRecorder::Capturing, false, Join({{kLoud}, Ramp(1, 2047)})},
    {"a second strike before the hand-over grows the capture by the ring", 2048, 0.5f,
     {Feed(Join({{kLoud}, Ramp(1, 2048)})), Feed({5, 6, kLoud, 7, 8})},
     cAudioRecorder::Capturing, true, Join({{kLoud}, Ramp(1, 2047), {5, 6, kLoud}})},
    {"after that hand-over the next capture starts without pre-trigger or trigger", 2048, 0.5f,
     {Feed(Join({{kLoud}, Ramp(1, 2048)})), Feed({5, 6, kLoud, 7, 8}), Feed({9}), TakeIt(),
      Feed({10, 11, 12})},
     cAudioRecorder::Capturing, false, {10, 11, 12}},
    {"a restart with a completed capture pending hands nothing over", 2048, 0.5f,
     {Feed(Join({{kLoud}, Ramp(1, 2048)})), Restart()},
     cAudioRecorder::Waiting, false, {}},
    {"a restart during a capture continues it into the emptied buffer", 2048, 0.5f,
     {Feed(Join({{kLoud}, Ramp(1, 10)})), Restart(), Feed({40, 41})},
     cAudioRecorder::Capturing, false, {40, 41}},
    {"a shorter capture length trims the ring to the new P", 65536, 0.5f,
     {Feed(Ramp(1, 7000)), Length(2048), Feed({kLoud})},
     cAudioRecorder::Capturing, false, Join({Ramp(7000 - 202, 203), {kLoud}})},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecorderStateMachine, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

// The live readings: each block's peak as the capture converts it, and how much of the
// capture under way is collected.
TEST(Recorder, PublishesEachBlocksPeakAndTheProgress)
{
    cAudioRecorder recorder;
    recorder.m_captureLength = 2048;
    recorder.m_threshold = 0.5f;
    EXPECT_EQ(recorder.m_inputPeak.load(), 0.0f);
    EXPECT_EQ(recorder.m_collected.load(), 0u);

    const std::pair<Block, float> peaks[] = {
        {{0, 3, -9830, 200}, 9830 / 32768.0f},  // 0.3 of full scale, the 16-bit step it lies on
        {{0, 0, 0}, 0.0f},
        {{-32768, 5}, 1.0f},
        {{32767}, 32767 / 32768.0f},
    };
    for (const auto& [block, peak] : peaks) {
        recorder.onProcessSamples(block.data(), block.size());
        EXPECT_EQ(recorder.m_inputPeak.load(), peak);
    }
    // Waiting for a strike: nothing collected. (The -32768 above triggered a capture.)
    cAudioRecorder quiet;
    quiet.m_captureLength = 2048;
    quiet.m_threshold = 0.5f;
    quiet.onProcessSamples(Ramp(1, 300).data(), 300);
    EXPECT_EQ(quiet.m_collected.load(), 0u);
    const Block strike = Join({{kLoud}, Ramp(1, 999)});
    quiet.onProcessSamples(strike.data(), strike.size());
    EXPECT_EQ(quiet.m_collected.load(), 204u + 999u);  // the ring up to the trigger, the rest
    const Block rest = Ramp(2000, 1000);
    quiet.onProcessSamples(rest.data(), rest.size());
    EXPECT_EQ(quiet.m_collected.load(), 2048u);  // complete, waiting for the hand-over
    EXPECT_EQ(Take(quiet).size(), 2048u);
    EXPECT_EQ(quiet.m_collected.load(), 0u);
}

// Quiet for so many samples, then loud for so many, and so on, in blocks of 480 samples
// (10 ms at 48 kHz) as the capture thread delivers them.
struct Retrigger
{
    const char* name;
    std::vector<std::pair<int, int>> quietThenLoud;
    uint32_t quietLength;
    int captures;
    // Whether every capture starts at an onset: the sample before its trigger is quiet.
    bool atOnsets;
};

void PrintTo(const Retrigger& r, std::ostream* os)
{
    *os << r.name << (r.quietLength ? ", waiting for the tail" : ", retriggering at once");
}

class RecorderRetrigger : public ::testing::TestWithParam<Retrigger> {};

TEST_P(RecorderRetrigger, Captures)
{
    const Retrigger& r = GetParam();
    Block signal;
    for (const auto& [quiet, loud] : r.quietThenLoud) {
        signal.insert(signal.end(), static_cast<std::size_t>(quiet), sf::Int16{100});
        signal.insert(signal.end(), static_cast<std::size_t>(loud), kLoud);
    }
    cAudioRecorder recorder;
    recorder.m_captureLength = 4800;  // 100 ms; the ring holds 480 samples
    recorder.m_threshold = 0.5f;
    recorder.m_quietLength = r.quietLength;
    int captures = 0;
    bool atOnsets = true;
    for (std::size_t from = 0; from < signal.size(); from += 480) {
        const std::size_t count = std::min<std::size_t>(480, signal.size() - from);
        recorder.onProcessSamples(signal.data() + from, count);
        std::vector<double> capture;
        if (recorder.TakeCapture(capture)) {
            ++captures;
            // The trigger is the last sample of the ring; before it, the quiet before the strike.
            atOnsets = atOnsets && capture[478] < 0.5;
        }
    }
    EXPECT_EQ(captures, r.captures);
    EXPECT_EQ(atOnsets, r.atOnsets);
}

// 4800 samples: 100 ms of quiet, as the menu item asks for at 48 kHz. Each strike lasts
// 200 ms, twice the capture.
const Retrigger kRetriggers[] = {
    {"a tone above the level for 3 s", {{4800, 144000}, {48000, 0}}, 0, 28, false},
    {"a tone above the level for 3 s", {{4800, 144000}, {48000, 0}}, 4800, 1, true},
    {"a tail that dips below for 50 ms", {{4800, 9600}, {2400, 9600}, {48000, 0}}, 0, 4, false},
    {"a tail that dips below for 50 ms", {{4800, 9600}, {2400, 9600}, {48000, 0}}, 4800, 1, true},
    {"a new strike after 150 ms of quiet", {{4800, 9600}, {7200, 9600}, {48000, 0}}, 0, 4, false},
    {"a new strike after 150 ms of quiet", {{4800, 9600}, {7200, 9600}, {48000, 0}}, 4800, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Tails, RecorderRetrigger, ::testing::ValuesIn(kRetriggers),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

// The hold-off's rule is "100 ms below the level since the last capture": quiet that came
// before the item was checked counts too.
TEST(Recorder, AHoldOffAskedForLateCountsTheQuietBeforeIt)
{
    for (const int quiet : {24000, 2400}) {
        SCOPED_TRACE(quiet);
        cAudioRecorder recorder;
        recorder.m_captureLength = 4800;
        recorder.m_threshold = 0.5f;
        // A short strike whose capture completes in the quiet after it.
        const Block first = Join({Block(480, kLoud), Block(5000, sf::Int16{100})});
        recorder.onProcessSamples(first.data(), first.size());
        std::vector<double> capture;
        ASSERT_TRUE(recorder.TakeCapture(capture));
        const Block strike(9600, kLoud);
        const Block silence(static_cast<std::size_t>(quiet), sf::Int16{100});
        recorder.onProcessSamples(silence.data(), silence.size());
        recorder.m_quietLength = 4800;
        recorder.onProcessSamples(strike.data(), strike.size());
        EXPECT_EQ(recorder.TakeCapture(capture), quiet >= 4800);
    }
}

TEST(Recorder, ForgettingTheStreamLeavesNothingOfItForTheNextCapture)
{
    cAudioRecorder recorder;
    recorder.m_captureLength = 4800;
    recorder.m_threshold = 0.5f;
    // Before the gap: quiet, then a strike whose capture is under way.
    const Block before = Join({Block(2000, sf::Int16{100}), Block(100, kLoud)});
    recorder.onProcessSamples(before.data(), before.size());
    ASSERT_GT(recorder.m_collected.load(), 0u);
    recorder.ForgetStream();
    EXPECT_EQ(recorder.m_collected.load(), 0u);
    // After it: only what came after, aligned at its own trigger.
    const Block after = Join({Block(1000, sf::Int16{200}), Block(4800, kLoud)});
    recorder.onProcessSamples(after.data(), after.size());
    std::vector<double> capture;
    ASSERT_TRUE(recorder.TakeCapture(capture));
    ASSERT_EQ(capture.size(), 4800u);
    EXPECT_EQ(capture.front(), cStrikeTrigger::FromInt16(200));
    EXPECT_EQ(std::count(capture.begin(), capture.end(), cStrikeTrigger::FromInt16(100)), 0);
}

// The start of a capture under way is copied once it holds its samples up to so many after
// the trigger, once per capture, and it is where the capture itself starts; a restart that
// empties the capture ends it, and a capture no longer than that start gives none.
TEST(Recorder, TheStartOfACaptureIsCopiedOnceWhileItGoesOn)
{
    cAudioRecorder recorder;
    recorder.m_captureLength = 4000;  // 400 samples before the trigger
    recorder.m_threshold = 0.5f;
    const std::size_t after = 1000;
    uint64_t read = 0;
    std::vector<double> start;
    const Block quiet = Ramp(1, 2000);
    recorder.onProcessSamples(quiet.data(), quiet.size());
    EXPECT_FALSE(recorder.CopyStart(after, read, start)) << "no capture under way";
    const Block strike = Join({Block(1, kLoud), Ramp(3000, 998)});
    recorder.onProcessSamples(strike.data(), strike.size());
    EXPECT_FALSE(recorder.CopyStart(after, read, start)) << "one sample short";
    const Block more = Ramp(5000, 100);
    recorder.onProcessSamples(more.data(), more.size());
    ASSERT_TRUE(recorder.CopyStart(after, read, start));
    ASSERT_EQ(start.size(), 400u + after);
    EXPECT_EQ(start[399], cStrikeTrigger::FromInt16(kLoud)) << "the trigger sample ends the part before it";
    EXPECT_TRUE(recorder.StillCapturing(read));
    EXPECT_FALSE(recorder.CopyStart(after, read, start)) << "copied once";

    const Block rest = Ramp(6000, 3000);
    recorder.onProcessSamples(rest.data(), rest.size());
    EXPECT_TRUE(recorder.StillCapturing(read)) << "complete, waiting for its hand-over";
    std::vector<double> capture;
    ASSERT_TRUE(recorder.TakeCapture(capture));
    EXPECT_TRUE(std::equal(start.begin(), start.end(), capture.begin()));
    EXPECT_FALSE(recorder.StillCapturing(read));

    // A restart empties the capture under way: it is no longer the one copied.
    recorder.onProcessSamples(quiet.data(), quiet.size());
    recorder.onProcessSamples(strike.data(), strike.size());
    recorder.onProcessSamples(more.data(), more.size());
    ASSERT_TRUE(recorder.CopyStart(after, read, start));
    recorder.onStart();
    EXPECT_FALSE(recorder.StillCapturing(read));

    // A capture no longer than the start: the whole capture comes as soon.
    cAudioRecorder shortOne;
    shortOne.m_captureLength = 1400;
    shortOne.m_threshold = 0.5f;
    const Block all = Join({quiet, strike, Ramp(5000, 300)});
    shortOne.onProcessSamples(all.data(), all.size());
    uint64_t none = 0;
    EXPECT_FALSE(shortOne.CopyStart(after, none, start));
}

TEST(Recorder, ACaptureAtTheEndsOfTheScaleSeveralInARowIsClipped)
{
    const double low = cStrikeTrigger::FromInt16(INT16_MIN), high = cStrikeTrigger::FromInt16(INT16_MAX);
    const double almost = cStrikeTrigger::FromInt16(INT16_MAX - 1);
    struct Clip
    {
        std::vector<double> capture;
        bool clipped;
    };
    const Clip cases[] = {
        {{}, false},
        {{0.0, high, 0.0, low, 0.0, high, 0.0}, false},  // single true peaks
        {{0.0, high, high, 0.0, low, low, 0.0}, false},
        {{0.0, high, high, high, 0.0}, true},
        {{0.0, low, low, low}, true},
        {{low, high, low, 0.0}, true},  // a square wave at full scale
        {{almost, almost, almost, almost}, false},
    };
    for (const Clip& c : cases)
        EXPECT_EQ(cStrikeTrigger::Clipped(c.capture), c.clipped) << ::testing::PrintToString(c.capture);
}

TEST(Recorder, SaysWhileTheHoldOffWaitsForTheTail)
{
    cAudioRecorder recorder;
    recorder.m_captureLength = 4800;
    recorder.m_threshold = 0.5f;
    recorder.m_quietLength = 4800;
    const Block quiet(1000, sf::Int16{100});
    recorder.onProcessSamples(quiet.data(), quiet.size());
    EXPECT_FALSE(recorder.m_holdingOff.load()) << "nothing to wait for before the first capture";
    const Block strike(4800, kLoud);
    recorder.onProcessSamples(strike.data(), strike.size());
    std::vector<double> capture;
    ASSERT_TRUE(recorder.TakeCapture(capture));
    // The tail rings on above the level, then falls quiet: held off until 4800 quiet samples.
    recorder.onProcessSamples(strike.data(), 2000);
    EXPECT_TRUE(recorder.m_holdingOff.load());
    recorder.onProcessSamples(quiet.data(), quiet.size());
    EXPECT_TRUE(recorder.m_holdingOff.load());
    for (int k = 0; k < 4; ++k)
        recorder.onProcessSamples(quiet.data(), quiet.size());
    EXPECT_FALSE(recorder.m_holdingOff.load());
    recorder.m_quietLength = 0;
    recorder.onProcessSamples(strike.data(), 2000);
    EXPECT_FALSE(recorder.m_holdingOff.load()) << "capturing";
}

TEST(Recorder, ConstructedWaiting)
{
    cAudioRecorder recorder;
    EXPECT_EQ(recorder.m_threshold.load(), 0.0f);
    EXPECT_EQ(recorder.m_captureLength, 65536);
    EXPECT_EQ(recorder.m_state, cAudioRecorder::Waiting);
    EXPECT_FALSE(recorder.m_captureReady);
    EXPECT_EQ(recorder.m_preTriggerFraction, 0.1f);
    EXPECT_TRUE(recorder.m_captureBuffer.empty());
    EXPECT_TRUE(recorder.m_preTrigger.empty());
}

TEST(Recorder, CapturesTakenWhileBlocksArriveAreWhole)
{
    // One thread feeds a counting signal in blocks as the capture thread does; this one
    // takes captures as the measurement cycle does. Every capture must be a run of
    // consecutive counts: nothing torn, repeated or mixed in from elsewhere.
    cAudioRecorder recorder;
    recorder.m_captureLength = 2048;
    recorder.m_threshold = 0.0f;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        uint32_t counter = 0;
        Block block(480);
        while (!done) {
            for (sf::Int16& s : block)
                s = static_cast<sf::Int16>(static_cast<int>(counter++ & 0xFFFF) - 32768);
            recorder.onProcessSamples(block.data(), block.size());
            std::this_thread::yield();
        }
    });

    int captures = 0;
    double last = -2.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (captures < 200 && std::chrono::steady_clock::now() < deadline) {
        const std::vector<double> capture = Take(recorder);
        if (capture.empty())
            continue;
        ASSERT_GE(capture.size(), 2048u);
        for (std::size_t i = 1; i < 2048; ++i) {
            const double step = capture[i] - capture[i - 1];
            // The count wraps from 32767 to -32768 once every 65536 samples.
            ASSERT_TRUE(step == 1.0 / 32768.0 || step == -65535.0 / 32768.0)
                << "capture " << captures << " sample " << i;
        }
        EXPECT_NE(capture[0], last);
        last = capture[0];
        ++captures;
    }
    done = true;
    feeder.join();
    EXPECT_EQ(captures, 200);
}

// A capture is handed over with the level it was caught at, though the level moved while it
// was collected; one put from elsewhere counts as caught at the level asked for then.
TEST(AudioRecorder, ACaptureKeepsTheLevelItWasCaughtAt)
{
    cAudioRecorder recorder;
    recorder.m_captureLength = 4800;
    recorder.m_threshold = 0.5f;
    const Block strike = Join({Block(1000, sf::Int16{100}), Block(2000, kLoud)});
    recorder.onProcessSamples(strike.data(), strike.size());
    recorder.m_threshold = 0.9f;
    const Block rest(4000, kLoud);
    recorder.onProcessSamples(rest.data(), rest.size());
    std::vector<double> capture;
    float level = -1.0f;
    ASSERT_TRUE(recorder.TakeCapture(capture, &level));
    EXPECT_EQ(level, 0.5f);

    recorder.PutCapture(std::vector<double>(4800, 0.1));
    ASSERT_TRUE(recorder.TakeCapture(capture, &level));
    EXPECT_EQ(level, 0.9f);
}

} // namespace
