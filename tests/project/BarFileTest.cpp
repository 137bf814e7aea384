// Bar files as a maker or a script writes them, good and bad.
#include "project/BarFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The base text of these tests, changed piece by piece through With. The pieces are searched for
// literally, so numbers, spaces and line breaks must match them: 460.0 is found only in the
// length, because the profile writes 460.
const std::string kGood = R"({
  "name": "F4",
  "length_mm": 460.0,
  "width_mm": 60.0,
  "thickness_mm": [[0, 23.5], [60, 23.5], [230, 8.0], [400, 23.5], [460, 23.5]],
  "material": {"density_kg_m3": 1082, "youngs_GPa": 24.0, "e_over_g": 6.0}
})";

// The good file with one piece of it replaced.
std::string With(const std::string& piece, const std::string& replacement)
{
    // Replaces the first occurrence only, in a copy. A piece that isn't found is reported and the
    // text comes back unchanged; passing npos on to replace would throw. ASSERT can't be used
    // here, as it needs a function returning void.
    std::string text = kGood;
    const std::size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    return at == std::string::npos ? text : text.replace(at, piece.size(), replacement);
}

// Both are search pieces for With and have to repeat kGood character for character.
const std::string kOwnMaterial = R"({"density_kg_m3": 1082, "youngs_GPa": 24.0, "e_over_g": 6.0})";
const std::string kProfile = "[[0, 23.5], [60, 23.5], [230, 8.0], [400, 23.5], [460, 23.5]]";

TEST(BarFile, ReadsTheFieldsOfAGoodFile)
{
    cBar bar;
    bar.note = "F4";
    bar.ratios = {1.0, 4.0, 10.0};
    std::string error;
    ASSERT_TRUE(cBarFile::Parse(kGood, bar, error)) << error;
    EXPECT_EQ(bar.name, "F4");
    // The values stay in the file's units: mm, kg/m3 and GPa.
    EXPECT_EQ(bar.length, 460.0);
    EXPECT_EQ(bar.width, 60.0);
    ASSERT_EQ(bar.profile.size(), 5u);
    EXPECT_EQ(bar.profile[2].position, 230.0);
    EXPECT_EQ(bar.profile[2].thickness, 8.0);
    EXPECT_EQ(bar.preset, "");
    EXPECT_EQ(bar.density, 1082.0);
    EXPECT_EQ(bar.youngsModulus, 24.0);
    EXPECT_EQ(bar.eOverG, 6.0);
    EXPECT_EQ(bar.ratios, (std::vector<double>{1.0, 4.0, 10.0})) << "what the file has not is left";

    // Entries 0 and 2 are parsed again below by their index, so their places matter. The modulus
    // may be left out, two points at one position make a step, even at the ends, and the order of
    // the fields is free.
    const struct
    {
        const char* what;
        std::string text;
    } good[] = {
        {"a preset", With(kOwnMaterial, R"({"preset": "Aluminium"})")},
        {"no Young's modulus", With(R"("youngs_GPa": 24.0, )", "")},
        {"a step at 230 mm", With("[230, 8.0]", "[230, 12.0], [230, 8.0]")},
        {"steps at both ends", With(kProfile, "[[0, 23.5], [0, 20], [460, 20], [460, 23.5]]")},
        {"the fields in another order, on one line",
         R"({"material": {"e_over_g": 8, "density_kg_m3": 750}, "thickness_mm": [[0, 20], [300, 20]],)"
         R"( "width_mm": 50, "length_mm": 300, "name": "Ä4 Padouk"})"},
        {"the smallest bar",
         R"({"name": "x", "length_mm": 10, "width_mm": 1, "thickness_mm": [[0, 5], [10, 5]],)"
         R"( "material": {"preset": "Padouk"}})"},
    };
    for (const auto& g : good) {
        cBar parsed;
        std::string message;
        EXPECT_TRUE(cBarFile::Parse(g.text, parsed, message)) << g.what << ": " << message;
    }
    cBar alu;
    ASSERT_TRUE(cBarFile::Parse(good[0].text, alu, error));
    EXPECT_EQ(alu.preset, "Aluminium");
    // The file has only the preset's name; the modulus comes from the preset and is in Pa here: 69
    // GPa is 69e9.
    EXPECT_EQ(alu.Model().m_youngsModulus, 69e9);
    cBar step;
    ASSERT_TRUE(cBarFile::Parse(good[2].text, step, error));
    // Five points with one replaced by two make six. Of the pair at 230 mm, 12.0 ends the left
    // part and 8.0 starts the right one, so their order must be kept.
    ASSERT_EQ(step.profile.size(), 6u);
    EXPECT_EQ(step.profile[2].thickness, 12.0);
    EXPECT_EQ(step.profile[3].thickness, 8.0);
}

