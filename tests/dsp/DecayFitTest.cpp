// Partials read as decaying tones, checked on synthetic strikes whose partials' frequencies
// and decay times are known exactly.
#include "dsp/DecayFit.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using signals::Partial;

const double kLn1000 = std::log(1000.0);

TEST(Ringing, FromTheStrikeUntilTheStrongestPartialHasDied)
{
    struct Case
    {
        const char* name;
        std::size_t n;
        std::vector<Partial> partials;
        std::size_t onset;      // the first sample of the strike
        double lastSeconds;     // how long it rings after the onset, 0 for the capture's end
    };
    // 60 dB in 0.3 s; 55 dB of noise below it leave about 0.27 s above the noise.
    const double fast = kLn1000 / 0.3;
    const std::vector<Case> cases = {
        {"pre-trigger, then a fast strike", 262144, {{523.0, 0.5, fast}, {2090.0, 0.2, 2.0 * fast}}, 26214, 0.27},
        {"a strike that rings through", 65536, {{523.0, 0.5, 0.5}}, 6553, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> capture = signals::Strike(c.partials, c.n, 55.0, 3);
        const cDecayFit::cRinging ringing = cDecayFit::Ringing(capture, c.n);
        // Within a period of the strongest partial, whatever its phase at the strike.
        EXPECT_GE(ringing.onset, c.onset);
        EXPECT_LE(ringing.onset, c.onset + 48000 / 523);
        if (c.lastSeconds == 0.0) {
            EXPECT_EQ(ringing.end, c.n);
        } else {
            const double seconds = static_cast<double>(ringing.end - c.onset) / 48000.0;
            EXPECT_NEAR(seconds, c.lastSeconds, 0.1 * c.lastSeconds);
        }
    }
    // A recording that starts with the strike; a capture of silence rings nowhere.
    std::vector<double> struck = signals::Make(signals::Kind::StruckBar, 16384);
    EXPECT_LE(cDecayFit::Ringing(struck, 16384).onset, 48000u / 440u);
    const cDecayFit::cRinging silence = cDecayFit::Ringing(std::vector<double>(16384, 0.0), 16384);
    EXPECT_EQ(silence.onset, 0u);
    EXPECT_EQ(silence.end, 16384u);
}

} // namespace
