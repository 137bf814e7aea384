/*
 * Solves one quarter-wave equation both ways, so Length and Frequency undo each other at equal
 * diameter and temperature; 1e3 turns metres into millimetres.
 */
#include "dsp/ResonatorTube.h"

double cResonatorTube::SpeedOfSound(double celsius)
{
    return 331.3 + 0.606 * celsius;
}

double cResonatorTube::Length(double frequency, double diameter, double celsius)
{
    return SpeedOfSound(celsius) * 1e3 / (4.0 * frequency) - kEndCorrection * 0.5 * diameter;
}

double cResonatorTube::Frequency(double length, double diameter, double celsius)
{
    return SpeedOfSound(celsius) * 1e3 / (4.0 * (length + kEndCorrection * 0.5 * diameter));
}
