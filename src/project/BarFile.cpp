/*
 * Turns the JSON text of one bar into a checked cBar and writes a cBar back as such text. Read
 * loads a bounded piece of the file and hands it to Parse, which refuses bad syntax, unknown
 * fields and wrong types, collects the values in a local bar and lets Check judge their ranges.
 * Only a bar that passes reaches the caller's object, so a refused file leaves it unchanged.
 * Format writes the field names that Parse accepts, and leaves out the values that stand for "not
 * given".
 */
#include "project/BarFile.h"

#include "dsp/ReadingSettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

// Parse refuses a top-level key that is not in this list, so a field added to Parse or Format has
// to be added here too, or the files Format writes would no longer read back.
const char* const kFields[] = {"name", "length_mm", "width_mm", "thickness_mm", "material", "tube_diameter_mm"};
// The same for the keys inside "material". Parse allows "preset" only on its own, though the list
// holds it beside the others.
const char* const kMaterialFields[] = {"preset", "density_kg_m3", "youngs_GPa", "e_over_g", "cents_per_degree"};

std::string Quoted(const std::string& field)
{
    return "\"" + field + "\"";
}

// Mostly for the ranges in messages: "0.1", "3000".
std::string Text(double value)
{
    // %g gives six significant digits at most, a short text that 32 bytes hold for any double. It
    // is for people only; numbers in the file go through Json, which loses nothing.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The unit brings its own leading space or is empty: width_mm with 1, 500 and " mm" ends as "von 1
// bis 500 mm sein."
std::string Range(const std::string& field, double low, double high, const char* unit)
{
    return Quoted(field) + " muss eine Zahl von " + Text(low) + " bis " + Text(high) + unit + " sein.";
}

bool Within(double value, double low, double high)
{
    // Both bounds belong to the range. A NaN fails both comparisons and so lies outside every
    // range.
    return value >= low && value <= high;
}

// A key of the file in a message: it may be anything, of any length.
std::string Shown(const std::string& key)
{
    std::string shown;
    // Where char is signed, the bytes of an umlaut in UTF-8 are negative; without the cast they
    // would count as below 0x20 and turn into question marks. Real control characters such as a
    // line break are replaced, which keeps the message on one line.
    for (char c : key.substr(0, 40))
        shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return shown + (key.size() > 40 ? "\u2026" : "");
}

bool Known(const std::string& key, const char* const* fields, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (key == fields[i])
            return true;
    return false;
}

// The field's number, or an error naming it; a missing optional field is 0.
bool Number(const json& object, const char* key, const std::string& field, bool required, double& value,
            std::string& error)
{
    // The key is looked up in the object at hand, while field is the full name for the message:
    // "density_kg_m3" is searched in the material and reported as "material.density_kg_m3".
    const auto it = object.find(key);
    if (it == object.end()) {
        value = 0.0;
        if (required)
            error = Quoted(field) + " fehlt.";
        return !required;
    }
    // Whole numbers count as well, so 460 and 460.0 are read alike. A null or a number in
    // quotation marks is refused.
    if (!it->is_number()) {
        error = Quoted(field) + " muss eine Zahl sein.";
        return false;
    }
    value = it->get<double>();
    return true;
}

// A number as JSON writes it: the shortest text that reads back to the same double.
std::string Json(double value)
{
    // A value that is not finite comes out as null, which Number refuses when the file is read
    // again.
    return json(value).dump();
}

} // namespace