TEST(BarFile, RefusesEveryWrongFieldByItsName)
{
    // A message names a field by its path, such as material.density_kg_m3, and a profile point by
    // its index from 0. With 60 mm given three times, at indices 1, 2 and 3, the first two make a
    // step and the third is refused as thickness_mm[3].
    const struct
    {
        // The name with \xff is split before the 4, which the hex escape would otherwise take as
        // another digit; the byte 0xff never occurs in UTF-8. 1e400 is beyond the range of a
        // double. The texts of 100000 brackets check that deep nesting ends in a message and not
        // in a stack overflow.
        std::string text;
        const char* message;  // a part of it
    } refused[] = {
        {"", "Kein gültiges JSON"},
        {kGood.substr(0, 60), "Kein gültiges JSON"},
        {"[" + kGood + "]", "JSON-Objekt"},
        {"\"F4\"", "JSON-Objekt"},
        {With("{\n", "{\"note\": \"F4\", "), "Unbekanntes Feld \"note\""},
        {With("{\n", "{\"Name\": \"F4\", "), "Unbekanntes Feld \"Name\""},
        {With(R"("name": "F4",)", ""), "\"name\" fehlt"},
        {With(R"("name": "F4")", R"("name": 4)"), "\"name\" muss ein Text sein"},
        {With(R"("name": "F4")", R"("name": " \t")"), "\"name\" ist leer"},
        {With(R"("name": "F4")", "\"name\": \"" + std::string(201, 'x') + "\""), "\"name\" ist länger"},
        {With(R"("name": "F4")", "\"name\": \"F\xff" "4\""), "Kein gültiges JSON"},
        {With("460.0", "\"460\""), "\"length_mm\" muss eine Zahl sein"},
        {With("460.0", "true"), "\"length_mm\" muss eine Zahl sein"},
        {With("460.0", "null"), "\"length_mm\" muss eine Zahl sein"},
        {With(R"("length_mm": 460.0,)", ""), "\"length_mm\" fehlt"},
        {With("460.0", "9.5"), "\"length_mm\" muss eine Zahl von 10 bis 3000 mm sein"},
        {With("460.0", "1e400"), "Kein gültiges JSON"},
        {With(R"("width_mm": 60.0)", R"("width_mm": -60)"), "\"width_mm\" muss eine Zahl von"},
        {With(R"("width_mm": 60.0)", R"("width_mm": 0)"), "\"width_mm\""},
        {With(R"("width_mm": 60.0,)", ""), "\"width_mm\" fehlt"},
        {With(kProfile, "23.5"), "\"thickness_mm\" muss eine Liste"},
        {With(kProfile, "{\"0\": 23.5}"), "\"thickness_mm\" muss eine Liste"},
        {With(kProfile, "[[0, 23.5]]"), "\"thickness_mm\" braucht 2 bis 1000 Punkte"},
        {With(kProfile, "[]"), "\"thickness_mm\" braucht"},
        {With("[60, 23.5]", "[60]"), "\"thickness_mm[1]\" muss ein Paar"},
        {With("[60, 23.5]", "[60, 23.5, 1]"), "\"thickness_mm[1]\" muss ein Paar"},
        {With("[60, 23.5]", "[60, \"23.5\"]"), "\"thickness_mm[1]\" muss ein Paar"},
        {With("[60, 23.5]", "60"), "\"thickness_mm[1]\" muss ein Paar"},
        {With("[230, 8.0]", "[230, 0]"), "\"thickness_mm[2]\": Die Dicke muss größer als 0"},
        {With("[230, 8.0]", "[230, -8]"), "\"thickness_mm[2]\": Die Dicke"},
        {With("[230, 8.0]", "[230, 200.5]"), "\"thickness_mm[2]\": Die Dicke"},
        {With("[230, 8.0]", "[30, 8.0]"), "\"thickness_mm[2]\": Die Punkte müssen nach ihrer Position sortiert"},
        {With("[230, 8.0]", "[60, 8.0], [60, 9]"), "\"thickness_mm[3]\": Höchstens zwei Punkte"},
        {With("[0, 23.5]", "[1, 23.5]"), "\"thickness_mm[0]\": Der erste Punkt muss bei 0 mm"},
        {With("[0, 23.5]", "[-1, 23.5]"), "\"thickness_mm[0]\": Der erste Punkt"},
        {With("[460, 23.5]", "[459, 23.5]"), "\"thickness_mm[4]\": Der letzte Punkt muss bei der Länge (460 mm)"},
        {With("[460, 23.5]", "[461, 23.5]"), "\"thickness_mm[4]\": Der letzte Punkt"},
        {With("[460, 23.5]", "[460, 23.5], [470, 23.5]"), "\"thickness_mm[5]\": Der letzte Punkt"},
        {With(R"(,
  "thickness_mm": )" + kProfile, ""), "\"thickness_mm\" fehlt"},
        {With(",\n  \"material\": " + kOwnMaterial, ""), "\"material\" fehlt"},
        {With(kOwnMaterial, "\"Palisander\""), "\"material\" muss ein Objekt sein"},
        {With(kOwnMaterial, R"({"preset": "Palisander", "density": 1000})"), "Unbekanntes Feld \"material.density\""},
        {With(kOwnMaterial, R"({"preset": "Eiche"})"), "\"material.preset\": \"Eiche\" ist keins von Palisander, Padouk, Ahorn, Aluminium"},
        {With(kOwnMaterial, R"({"preset": "palisander"})"), "\"material.preset\""},
        {With(kOwnMaterial, R"({"preset": ""})"), "\"material.preset\" ist leer"},
        {With(kOwnMaterial, R"({"preset": 1})"), "\"material.preset\" muss ein Text sein"},
        {With(kOwnMaterial, R"({"preset": "Ahorn", "youngs_GPa": 12})"), "\"material.youngs_GPa\" passt nicht zu \"material.preset\""},
        {With(R"("density_kg_m3": 1082, )", ""), "\"material.density_kg_m3\" fehlt"},
        {With("1082", "99"), "\"material.density_kg_m3\" muss eine Zahl von 100 bis 25000"},
        {With("1082", "\"1082\""), "\"material.density_kg_m3\" muss eine Zahl sein"},
        {With("24.0", "0"), "\"material.youngs_GPa\" muss eine Zahl von 0.1 bis 1000 GPa"},
        {With("24.0", "-24"), "\"material.youngs_GPa\""},
        {With("24.0", "1001"), "\"material.youngs_GPa\""},
        {With(R"(, "e_over_g": 6.0)", ""), "\"material.e_over_g\" fehlt"},
        {With("6.0}", "0.5}"), "\"material.e_over_g\" muss eine Zahl von 1 bis 100"},
        {std::string(100000, '['), "Kein gültiges JSON"},
        {With("{\n", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", "), "Unbekanntes Feld \"x\""},
        {With("\"F4\"", "\"" + std::string(cBarFile::kMaxBytes, 'F') + "\""), "größer als 1 MB"},
    };
    for (const auto& r : refused) {
        cBar bar;
        // A failing Parse must leave the bar alone. Many of the texts have a good name and go
        // wrong further on, so writing field by field would show here as F4.
        bar.name = "unchanged";
        std::string error;
        // Some texts run to 100000 characters and more, too long for a failure message.
        const std::string shown = r.text.substr(0, 200);
        EXPECT_FALSE(cBarFile::Parse(r.text, bar, error)) << shown;
        EXPECT_NE(error.find(r.message), std::string::npos) << shown << "\n -> " << error;
        EXPECT_EQ(bar.name, "unchanged") << shown;
    }
}

