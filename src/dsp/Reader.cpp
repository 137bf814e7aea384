/*
 * Builds a transform, a note table and the analysis's parameters from one set of settings and runs
 * captures through them. Construction goes through Apply, so both objects exist before Read or
 * ReadProvisional dereferences them. Later calls to Apply keep whatever still fits.
 */
#include "dsp/Reader.h"

#include <stdexcept>

cReader::cReader(const cReadingSettings& settings)
{
    Apply(settings);
}

void cReader::Apply(const cReadingSettings& settings)
{
    // Tested before anything is touched, so refused settings leave the engine as it was.
    const std::string refused = settings.Check();
    if (!refused.empty())
        throw std::invalid_argument(refused);
    if (!m_fft || m_fft->m_sampleRate != static_cast<int32_t>(settings.sampleRate) ||
        m_fft->m_fftSize != settings.fftSize) {
        m_fft.reset();
        m_fft = std::make_unique<cFFT>(static_cast<int32_t>(settings.sampleRate), settings.fftSize);
        m_fft->SetWindow(settings.window);
    }
    // A new transform got its window above; this serves a change of window alone.
    if (m_fft->m_windowType != settings.window)
        m_fft->SetWindow(settings.window);
    if (!m_noteTable || m_noteTable->m_referencePitch != settings.referencePitch)
        m_noteTable = std::make_unique<cNoteTable>(settings.referencePitch);
    m_analysis.m_fineFrequency = settings.fineFrequency;
    m_analysis.m_levelFloor = settings.levelFloor;
    m_analysis.m_targetRatios = settings.targetRatios;
    m_analysis.m_intendedNote = settings.intendedNote;
    m_analysis.m_clockPpm = settings.clockPpm;
    m_analysis.m_barModes = settings.barModes;
    m_analysis.m_barEOverGMeasured = settings.barEOverGMeasured;
    m_analysis.m_temperatureCents = settings.TemperatureCents();
    m_settings = settings;
}

void cReader::Read(const std::vector<double>& capture)
{
    m_analysis.Run(capture, *m_fft, *m_noteTable);
}

void cReader::ReadProvisional(const std::vector<double>& start)
{
    m_analysis.RunProvisional(start, *m_fft, *m_noteTable);
}
