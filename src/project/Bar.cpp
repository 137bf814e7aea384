/*
 * Normalises bar names for comparison and turns a stored bar into the values the model calculates
 * with. Model and CentsPerDegree both look the material up through Preset, and a preset replaces
 * the bar's own material values even when its name is not found, which leaves them at 0.
 */
#include "project/Bar.h"

std::string cBar::Trimmed(const std::string& name)
{
    const char* const blank = " \t\r\n";
    const std::size_t first = name.find_first_not_of(blank);
    if (first == std::string::npos)
        return "";
    // For "  C5 " first is 2 and the last non-blank is 3, so two characters remain.
    return name.substr(first, name.find_last_not_of(blank) - first + 1);
}

std::string cBar::Key(const std::string& name)
{
    std::string key = Trimmed(name);
    // Bytes of multi-byte characters are never in A..Z: UTF-8 stays whole.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

const cBarMaterial* cBar::Preset(const std::string& name)
{
    for (const cBarMaterial& material : kBarMaterials)
        if (name == material.name)
            return &material;
    return nullptr;
}

cBarModel cBar::Model() const
{
    cBarModel model;
    model.m_length = length;
    model.m_width = width;
    model.m_profile = profile;
    model.m_density = density;
    // From GPa to Pa: 14 becomes 1.4e10.
    model.m_youngsModulus = youngsModulus * 1e9;
    model.m_eOverG = eOverG;
    if (!preset.empty()) {
        const cBarMaterial* material = Preset(preset);
        model.m_density = material ? material->density : 0.0;
        model.m_youngsModulus = material ? material->youngsModulus * 1e9 : 0.0;
        model.m_eOverG = material ? material->eOverG : 0.0;
    }
    // A measured ratio only replaces one above zero; where the bar or its preset gives 0, it stays
    // 0.
    if (eOverGMeasured > 0.0 && model.m_eOverG > 0.0)
        model.m_eOverG = eOverGMeasured;
    return model;
}

double cBar::CentsPerDegree() const
{
    if (preset.empty())
        return centsPerDegree;
    const cBarMaterial* material = Preset(preset);
    return material ? material->centsPerDegree : 0.0;
}