TEST(BarFile, FormatReadsBackToTheSameBits)
{
    cBar bar;
    bar.name = "Fis4 \"hell\"\n";
    // A third of 1000 has no finite decimal form, so it survives only if enough digits are
    // written. The last profile point repeats it, because Parse wants that point at the length.
    bar.length = 1000.0 / 3.0;
    bar.width = 58.25;
    bar.profile = {{0.0, 21.0}, {0.1, 20.9}, {100.0, 1.0 / 7.0 * 100.0}, {100.0, 9.0}, {1000.0 / 3.0, 0.3}};
    bar.density = 1082.5;
    bar.eOverG = 6.123456789012345;
    // 0.0 stands for no modulus: Parse refuses 0 as a value, so Format has to leave the field out.
    // 23.999999999999996 is the double just below 24; 15 digits would turn it into 24.
    for (double youngs : {0.0, 23.999999999999996}) {
        bar.youngsModulus = youngs;
        cBar read;
        std::string error;
        ASSERT_TRUE(cBarFile::Parse(cBarFile::Format(bar), read, error)) << error << "\n" << cBarFile::Format(bar);
        EXPECT_EQ(read.name, bar.name);
        EXPECT_EQ(read.length, bar.length);
        EXPECT_EQ(read.width, bar.width);
        ASSERT_EQ(read.profile.size(), bar.profile.size());
        for (std::size_t i = 0; i < bar.profile.size(); ++i) {
            EXPECT_EQ(read.profile[i].position, bar.profile[i].position);
            EXPECT_EQ(read.profile[i].thickness, bar.profile[i].thickness);
        }
        EXPECT_EQ(read.density, bar.density);
        EXPECT_EQ(read.youngsModulus, bar.youngsModulus);
        EXPECT_EQ(read.eOverG, bar.eOverG);
    }
    // The copy still carries the modulus from the loop. Parse refuses a modulus next to a preset,
    // so Format must not write it.
    cBar preset = bar;
    preset.preset = "Ahorn";
    cBar read;
    std::string error;
    ASSERT_TRUE(cBarFile::Parse(cBarFile::Format(preset), read, error)) << error;
    EXPECT_EQ(read.preset, "Ahorn");
    EXPECT_EQ(read.density, 0.0) << "a preset's own values are not written";
    // The file as the maker would write it: one field a line.
    EXPECT_EQ(cBarFile::Format(read).substr(0, 19), "{\n  \"name\": \"Fis4 \\");
}

