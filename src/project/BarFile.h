#pragma once

#include "project/Bar.h"

#include <string>

// One bar as a JSON file, for scripts and for checking the model from the command line:
//
//   {"name": "F4", "length_mm": 460.0, "width_mm": 60.0,
//    "thickness_mm": [[0, 23.5], [60, 23.5], [230, 8.0], [400, 23.5], [460, 23.5]],
//    "material": {"density_kg_m3": 1082, "youngs_GPa": 24.0, "e_over_g": 6.0}}
//
// The thickness is piecewise linear between its points, which are sorted by position and
// cover 0 to length_mm; two points at one position make a step. The material may instead
// be {"preset": "Palisander"}; youngs_GPa may be left out. Optional: "cents_per_degree" in
// own material values (how much higher the bar sounds per °C warmer, -5 to 5, 0 or left
// out: not known) and "tube_diameter_mm" of its resonator tube (5 to 300). The text comes from anyone:
// whatever it is, Parse either gives a bar whose values lie in the ranges below or refuses
// it with a German message naming the field, and nothing else is in the file.
class cBarFile
{
public:
    // The file's fields into bar's name, size, profile, material and tube; the rest of bar is
    // left as it was.
    static bool Parse(const std::string& text, cBar& bar, std::string& error);
    static bool Read(const std::string& path, cBar& bar, std::string& error);
    // The bar's fields as a file that Parse reads back to the same bits.
    static std::string Format(const cBar& bar);

    // Empty when the bar's size, profile and material lie in the ranges below, else the
    // message naming the field of the file that is wrong.
    static std::string Check(const cBar& bar);

    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxNameBytes = 200;
    static constexpr std::size_t kMaxPoints = 1000;
    static constexpr double kMinLength = 10.0, kMaxLength = 3000.0;         // mm
    static constexpr double kMinWidth = 1.0, kMaxWidth = 500.0;             // mm
    static constexpr double kMaxThickness = 200.0;                          // mm
    static constexpr double kMinDensity = 100.0, kMaxDensity = 25000.0;     // kg/m^3
    static constexpr double kMinYoungs = 0.1, kMaxYoungs = 1000.0;          // GPa
    static constexpr double kMinEOverG = 1.0, kMaxEOverG = 100.0;
};
