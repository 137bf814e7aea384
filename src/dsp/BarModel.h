#pragma once

#include <vector>

// A point of a bar's thickness profile: the thickness (mm) at a position (mm) from one end.
struct cProfilePoint
{
    double position = 0.0;
    double thickness = 0.0;
};

// A stretch of a bar narrower than its width, as where both edges were planed back: `by`
// (mm) less over [from, to] (mm from one end). Stretches that overlap add up.
struct cNarrowing
{
    double from = 0.0;
    double to = 0.0;
    double by = 0.0;
};

// Density (kg/m^3), Young's modulus along the grain (GPa) and its ratio to the shear modulus.
// Wood is far from isotropic: its E/G lies between about 6 and 12, a metal's near 2.6.
// A bar sounds lower when warm, by centsPerDegree per °C: rosewood was measured at about
// -0.9, and aluminium follows from its modulus' slope and its expansion.
struct cBarMaterial
{
    const char* name;
    double density;
    double youngsModulus;
    double eOverG;
    double centsPerDegree;
};

inline constexpr cBarMaterial kBarMaterials[] = {
    {"Palisander", 1082.0, 24.0, 6.0, -0.9},
    {"Padouk", 750.0, 12.0, 8.0, -0.9},
    {"Ahorn", 705.0, 12.6, 10.0, -0.9},
    {"Aluminium", 2700.0, 69.0, 2.6, -0.42},
};

// The lowest modes of one kind (bending, sideways bending or twisting) of a free bar.
struct cBarModes
{
    std::vector<double> frequencies;   // Hz
    // Of the finer of the two meshes the frequencies are extrapolated from, like the
    // shapes: (2 pi f)^2.
    std::vector<double> eigenvalues;
    std::vector<double> nodes;         // positions of the mesh's nodes, mm
    // Per mode, normalised to unit modal mass: deflection and rotation at each node of a
    // bending mode, the angle of twist at each node of a torsional one.
    std::vector<std::vector<double>> shapes;
};

// A free-free bar of rectangular section whose thickness varies along its length, as a
// Timoshenko beam (shear deformation and rotary inertia) of two-node finite elements with
// interdependent interpolation, which do not lock in shear however short they are.
class cBarModel
{
public:
    // The thinnest the profile is over [from, to].
    double MinThickness(double from, double to) const;

    // The lowest bending modes; the two rigid-body modes of the free bar are left out. None
    // for a bar without a length, a width, a density, a modulus or a positive thickness.
    cBarModes Solve(int count) const;
    // The lowest bending modes in the plane of the width: the same beam with the width as
    // the depth of its section. The bar's profile scales the section's breadth.
    cBarModes SolveLateral(int count) const;
    // The lowest modes of twist about the long axis (Saint-Venant: each section warps
    // freely), of linear elements; the rigid rotation is left out. None for the bars Solve
    // gives none.
    cBarModes SolveTorsion(int count) const;

    // Saint-Venant's torsion constant of a rectangular section, in the unit of the sides
    // to the fourth: the series of the exact solution.
    static double TorsionConstant(double width, double thickness);

    // For each mode of Solve's result, its change in cents per mm of depth of a cut over
    // [from, to] on the underside, to first order, from the modes alone. An element partly
    // under the cut counts by the share covered, so from and to belong among m_nodesAt.
    std::vector<double> CutSensitivity(const cBarModes& modes, double from, double to) const;
    // The same for each interval between consecutive edges (sorted), in one pass over the
    // mesh: [interval][mode].
    std::vector<std::vector<double>> CutSensitivities(const cBarModes& modes, const std::vector<double>& edges) const;

    // Material taken off the underside over [from, to], which leaves steps at its edges;
    // and the bar shortened at both ends, the positions counted from the new end (its
    // narrowings' too). A taper
    // runs straight from depthFrom at `from` to depthTo at `to`.
    void Cut(double from, double to, double depth);
    void Cut(double from, double to, double depthFrom, double depthTo);
    void TrimEnds(double each);

    double m_length = 0.0;         // mm
    double m_width = 0.0;          // mm
    // Where the bar is narrower; its edges are nodes of the mesh, as the profile's points.
    std::vector<cNarrowing> m_narrowings;
    // Piecewise linear between the points, which are sorted by position and cover 0 .. the
    // length; two points at one position make a step.
    std::vector<cProfilePoint> m_profile;
    double m_density = 0.0;        // kg/m^3
    double m_youngsModulus = 0.0;  // Pa
    double m_eOverG = 6.0;
    // No shear deformation and no rotary inertia: the slender-beam limit, for checks.
    bool m_eulerBernoulli = false;
    // The longest element is the length over this; the profile's points and m_nodesAt
    // are always nodes.
    int m_elements = 80;
    std::vector<double> m_nodesAt;
};