// Files written before a bar had a temperature coefficient and a tube still read, with none
// of either; a file may give both.
TEST(BarFile, TheTemperatureCoefficientAndTheTubeAreOptional)
{
    cBar bar;
    // Not zero, because a fresh bar wouldn't show whether Parse resets them. Unlike the ratios in
    // the first test, these two don't keep their old values when the file leaves them out.
    bar.centsPerDegree = -0.5;
    bar.tubeDiameter = 40.0;
    std::string error;
    ASSERT_TRUE(cBarFile::Parse(kGood, bar, error)) << error;
    EXPECT_EQ(bar.centsPerDegree, 0.0) << "the file says the bar has none";
    EXPECT_EQ(bar.tubeDiameter, 0.0);
    // Zero is expressed by leaving the field out. For the tube it has to be, as Parse takes 5 to
    // 300 mm and would refuse a written 0.
    EXPECT_EQ(cBarFile::Format(bar).find("cents_per_degree"), std::string::npos);
    EXPECT_EQ(cBarFile::Format(bar).find("tube_diameter_mm"), std::string::npos);

    // The replacement closes the material itself: the coefficient lies inside it, the tube
    // diameter beside it at the top level, and kGood's last brace closes the whole.
    ASSERT_TRUE(cBarFile::Parse(With("6.0}", "6.0, \"cents_per_degree\": -0.85},\n  \"tube_diameter_mm\": 42.5"), bar,
                                error))
        << error;
    EXPECT_EQ(bar.centsPerDegree, -0.85);
    EXPECT_EQ(bar.tubeDiameter, 42.5);
    cBar read;
    ASSERT_TRUE(cBarFile::Parse(cBarFile::Format(bar), read, error)) << error << cBarFile::Format(bar);
    EXPECT_EQ(read.centsPerDegree, -0.85);
    EXPECT_EQ(read.tubeDiameter, 42.5);

    ASSERT_TRUE(cBarFile::Parse(With(kOwnMaterial, R"({"preset": "Aluminium"}, "tube_diameter_mm": 300)"), bar, error))
        << error;
    // The method is asked here, not the field: with a preset named it gives that preset's value,
    // not the -0.85 read before.
    EXPECT_EQ(bar.CentsPerDegree(), -0.42) << "the preset's";
    EXPECT_EQ(bar.tubeDiameter, 300.0);

    const struct
    {
        // Neither 0 nor null says that a bar has no tube; the field has to be missing. A
        // coefficient next to a preset is refused, just as a modulus is.
        std::string text;
        const char* message;
    } refused[] = {
        {With(kOwnMaterial, R"({"preset": "Ahorn", "cents_per_degree": -1})"),
         "\"material.cents_per_degree\" passt nicht zu \"material.preset\""},
        {With("6.0}", "6.0, \"cents_per_degree\": -5.5}"), "\"material.cents_per_degree\" muss eine Zahl von -5 bis 5"},
        {With("6.0}", "6.0, \"cents_per_degree\": \"-1\"}"), "\"material.cents_per_degree\" muss eine Zahl sein"},
        {With("6.0}", "6.0}, \"tube_diameter_mm\": 4.5"), "\"tube_diameter_mm\" muss eine Zahl von 5 bis 300 mm"},
        {With("6.0}", "6.0}, \"tube_diameter_mm\": 0"), "\"tube_diameter_mm\" muss eine Zahl von 5 bis 300 mm"},
        {With("6.0}", "6.0}, \"tube_diameter_mm\": null"), "\"tube_diameter_mm\" muss eine Zahl sein"},
    };
    for (const auto& r : refused) {
        cBar unchanged;
        unchanged.name = "unchanged";
        EXPECT_FALSE(cBarFile::Parse(r.text, unchanged, error)) << r.text;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.text << "\n -> " << error;
        EXPECT_EQ(unchanged.name, "unchanged");
    }
}

