#pragma once

#include "dsp/BarHint.h"
#include "dsp/BarModel.h"

#include <array>
#include <string>
#include <vector>

// A step of cuts and trims as it was made on the bench.
struct cBarStepMade
{
    std::string time;           // ISO 8601, UTC
    std::vector<cBarCut> cuts;  // mm, in the bar's coordinates before the trim
    double trimEachEnd = 0.0;   // mm
    // Of each target partial, in cents from its target, as measured before the step; empty
    // for steps stored before these were kept.
    std::vector<double> centsBefore;
    // As read from a project: the step holds the profile and length from before it, so
    // that cProject::UndoStep can take it back. Steps stored before these were kept do not.
    bool undoable = false;
};

// A bar of an instrument as its maker knows it: what it should sound, its shape, its
// material and what has been taken off it. Lengths in mm.
struct cBar
{
    std::string name;
    std::string note;             // the intended note ("Sollton"), as "F4"; empty: not known
    std::vector<double> ratios;   // the tuning target, 1 : 4 : 10; empty: none
    double length = 0.0;
    double width = 0.0;
    std::vector<cProfilePoint> profile;  // as cBarModel::m_profile
    // One of kBarMaterials by name, whose values are then the ones used; empty: the
    // bar's own values below.
    std::string preset;
    double density = 0.0;        // kg/m^3
    double youngsModulus = 0.0;  // GPa; 0: not known, calibrated from the fundamental
    double eOverG = 0.0;
    std::vector<cBarStepMade> history;  // oldest first
    // Cents within which every target partial counts as tuned; one of cBarHint::kTolerances.
    double tolerance = 1.0;
    // E/G as measured on the bar from its first torsional mode (cModeNames::MeasureEOverG);
    // 0: not measured. Where measured, the model takes it before the preset's or eOverG.
    double eOverGMeasured = 0.0;
    // Of the bar's own material: how many cents it sounds higher per °C warmer (negative for
    // every bar known); 0: not known. A preset has its own.
    double centsPerDegree = 0.0;
    // The inner diameter of its resonator tube (mm); 0: none.
    double tubeDiameter = 0.0;


    static std::string Trimmed(const std::string& name);
    // The name trimmed, its ASCII letters in lower case: "c5 " and "C5" are one bar.
    static std::string Key(const std::string& name);
    // The preset of that name, or null.
    static const cBarMaterial* Preset(const std::string& name);

    // The bar as the model sees it, with its preset's values if it has one; Young's
    // modulus 0 where it is not known.
    cBarModel Model() const;
    // Its temperature coefficient (cents per °C): its preset's, or its own; 0 where neither
    // is known, and then no reading of it is converted.
    double CentsPerDegree() const;
};
