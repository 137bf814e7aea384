#pragma once

#include <wx/defs.h>

#include <cstdint>

// The identifiers of the menu items. Handlers are bound to them and tests send them.
enum MenuId : int
{
    MenuNew = 1001,
    MenuOpen = 1002,
    MenuSave = 1003,
    MenuExit = 1004,
    MenuExport = 1005,
    MenuOpenRecording = 1006,
    MenuSaveRecording = 1007,
    MenuBar = 1008,
    MenuNewBar = 1009,

    MenuInputDevice = 1101,
    // "FFT Größe": 2048 points for the first item, each further item twice as many.
    MenuFftSizeFirst = 1110,
    MenuFftSize65536 = 1115,
    MenuFftSizeLast = 1119,
    MenuWindowRectangular = 1120,
    MenuWindowHann = 1121,
    MenuWindowHamming = 1122,
    MenuFineFrequency = 1130,
    MenuShowDecay = 1137,
    MenuProvisional = 1138,  // "Sofortanzeige"
    // "Mindestpegel": "Aus", "-60 dB", "-40 dB", "-20 dB".
    MenuFloorOff = 1131,
    MenuFloor60 = 1132,
    MenuFloor40 = 1133,
    MenuFloor20 = 1134,
    MenuRetriggerAfterTail = 1136,
    MenuReferencePitch = 1140,
    MenuCalibrate = 1141,  // the input device's clock against a tone of known frequency
    MenuTemperature = 1142,  // the room's temperature, readings shown as at the reference
    MenuTolerance = 1143,  // "Toleranz …" of the hint
    // "Stimmziel": none, marimba and vibraphone, xylophone, the user's own ratios.
    MenuTargetNone = 1150,
    MenuTargetMarimba = 1151,
    MenuTargetXylophone = 1152,
    MenuTargetCustom = 1153,

    MenuViewLiveAudio = 1201,
    MenuViewFft = 1202,
    MenuViewWaterfall = 1203,
    MenuViewProject = 1204,
    MenuViewBench = 1205,

    // "Hilfe" (the guide) keeps the identifier the about box had; the about box has its own.
    MenuAbout = wxID_ABOUT,
    MenuAboutBox = 1301,
};

constexpr uint32_t FftSizeOfItem(int id)
{
    return 2048u << (id - MenuFftSizeFirst);
}