// Returns the first fault it meets, so the order matters: the number of points is settled before
// front() and back() are used, and each point is known to be finite and in order before the next
// is compared with it.
std::string cBarFile::Check(const cBar& bar)
{
    if (cBar::Key(bar.name).empty())
        return Quoted("name") + " ist leer.";
    // Counted in bytes, not letters: an umlaut in UTF-8 takes two of them.
    if (bar.name.size() > kMaxNameBytes)
        return Quoted("name") + " ist länger als " + std::to_string(kMaxNameBytes) + " Bytes.";
    if (!Within(bar.length, kMinLength, kMaxLength))
        return Range("length_mm", kMinLength, kMaxLength, " mm");
    if (!Within(bar.width, kMinWidth, kMaxWidth))
        return Range("width_mm", kMinWidth, kMaxWidth, " mm");

    const std::vector<cProfilePoint>& profile = bar.profile;
    if (profile.size() < 2 || profile.size() > kMaxPoints)
        return Quoted("thickness_mm") + " braucht 2 bis " + std::to_string(kMaxPoints) + " Punkte [Position, Dicke].";
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const std::string field = Quoted("thickness_mm[" + std::to_string(i) + "]");
        if (!std::isfinite(profile[i].position))
            return field + ": Die Position muss eine Zahl sein.";
        // Within lets 0 pass, and the second comparison takes it out again: a thickness of 0.1 is
        // accepted, 0 is not.
        if (!Within(profile[i].thickness, 0.0, kMaxThickness) || profile[i].thickness == 0.0)
            return field + ": Die Dicke muss größer als 0 und höchstens " + Text(kMaxThickness) + " mm sein.";
        if (i > 0 && profile[i].position < profile[i - 1].position)
            return field + ": Die Punkte müssen nach ihrer Position sortiert sein.";
        // The positions are already known to be sorted here, so a point equal to the one two
        // before it means three at one place: 60, 60 is a step, 60, 60, 60 is refused at the
        // third.
        if (i > 1 && profile[i].position == profile[i - 2].position)
            return field + ": Höchstens zwei Punkte an einer Position (eine Stufe).";
    }
    if (profile.front().position != 0.0)
        return Quoted("thickness_mm[0]") + ": Der erste Punkt muss bei 0 mm liegen.";
    // Compared exactly, without tolerance. A length and an end position written as the same
    // decimal number parse to the same double, so 460 and 460.0 match, while 459.999 is refused.
    if (profile.back().position != bar.length)
        return Quoted("thickness_mm[" + std::to_string(profile.size() - 1) + "]") +
               ": Der letzte Punkt muss bei der Länge (" + Text(bar.length) + " mm) liegen.";

    // Zero stands for no tube and passes. Parse has already refused a zero written out in the
    // file, so from there it can only mean that the field was left out.
    if (bar.tubeDiameter != 0.0 &&
        !Within(bar.tubeDiameter, cResonatorTube::kSmallestDiameter, cResonatorTube::kLargestDiameter))
        return Range("tube_diameter_mm", cResonatorTube::kSmallestDiameter, cResonatorTube::kLargestDiameter, " mm");

    // A preset settles the material: the function returns inside this block, and the bar's own
    // density, modulus and ratio are not looked at.
    if (!bar.preset.empty()) {
        if (cBar::Preset(bar.preset))
            return {};
        std::string names;
        for (const cBarMaterial& m : kBarMaterials)
            names += (names.empty() ? "" : ", ") + std::string(m.name);
        return Quoted("material.preset") + ": \"" + Shown(bar.preset) + "\" ist keins von " + names + ".";
    }
    if (!Within(bar.density, kMinDensity, kMaxDensity))
        return Range("material.density_kg_m3", kMinDensity, kMaxDensity, " kg/m\u00b3");
    // Zero means that the modulus was not given, which is allowed; density and E/G have no such
    // way out.
    if (bar.youngsModulus != 0.0 && !Within(bar.youngsModulus, kMinYoungs, kMaxYoungs))
        return Range("material.youngs_GPa", kMinYoungs, kMaxYoungs, " GPa");
    if (!Within(bar.eOverG, kMinEOverG, kMaxEOverG))
        return Range("material.e_over_g", kMinEOverG, kMaxEOverG, "");
    if (!cReadingSettings::IsCentsPerDegree(bar.centsPerDegree))
        return Range("material.cents_per_degree", -cReadingSettings::kLargestCentsPerDegree,
                     cReadingSettings::kLargestCentsPerDegree, " Cent/\u00b0C");
    return {};
}

