#pragma once

// Values of each reading setting that the program takes and refuses, for every reader of
// outside input alike: the settings file, stored strikes and the command line.

namespace zelomar::test {

struct SettingCase
{
    const char* key;   // as the settings file names it
    const char* text;  // as typed
    bool taken;
};

inline const SettingCase kSettingCases[] = {
    {"fftSize", "2048", true},
    {"fftSize", "1048576", true},
    {"fftSize", "65536", true},
    {"fftSize", "1000", false},
    {"fftSize", "3000", false},
    {"fftSize", "2097152", false},
    {"fftSize", "65536.5", false},
    {"fftSize", "1024", false},
    {"referencePitch", "400", true},
    {"referencePitch", "480", true},
    {"referencePitch", "443.5", true},
    {"referencePitch", "399.9", false},
    {"referencePitch", "480.1", false},
    {"referencePitch", "nan", false},
    {"levelFloor", "20", true},
    {"levelFloor", "40", true},
    {"levelFloor", "60", true},
    {"levelFloor", "30", false},
    {"levelFloor", "inf", false},
};

} // namespace zelomar::test
