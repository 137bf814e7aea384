/*
 * Checks that settings survive a save and a load, and that damaged values are dropped one by one.
 * Round trips write with cSettingsStore::Save and read with cSettingsStore::Load; damage tests
 * write raw key=value lines through the fixture's own Load. In both, the reset list tells which
 * settings were refused, by the label shown to the user, and must stay empty for a good or a
 * missing file. Every test works in a temporary folder of its own.
 */
#include "app/SettingsStore.h"
#include "support/SettingCases.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place with a unique suffix, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/zelomar-store.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // The sub folder isn't made here: the first Save has to create it, while Load below makes
        // it for itself.
        m_path = m_folder + "/sub/zelomar.conf";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    cSettings Load(const std::string& lines, std::vector<wxString>& reset)
    {
        std::filesystem::create_directories(m_folder + "/sub");
        // Opening for writing truncates, so a file holds only the lines of this call. The
        // temporary wxFile closes at the end of the statement, before the store reads the file.
        wxFile(m_path, wxFile::write).Write(wxString::FromUTF8(lines));
        return cSettingsStore::Load(m_path, reset);
    }

    std::string m_folder;
    std::string m_path;
};

TEST_F(SettingsStore, WhatIsSavedComesBack)
{
    // Flags such as viewWaterfall and viewBench, and the width, differ from the defaults checked
    // at the end, so a value lost on the way can't pass for one that was restored.
    cSettings settings;
    settings.reading.sampleRate = 44100;
    settings.reading.fftSize = 131072;
    settings.reading.window = 2;
    settings.reading.referencePitch = 443.5;
    settings.reading.targetRatios = {1.0, 2.5, 7.0};
    settings.reading.fineFrequency = true;
    settings.reading.levelFloor = 40.0;
    settings.device = "Monitor of Null Output";
    settings.level = 37;
    settings.retriggerAfterTail = true;
    settings.viewLiveAudio = false;
    settings.viewFft = false;
    settings.viewWaterfall = true;
    settings.viewProject = true;
    settings.viewBench = true;
    settings.customRatios = {1.0, 2.5, 7.0};
    // The umlaut makes the path depend on the encoding being the same in both directions.
    settings.lastProject = "/home/ä/Marimba.zelomar";
    settings.x = 40;
    settings.y = 30;
    settings.width = 1000;
    settings.height = 700;
    ASSERT_TRUE(cSettingsStore::Save(m_path, settings)) << "the folder is made as well";

    std::vector<wxString> reset;
    const cSettings read = cSettingsStore::Load(m_path, reset);
    EXPECT_TRUE(reset.empty());
    EXPECT_EQ(read.reading, settings.reading);
    EXPECT_EQ(read.device, settings.device);
    EXPECT_EQ(read.level, 37);
    EXPECT_TRUE(read.retriggerAfterTail);
    EXPECT_FALSE(read.viewLiveAudio);
    EXPECT_FALSE(read.viewFft);
    EXPECT_TRUE(read.viewWaterfall);
    EXPECT_TRUE(read.viewProject);
    EXPECT_TRUE(read.viewBench);
    EXPECT_EQ(read.customRatios, settings.customRatios);
    EXPECT_EQ(read.lastProject, settings.lastProject);
    EXPECT_EQ(read.width, 1000);
    EXPECT_EQ(read.y, 30);

    // No file: the defaults, nothing named.
    const cSettings none = cSettingsStore::Load(m_folder + "/missing.conf", reset);
    EXPECT_TRUE(reset.empty());
    EXPECT_EQ(none.reading, cReadingSettings());
    EXPECT_FALSE(none.viewWaterfall);
    EXPECT_FALSE(none.viewBench);
    EXPECT_EQ(none.width, 0);
}