// The checks run from the outside in: size, syntax, field names, types, then ranges through Check.
// Each failure sets error and returns before bar is touched.
bool cBarFile::Parse(const std::string& text, cBar& bar, std::string& error)
{
    if (text.size() > kMaxBytes) {
        error = "Die Datei ist größer als " + std::to_string(kMaxBytes >> 20) + " MB.";
        return false;
    }
    json file;
    try {
        // Catches more than syntax errors: a number too large for a double, such as 1e999, throws
        // another exception of the same base class. Only a parse_error knows its byte, hence the
        // cast that may give null.
        file = json::parse(text);
    } catch (const json::exception& e) {
        const auto* parse = dynamic_cast<const json::parse_error*>(&e);
        error = "Kein gültiges JSON" + (parse ? " (Fehler bei Zeichen " + std::to_string(parse->byte) + ")" : "") + ".";
        return false;
    }
    if (!file.is_object()) {
        error = "Die Datei muss ein JSON-Objekt {\"name\": ..., ...} sein.";
        return false;
    }
    for (const auto& item : file.items()) {
        if (!Known(item.key(), kFields, std::size(kFields))) {
            error = "Unbekanntes Feld \"" + Shown(item.key()) + "\".";
            return false;
        }
    }

    cBar read;
    const auto name = file.find("name");
    if (name == file.end() || !name->is_string()) {
        error = Quoted("name") + (name == file.end() ? " fehlt." : " muss ein Text sein.");
        return false;
    }
    read.name = name->get<std::string>();
    if (!Number(file, "length_mm", "length_mm", true, read.length, error) ||
        !Number(file, "width_mm", "width_mm", true, read.width, error) ||
        !Number(file, "tube_diameter_mm", "tube_diameter_mm", false, read.tubeDiameter, error))
        return false;
    // Number gives 0 for a missing field, and Check takes 0 as "no tube". Only asking for the key
    // tells a written 0 from a missing one.
    if (file.contains("tube_diameter_mm") && read.tubeDiameter == 0.0) {
        error = Range("tube_diameter_mm", cResonatorTube::kSmallestDiameter, cResonatorTube::kLargestDiameter, " mm");
        return false;
    }

    const auto thickness = file.find("thickness_mm");
    if (thickness == file.end() || !thickness->is_array()) {
        error = Quoted("thickness_mm") + (thickness == file.end() ? " fehlt." : " muss eine Liste von Punkten [Position, Dicke] sein.");
        return false;
    }
    // Check would refuse too long a list as well, but only after all of its points had been
    // copied.
    if (thickness->size() > kMaxPoints) {
        error = Quoted("thickness_mm") + " braucht 2 bis " + std::to_string(kMaxPoints) + " Punkte [Position, Dicke].";
        return false;
    }
    for (std::size_t i = 0; i < thickness->size(); ++i) {
        const json& point = (*thickness)[i];
        // The order of the tests matters: point[0] and point[1] may be read only once the value is
        // known to be an array of two.
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number()) {
            error = Quoted("thickness_mm[" + std::to_string(i) + "]") + " muss ein Paar [Position, Dicke] aus Zahlen sein.";
            return false;
        }
        read.profile.push_back({point[0].get<double>(), point[1].get<double>()});
    }

    const auto material = file.find("material");
    if (material == file.end() || !material->is_object()) {
        error = Quoted("material") + (material == file.end() ? " fehlt." : " muss ein Objekt sein.");
        return false;
    }
    for (const auto& item : material->items()) {
        if (!Known(item.key(), kMaterialFields, std::size(kMaterialFields))) {
            error = "Unbekanntes Feld \"material." + Shown(item.key()) + "\".";
            return false;
        }
    }
    const auto preset = material->find("preset");
    if (preset != material->end()) {
        if (!preset->is_string()) {
            error = Quoted("material.preset") + " muss ein Text sein.";
            return false;
        }
        // A preset stands alone: beside "Palisander" even a matching density is refused, so no
        // file can leave open which of the two counts.
        for (const auto& item : material->items()) {
            if (item.key() != "preset") {
                error = Quoted("material." + item.key()) + " passt nicht zu \"material.preset\": entweder eine Vorgabe oder eigene Werte.";
                return false;
            }
        }
        read.preset = preset->get<std::string>();
        // An empty preset would make Check treat the bar as one with its own values and complain
        // about a density the file never gave.
        if (read.preset.empty()) {
            error = Quoted("material.preset") + " ist leer.";
            return false;
        }
    } else if (!Number(*material, "density_kg_m3", "material.density_kg_m3", true, read.density, error) ||
               !Number(*material, "youngs_GPa", "material.youngs_GPa", false, read.youngsModulus, error) ||
               !Number(*material, "e_over_g", "material.e_over_g", true, read.eOverG, error) ||
               !Number(*material, "cents_per_degree", "material.cents_per_degree", false, read.centsPerDegree,
                       error)) {
        return false;
    }
    // As with the tube, a written 0 must not pass for a modulus that was left out.
    if (material->contains("youngs_GPa") && read.youngsModulus == 0.0) {
        error = Range("material.youngs_GPa", kMinYoungs, kMaxYoungs, " GPa");
        return false;
    }

    error = Check(read);
    if (!error.empty())
        return false;
    // Copied field by field, because assigning the whole of read would also replace the caller's
    // note, target ratios, tolerance and step history with the defaults of a new bar.
    bar.name = read.name;
    bar.length = read.length;
    bar.width = read.width;
    bar.profile = read.profile;
    bar.preset = read.preset;
    bar.density = read.density;
    bar.youngsModulus = read.youngsModulus;
    bar.eOverG = read.eOverG;
    bar.centsPerDegree = read.centsPerDegree;
    bar.tubeDiameter = read.tubeDiameter;
    return true;
}

