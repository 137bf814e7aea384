// Any text typed where the program asks for a number: the command line's values, the
// concert pitch field and the ratio field. A number the program accepts is one it can use.
#include "app/CommandLine.h"
#include "app/DlgReferencePitch.h"
#include "dsp/ReadingSettings.h"
#include "dsp/TuningTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Neither an argument nor a text field holds a NUL.
    const char* begin = reinterpret_cast<const char*>(data);
    const std::string text(begin, std::find(begin, begin + size, '\0'));

    double value = 0.0;
    if (cCommandLine::Number(text, value) && !std::isfinite(value))
        std::abort();

    // A spin field left to the toolkit reads what is typed with strtod and clamps it to its
    // range; a text that is no number, or NaN, leaves its value as it was.
    double field = 442.0;
    char* end = nullptr;
    const double typed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && !std::isnan(typed))
        field = std::clamp(typed, cDlgReferencePitch::kLowest, cDlgReferencePitch::kHighest);
    const double pitch = cDlgReferencePitch::Rounded(field);
    if (!cReadingSettings::IsReferencePitch(pitch) || cDlgReferencePitch::Rounded(pitch) != pitch)
        std::abort();

    // The pitch field reads what is typed itself: a pitch it takes is one in range, in its
    // steps; one it refuses is refused with a reason.
    double typedPitch = 0.0;
    wxString refusal;
    if (cDlgReferencePitch::Parse(wxString::FromUTF8(text), typedPitch, refusal)) {
        if (!cReadingSettings::IsReferencePitch(typedPitch) || cDlgReferencePitch::Rounded(typedPitch) != typedPitch)
            std::abort();
    } else if (refusal.empty()) {
        std::abort();
    }

    std::vector<double> ratios;
    std::string error;
    if (cTuningTarget::Parse(text, ratios, error) && !cReadingSettings::AreTargetRatios(ratios))
        std::abort();
    return 0;
}