TEST_F(SettingsStore, EachValueThatCannotBeUsedFallsBackAlone)
{
    for (const zelomar::test::SettingCase& c : zelomar::test::kSettingCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        std::vector<wxString> reset;
        // fineFrequency comes first as a witness: it must still be on whatever happens to the line
        // after it.
        const cSettings read = Load("fineFrequency=1\n" + std::string(c.key) + "=" + c.text + "\n", reset);
        EXPECT_EQ(reset.empty(), c.taken);
        EXPECT_TRUE(read.reading.fineFrequency) << "the other values stay";
    }
    struct Damage
    {
        const char* line;
        // The label expected in the reset list, which is not the key in the file: window is
        // reported as FFT Fenster.
        const wchar_t* named;
    };
    // Some of these are numbers that still don't qualify: level=37.5 is not whole, and level=250
    // and sampleRate=500000 are too large. The target list falls from 4 to 3, and the custom
    // ratios begin at 2, unlike the 1 : 2.5 : 7 that comes back above.
    const Damage damages[] = {
        {"fftSize=many", L"FFT Größe"},         {"window=blackman", L"FFT Fenster"},
        {"sampleRate=500000", L"Abtastrate"},   {"level=250", L"Level"},
        {"level=37.5", L"Level"},               {"target=1 : 4 : 3", L"Stimmziel"},
        {"viewWaterfall=2", L"Ansicht Wasserfall"}, {"customRatios=2 : 4", L"Eigene Verhältnisse"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.line);
        std::vector<wxString> reset;
        // In the fftSize case the file names that key twice, first good and then damaged, and the
        // damaged line must still be reported.
        const cSettings read = Load("fftSize=16384\nreferencePitch=440.0\n" + std::string(damage.line) + "\n", reset);
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0], damage.named);
        EXPECT_EQ(read.reading.referencePitch, 440.0);
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with fftSize. Every other case must keep the 16384 from the first line.
        if (std::string(damage.line).rfind("fftSize", 0) != 0) {
            EXPECT_EQ(read.reading.fftSize, 16384u);
        }
    }
}

// The room's temperature and the reference come back; a file of a user who never set them
// holds neither, and one out of range falls back alone to none and 20 °C.
TEST_F(SettingsStore, TheTemperaturesComeBackAndOnesOutOfRangeFallBack)
{
    cSettings settings;
    ASSERT_TRUE(cSettingsStore::Save(m_path, settings));
    std::string text;
    {
        std::ifstream in(m_path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Searched without its first letter, so that one search finds temperature as well as
    // referenceTemperature.
    EXPECT_EQ(text.find("emperature"), std::string::npos) << text;

    // A fraction and a negative value, both exact in binary, so that they can be compared with ==.
    settings.reading.temperature = 17.5;
    settings.reading.referenceTemperature = -3.25;
    ASSERT_TRUE(cSettingsStore::Save(m_path, settings));
    std::vector<wxString> reset;
    cSettings read = cSettingsStore::Load(m_path, reset);
    EXPECT_TRUE(reset.empty());
    EXPECT_EQ(read.reading.temperature, 17.5);
    EXPECT_EQ(read.reading.referenceTemperature, -3.25);

    // nan needs its own case because every ordered comparison with it is false: a check for below
    // the minimum or above the maximum would let it through.
    const struct
    {
        const char* line;
        const wchar_t* named;
    } damages[] = {
        {"temperature=50.5", L"Temperatur"},         {"temperature=warm", L"Temperatur"},
        {"temperature=nan", L"Temperatur"},          {"temperature=-21", L"Temperatur"},
        {"referenceTemperature=51", L"Bezugstemperatur"}, {"referenceTemperature=", L"Bezugstemperatur"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.line);
        // The list is shared by all cases here, so it is emptied first; otherwise an earlier entry
        // could be counted in the size of one expected below.
        reset.clear();
        read = Load("referencePitch=440.0\n" + std::string(damage.line) + "\n", reset);
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0], damage.named);
        // Each file sets only one of the two temperatures, so both must be at their defaults,
        // whichever was damaged.
        EXPECT_EQ(read.reading.temperature, cReadingSettings::kNoTemperature);
        EXPECT_EQ(read.reading.referenceTemperature, 20.0);
        EXPECT_EQ(read.reading.referencePitch, 440.0);
    }
    reset.clear();
    // Both ends of the range belong to it: -20 and 50 are taken, while -21 and 50.5 were refused
    // above.
    read = Load("temperature=-20\nreferenceTemperature=50\n", reset);
    EXPECT_TRUE(reset.empty());
    EXPECT_EQ(read.reading.temperature, -20.0);
    EXPECT_EQ(read.reading.referenceTemperature, 50.0);
}