TEST(BarFile, ReadNamesTheFileItCannotRead)
{
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the six
    // X.
    char folder[] = "/tmp/zelomar-bar-file.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/f4.json", bad = std::string(folder) + "/bad.json";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before Read opens it.
    std::ofstream(good) << kGood;
    std::ofstream(bad) << With(R"("width_mm": 60.0)", R"("width_mm": -60)");
    cBar bar;
    std::string error;
    EXPECT_TRUE(cBarFile::Read(good, bar, error)) << error;
    EXPECT_EQ(bar.length, 460.0);
    EXPECT_FALSE(cBarFile::Read(bad, bar, error));
    // Position 0: the message begins with the path, and the field's own message follows.
    EXPECT_EQ(error.find(bad + ": \"width_mm\""), 0u) << error;
    EXPECT_FALSE(cBarFile::Read(std::string(folder) + "/missing.json", bar, error));
    EXPECT_NE(error.find("missing.json: Die Datei kann nicht gelesen werden"), std::string::npos) << error;
    // On Linux a folder can be opened like a file and only reading it fails, so testing the
    // opening alone wouldn't be enough.
    EXPECT_FALSE(cBarFile::Read(folder, bar, error)) << "a folder";
    // Reached even after failed checks above, since EXPECT goes on with the test.
    std::filesystem::remove_all(folder);
}

} // namespace
