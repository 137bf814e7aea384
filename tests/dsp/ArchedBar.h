#pragma once

#include "dsp/BarModel.h"

#include <vector>

// A rosewood bar of 460 x 60 mm (the preset's density and modulus), symmetric, thickness at
// 0, 50, 100, 140, 180 and 230 mm from either end and linear in between: an arch with the
// grooves of a bar near 1 : 4 : 10.
inline cBarModel ArchedBar(const std::vector<double>& half, double eOverG = 6.0)
{
    const double at[] = {0.0, 50.0, 100.0, 140.0, 180.0, 230.0};
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = eOverG;
    for (std::size_t i = 0; i < half.size(); ++i)
        bar.m_profile.push_back({at[i], half[i]});
    for (std::size_t i = half.size() - 1; i-- > 0;)
        bar.m_profile.push_back({460.0 - at[i], half[i]});
    return bar;
}
