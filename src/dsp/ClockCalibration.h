#pragma once

#include "dsp/Analysis.h"

#include <string>
#include <vector>

// Measures how far an input device's clock runs from its nominal rate, from a tone of known
// frequency read through it: a tuning fork, a generator, a bar tuned on a calibrated
// instrument. A device whose clock runs fast by P millionths reads every frequency low by
// the same factor; the reading multiplies by 1 + P * 1e-6 to put it right
// (cReadingSettings::clockPpm).
//
// The window asks for the reference, then waits for the next strike while the user keeps
// working: Start, then Take for each strike until one is taken, or Cancel.
class cClockCalibration
{
public:
    // What a reference tone can be: within what the transform reads at every size offered.
    static constexpr double kLowestReference = 100.0;
    static constexpr double kHighestReference = 10000.0;

    // The reference as typed, with a decimal point or one decimal comma ("440,000"), blanks
    // and " Hz" around it allowed; false, with the reason in German, for anything else.
    static bool ParseReference(const std::string& typed, double& hz, std::string& refusal);
    // The deviation of a clock that reads `readHz` for a tone at `referenceHz`.
    static double Ppm(double referenceHz, double readHz);
    // "Uhr +37 ppm" for the status line; empty for an uncorrected clock.
    static std::string Text(double ppm);
    // "440,000 Hz": the reference as the user typed it, German.
    static std::string ReferenceText(double hz);

    void Start(double referenceHz);
    void Cancel() { m_calibrating = false; }
    bool Calibrating() const { return m_calibrating; }
    double Reference() const { return m_referenceHz; }

    // A strike read without correction and with fine frequency: true with the clock's
    // deviation when its strongest partial is the reference within what a clock can be off
    // (which ends the calibration); false with the reason otherwise, and the next strike is
    // waited for.
    bool Take(const std::vector<cPartial>& partials, double& ppm, std::string& refusal);

private:
    bool m_calibrating = false;
    double m_referenceHz = 0.0;
};
