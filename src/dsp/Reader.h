#pragma once

#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/ReadingSettings.h"

#include <memory>
#include <vector>

// The engine that reads captures under one set of reading settings: the transform, the note
// table and the analysis, made from the settings. The live window, recordings, stored strikes
// and the command line all read through one.
class cReader
{
public:
    // Throws std::invalid_argument for settings that Check refuses.
    explicit cReader(const cReadingSettings& settings);

    // Rebuilds only what the change asks for: the transform's tables for a new rate or size
    // (the old ones go first: at the largest size they are tens of megabytes), the note
    // table for a new concert pitch. The transform's window is set whenever the engine's own
    // differs from the settings'.
    void Apply(const cReadingSettings& settings);
    // The reading is in m_analysis until the next call.
    void Read(const std::vector<double>& capture);
    // The provisional reading of a capture's start (cAnalysis::RunProvisional), also in
    // m_analysis until the next call.
    void ReadProvisional(const std::vector<double>& start);

    cReadingSettings m_settings;
    std::unique_ptr<cFFT> m_fft;
    std::unique_ptr<cNoteTable> m_noteTable;
    cAnalysis m_analysis;
};
