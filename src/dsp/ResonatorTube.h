#pragma once

// A resonator under a bar: a tube closed at the bottom, open at the top next to the bar,
// sounding at a quarter wavelength. The air beyond the open end moves with the column, so
// the tube sounds as if it were longer by the end correction of an unflanged pipe, 0.6133
// times its radius (Levine & Schwinger).
class cResonatorTube
{
public:
    // In air, m/s, at a temperature in °C (the linear law near room temperature).
    static double SpeedOfSound(double celsius);
    // The length (mm) of a tube of an inner diameter (mm) that sounds at a frequency (Hz);
    // zero or less where the end correction alone is a quarter wavelength or more.
    static double Length(double frequency, double diameter, double celsius);
    // What a tube of that length and diameter (mm) sounds at (Hz).
    static double Frequency(double length, double diameter, double celsius);

    static constexpr double kEndCorrection = 0.6133;  // radii
    static constexpr double kRoomTemperature = 20.0;  // °C
    static constexpr double kLowestTemperature = -20.0;
    static constexpr double kHighestTemperature = 50.0;
    static constexpr double kSmallestDiameter = 5.0;  // mm
    static constexpr double kLargestDiameter = 300.0;
};