TEST_F(SettingsStore, EachDevicesClockComesBackUnderItsNameWhateverTheName)
{
    cSettings settings;
    // The names hold what a line-based file could trip over: the equals sign, brackets, comment
    // characters, quotes, line breaks and bytes that aren't UTF-8. The literal %41 must not come
    // back as a decoded character.
    const std::map<std::string, double> clocks = {
        {"Monitor of Null Output", 300.0},
        {"alsa_input.usb-Zoom_H2n-00.analog-stereo", -37.5},
        {"USB = [Mikrofon] #1 ; \"ä\"", 1999.9},
        {"zwei\nZeilen\r\tund %41", -2000.0},
        {"", 12.0},
        {"\xff\xfe kein UTF-8", 5.5},
        {"ohne Abweichung", 0.0},
    };
    settings.clocks = clocks;
    ASSERT_TRUE(cSettingsStore::Save(m_path, settings));
    std::vector<wxString> reset;
    const cSettings read = cSettingsStore::Load(m_path, reset);
    EXPECT_TRUE(reset.empty());
    std::map<std::string, double> expected = clocks;
    expected.erase("ohne Abweichung");  // an exact clock is no correction to remember
    EXPECT_EQ(read.clocks, expected);
    EXPECT_EQ(read.ClockOf("Monitor of Null Output"), 300.0);
    // Zero serves both for a device left out on saving and for one never seen; the caller can't
    // tell them apart.
    EXPECT_EQ(read.ClockOf("ohne Abweichung"), 0.0);
    EXPECT_EQ(read.ClockOf("nie kalibriert"), 0.0);
    // The live reading takes a device's clock when the device is in use, not from the file.
    EXPECT_EQ(read.reading.clockPpm, 0.0);

    // No more than so many devices are kept; the file stays small.
    cSettings many;
    // Counting from 1 keeps every clock off zero, which would be left out for that reason and blur
    // the count.
    for (int k = 0; k < 100; ++k)
        many.clocks["Gerät " + std::to_string(k)] = k + 1.0;
    ASSERT_TRUE(cSettingsStore::Save(m_path, many));
    EXPECT_EQ(cSettingsStore::Load(m_path, reset).clocks.size(), cSettingsStore::kMostClocks);
    // Dropping the surplus devices is not damage, so nothing is named.
    EXPECT_TRUE(reset.empty());
}

TEST_F(SettingsStore, ADamagedClockIsLeftOutAndNamedOnce)
{
    struct Damage
    {
        const char* lines;
        std::map<std::string, double> kept;
    };
    // A device and its clock belong together by number, and half a pair is refused. So are 2500,
    // beyond the 2000 that came back above, and 0, which Save doesn't write. In names, %G1 is not
    // hexadecimal, %4 is cut short, and a bare space or an escaped plain letter such as %61 is
    // refused too. When a name occurs twice the first stays: Mic keeps 30, not 40.
    const Damage damages[] = {
        {"clockDevice1=Mic\nclockPpm1=2500\nclockDevice2=Other\nclockPpm2=-20.0\n", {{"Other", -20.0}}},
        {"clockDevice1=Mic\nclockPpm1=viel\n", {}},
        {"clockDevice1=Mic\nclockPpm1=nan\n", {}},
        {"clockDevice1=Mic\nclockPpm1=0\n", {}},
        {"clockDevice1=Mic\n", {}},
        {"clockPpm1=30\n", {}},
        {"clockDevice1=a b\nclockPpm1=30\n", {}},
        {"clockDevice1=%G1\nclockPpm1=30\n", {}},
        {"clockDevice1=%4\nclockPpm1=30\n", {}},
        {"clockDevice1=%61\nclockPpm1=30\n", {}},
        {"clockDevice1=Mic\nclockPpm1=30\nclockDevice2=Mic\nclockPpm2=40\n", {{"Mic", 30.0}}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.lines);
        std::vector<wxString> reset;
        const cSettings read = Load("fftSize=16384\n" + std::string(damage.lines), reset);
        // One entry whichever half was damaged, and under a common label rather than the device's
        // name.
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0], L"Uhr-Kalibrierung");
        // A sound pair next to a damaged one survives: in the first case Mic goes and Other keeps
        // -20.
        EXPECT_EQ(read.clocks, damage.kept);
        EXPECT_EQ(read.reading.fftSize, 16384u) << "the other values stay";
    }
}

} // namespace
