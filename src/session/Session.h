#pragma once

#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/Reader.h"
#include "dsp/ReadingSettings.h"
#include "project/Bar.h"
#include "project/Project.h"
#include "session/Input.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A tuning session without a window: the live input, the reading of each capture, the strike
// shown and its provisional reading, the open project and the bar on the bench with its next
// step. Commands go in; events come out to whoever listens. Driven by Tick(), from a window's
// timer or a loop without one.
class cSession
{
public:
    // One reading of a capture, whole or its start.
    struct cStrike
    {
        bool provisional = false;
        // When it was read: local time, ISO 8601 with the offset.
        std::string time;
        cReadingSettings settings;
        const cAnalysis* analysis = nullptr;
        bool clipped = false;
        // With a bar on the bench whose shape is known: its next step from this strike.
        bool hasStep = false;
        cBarStep step;
        // The strike as stored in the open project; 0: not stored.
        int64_t storedId = 0;
    };

    cSession();

    // Starts the input on `device` (empty: the default one) at `rate`: empty when it runs,
    // else why not (a device the system does not know, a rate it refuses).
    std::string Start(const std::string& device, uint32_t rate);
    // Empty when the settings hold (cReadingSettings::Check), and then the reading in use:
    // the input restarts for a new capture length, the strike shown is read again.
    std::string SetReading(const cReadingSettings& settings);
    void SetLevel(double level);
    void SetHoldOff(bool on);
    // A provisional reading of each capture's start, with fine frequency.
    void SetProvisional(bool on);
    // Opens the project at `path`, made when there is none: empty, or the German reason.
    std::string OpenProject(const std::string& path);
    // Puts the project's bar of that name on the bench: strikes are read against its note
    // and target, and where its shape is known each gets its next step. False, and the
    // bench empty, when the project does not know the bar.
    bool PutOnBench(const std::string& name);
    void ClearBench();
    // The maker made `step` on the bar (as proposed by the last strike, or as measured after
    // it): recorded in the project, and the bar's next step follows from the bar as it is now.
    // Empty, or the German reason.
    std::string RecordStep(const cBarStepMade& step);
    // Takes what the input brought: a whole capture is read (and stored), else the start of
    // the capture under way may be read provisionally.
    void Tick();
    // `settings` with the note, target and temperature coefficient of the bar on the bench
    // laid over them; the fundamental is read against the note even without overtone targets.
    cReadingSettings ReadingOver(cReadingSettings settings) const;
    // The settings as the strikes are read: those set, with the bar's note and target.
    cReadingSettings ReadingInUse() const { return ReadingOver(m_settings); }
    // The bar on the bench has length, width, profile and material: enough for the model.
    bool ShapeKnown() const;
    // Each target's partial as the reading assigned it, in the order of `ratios`; 0 where
    // none answered.
    static std::vector<double> Measured(const std::vector<cPartial>& partials, const std::vector<double>& ratios);

    std::function<void(const cStrike&)> m_onStrike;
    // A change of the input's state worth telling: listening, a strike caught, the device
    // lost or found again, clipping, waiting for the ringing to die down.
    std::function<void(const std::string&)> m_onStatus;

    cInput m_input;
    cReadingSettings m_settings;
    bool m_provisional = false;
    std::unique_ptr<cProject> m_project;
    // Each whole strike is stored under this bar's name; empty: none is stored.
    std::string m_storeUnder;
    // The bar on the bench, as the project has it.
    bool m_onBench = false;
    cBar m_bar;
    // The last whole capture, and the step its reading proposed for the bar.
    std::vector<double> m_capture;
    cBarStep m_step;

private:
    void ReadCapture();
    void ReadStart();
    void Tell(const std::string& text);
    cReader& ReaderFor(const cReadingSettings& settings);

    std::unique_ptr<cReader> m_reader;
    std::vector<double> m_incoming;
    std::vector<double> m_start;
    uint64_t m_startOf = 0;
    bool m_holdingOff = false;
    bool m_capturing = false;
    bool m_started = false;
};