bool cBarFile::Read(const std::string& path, cBar& bar, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        // One byte more than allowed is enough to refuse it.
        text.resize(kMaxBytes + 1);
        // A file shorter than the buffer sets both the end and the fail flag, and gcount tells how
        // much arrived. A file that fills the buffer has kMaxBytes + 1 bytes, which Parse refuses
        // by its size.
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // Failing at the end of the file is the normal case and passes. A file that could not be
    // opened, or a read error, fails without the end flag and is reported here.
    if (!in && !in.eof()) {
        error = path + ": Die Datei kann nicht gelesen werden.";
        return false;
    }
    if (!Parse(text, bar, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string cBarFile::Format(const cBar& bar)
{
    const auto string = [](const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); };
    std::string text = "{\n  \"name\": " + string(bar.name) + ",\n  \"length_mm\": " + Json(bar.length) +
                       ",\n  \"width_mm\": " + Json(bar.width) + ",\n  \"thickness_mm\": [";
    for (std::size_t i = 0; i < bar.profile.size(); ++i)
        text += (i ? ", [" : "[") + Json(bar.profile[i].position) + ", " + Json(bar.profile[i].thickness) + "]";
    text += "],\n  \"material\": {";
    if (!bar.preset.empty()) {
        // Nothing else may go beside the preset, since Parse refuses any other material field next
        // to it.
        text += "\"preset\": " + string(bar.preset);
    } else {
        text += "\"density_kg_m3\": " + Json(bar.density);
        // Left out when it is 0: Parse refuses a written 0 but reads a missing field as 0. The
        // tube diameter below follows the same rule.
        if (bar.youngsModulus != 0.0)
            text += ", \"youngs_GPa\": " + Json(bar.youngsModulus);
        text += ", \"e_over_g\": " + Json(bar.eOverG);
        if (bar.centsPerDegree != 0.0)
            text += ", \"cents_per_degree\": " + Json(bar.centsPerDegree);
    }
    text += "}";
    if (bar.tubeDiameter != 0.0)
        text += ",\n  \"tube_diameter_mm\": " + Json(bar.tubeDiameter);
    return text + "\n}\n";
}
