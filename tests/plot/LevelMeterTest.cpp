/*
 * Tests a level meter by feeding it peaks together with the time each one covers, so seconds of
 * falling and holding pass without waiting. Level, hold mark and clipping state carry over from
 * one Feed to the next, which makes the order of the steps part of each timing test. The drawing
 * test sets the level and the mark directly and reads pixels back.
 */
#include "plot/LevelMeter.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>

namespace {

// Feeds a reading every 10 ms, as the window's timer does.
void Feed(cLevelMeter& meter, float peak, double seconds)
{
    // The margin keeps rounding in the summed steps from adding a reading: 1.0 s is 100 feeds, 0.9
    // s is 90.
    for (double t = 0.0; t < seconds - 1e-9; t += 0.01)
        meter.Feed(peak, 0.01);
}

TEST(LevelMeter, FollowsPeaksAtOnceFallsBackSmoothlyAndHoldsTheHighest)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "meter");
    auto* meter = new cLevelMeter(frame);

    meter->Feed(0.8f, 0.01);
    EXPECT_EQ(meter->m_level, 0.8f);
    EXPECT_EQ(meter->m_hold, 0.8f);

    // Silence: the bar falls by 20 dB a second, step by step, while the mark stays.
    Feed(*meter, 0.0f, 1.0);
    // One second at 20 dB a second is a factor of ten, 0.8 to 0.08.
    EXPECT_NEAR(meter->m_level, 0.08f, 0.002f);
    EXPECT_EQ(meter->m_hold, 0.8f);
    // This ends 1.9 s after the peak, the next feed 2.4 s after it, on either side of the two
    // seconds.
    Feed(*meter, 0.0f, 0.9);
    EXPECT_EQ(meter->m_hold, 0.8f) << "held for two seconds";
    Feed(*meter, 0.0f, 0.5);
    EXPECT_LT(meter->m_hold, 0.8f) << "and then falls";
    EXPECT_GE(meter->m_hold, meter->m_level);

    // A higher peak takes the mark at once; a lower one leaves it.
    meter->Feed(0.9f, 0.01);
    EXPECT_EQ(meter->m_hold, 0.9f);
    meter->Feed(0.3f, 0.01);
    EXPECT_EQ(meter->m_hold, 0.9f);
    // The peak of 0.3 lies below the falling bar, so the bar goes on falling, to about 0.88, and
    // does not drop to 0.3.
    EXPECT_NEAR(meter->m_level, 0.9f * std::pow(10.0f, -0.01f), 1e-6f);  // 0.2 dB in 10 ms
    frame->Destroy();
}

TEST(LevelMeter, AFullScaleSampleTurnsItRedForTwoSeconds)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "meter");
    auto* meter = new cLevelMeter(frame);
    auto red = [&] {
        const wxImage image = zelomar::test::RenderToImage(20, 101, [&](wxDC& dc) { meter->Render(dc); });
        // Row 99 is near the foot of the bar, which a level of 0.2 still covers from row 80 down.
        return image.GetRed(10, 99) > 180 && image.GetGreen(10, 99) < 60 && image.GetBlue(10, 99) < 60;
    };
    struct Step
    {
        float peak;
        double seconds;
        bool clipping;
    };
    // The largest positive 16-bit sample, 32767, already counts as full scale, 0.99 does not. The
    // quiet steps then add up to 1.0, 1.99 and 2.01 s, so red ends only with the last of them; a
    // new full-scale peak starts it again.
    const Step steps[] = {{0.99f, 0.01, false}, {32767.0f / 32768.0f, 0.01, true}, {0.2f, 1.0, true},
                          {0.2f, 0.99, true},   {0.2f, 0.02, false},               {1.0f, 0.01, true}};
    for (const Step& step : steps) {
        meter->Feed(step.peak, step.seconds);
        EXPECT_EQ(meter->Clipping(), step.clipping) << step.peak << " " << step.seconds;
        EXPECT_EQ(red(), step.clipping) << step.peak << " " << step.seconds;
    }
    frame->Destroy();
}

TEST(LevelMeter, DrawsTheLevelGreenOnceItReachesTheTriggerLevelAndTheMarkAbove)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "meter");
    auto* meter = new cLevelMeter(frame);
    meter->m_triggerLevel = 0.5f;
    // On 20 x 101 pixels, level l reaches up to row 100 * (1 - l).
    auto draw = [&](float level, float hold) {
        meter->m_level = level;
        meter->m_hold = hold;
        return zelomar::test::RenderToImage(20, 101, [&](wxDC& dc) { meter->Render(dc); });
    };
    auto isGreen = [](const wxImage& image, int y) {
        return image.GetGreen(10, y) > 120 && image.GetRed(10, y) < 60 && image.GetBlue(10, y) < 60;
    };
    // White is high in blue too; the limit on red tells the bar from the background.
    auto isBlue = [](const wxImage& image, int y) {
        return image.GetBlue(10, y) > 150 && image.GetRed(10, y) < 120;
    };

    // Level 0.3 reaches row 70, so row 72 is inside the bar and row 60 above it.
    wxImage image = draw(0.3f, 0.45f);
    EXPECT_TRUE(isBlue(image, 95));
    EXPECT_TRUE(isBlue(image, 72));
    EXPECT_TRUE(zelomar::test::IsGrey(image, 10, 60, 255, 255));  // above the level
    EXPECT_TRUE(zelomar::test::IsGrey(image, 10, 55, 0, 40));     // the hold mark at 0.45

    // A level equal to the trigger level is already green. The bar now starts at row 50 and the
    // mark sits at row 10.
    image = draw(0.5f, 0.9f);
    EXPECT_TRUE(isGreen(image, 95));
    EXPECT_TRUE(isGreen(image, 52));
    EXPECT_TRUE(zelomar::test::IsGrey(image, 10, 30, 255, 255));
    EXPECT_TRUE(zelomar::test::IsGrey(image, 10, 10, 0, 40));
    frame->Destroy();
}

} // namespace
