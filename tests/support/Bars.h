#pragma once

#include "project/Bar.h"

#include <string>
#include <vector>

namespace zelomar::test {

// A marimba bar's name, note and the 1 : 4 : 10 target, without a shape.
inline cBar MarimbaBar(const std::string& name, const std::string& note)
{
    cBar bar;
    bar.name = name;
    bar.note = note;
    bar.ratios = {1.0, 4.0, 10.0};
    return bar;
}

// A bar of 460 x 60 mm whose thickness is given at 0, 50, 100, 140, 180 and 230 mm from
// either end, linear in between: an arch with grooves, as a marimba bar near 1 : 4 : 10.
inline std::vector<cProfilePoint> ArchedProfile(const std::vector<double>& half)
{
    const double at[] = {0.0, 50.0, 100.0, 140.0, 180.0, 230.0};
    std::vector<cProfilePoint> profile;
    for (std::size_t i = 0; i < half.size(); ++i)
        profile.push_back({at[i], half[i]});
    for (std::size_t i = half.size() - 1; i-- > 0;)
        profile.push_back({460.0 - at[i], half[i]});
    return profile;
}

// A marimba bar of rosewood whose shape the model knows.
inline cBar ShapedBar(const std::string& name, const std::string& note)
{
    cBar bar = MarimbaBar(name, note);
    bar.length = 460.0;
    bar.width = 60.0;
    bar.preset = "Palisander";
    bar.profile = ArchedProfile({23.5, 23.5, 17.8, 12.7, 9.7, 8.2});
    return bar;
}

}  // namespace zelomar::test
