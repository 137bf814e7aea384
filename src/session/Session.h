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
        // The trigger level it was caught at (0 to 1); negative for a provisional reading.
        float level = -1.0f;
        // With a bar on the bench whose shape is known: its next step from this strike.
        bool hasStep = false;
        // Of every whole strike read with fine frequency, StepOf its reading (empty where the
        // bar's shape or note is not known), so that no listener need work it out again.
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
    // The bar's last step taken back: empty, or the German reason.
    std::string UndoStep();
    // The next step for a strike of the bar on the bench read under `settings` (the bar's
    // note and target laid over), with the modes it makes collide where it is not far off;
    // empty where the bar's shape or note is not known or no fundamental answered.
    cBarStep StepOf(const cReadingSettings& settings, const std::vector<cPartial>& partials) const;
    // Takes what the input brought: a whole capture is read (and stored), else the start of
    // the capture under way may be read provisionally.
    void Tick();
    // Reads samples that did not come in as a strike (a recording, a stored strike, a
    // reference tone) under `settings`: with the live engine where they are the settings it
    // holds, else with a second one, so that the live engine keeps its transform for the
    // next strike.
    const cReader& Read(const std::vector<double>& samples, const cReadingSettings& settings);
    // `settings` with the note, target and temperature coefficient of the bar on the bench
    // laid over them; the fundamental is read against the note even without overtone targets.
    cReadingSettings ReadingOver(cReadingSettings settings) const;
    // The settings as the strikes are read: those set, with the bar's note and target.
    cReadingSettings ReadingInUse() const { return ReadingOver(m_settings); }
    // The bar on the bench has length, width, profile and material: enough for the model.
    bool ShapeKnown() const;
    // The samples the last provisional reading was read from: the start of its capture.
    const std::vector<double>& ProvisionalStart() const { return m_start; }
    // With a bar on the bench whose shape is known and a strike's rows named torsion 1 and
    // bending 1: the bar's E/G measured from them, kept with the bar in the project, and used
    // from then on by the model (the predicted modes and the hint). False where nothing was
    // measured or the measurement is the one kept.
    bool MeasureEOverG(const std::vector<cPartial>& partials);
    // Each target's partial as the reading assigned it, in the order of `ratios`; 0 where
    // none answered.
    static std::vector<double> Measured(const std::vector<cPartial>& partials, const std::vector<double>& ratios);

    std::function<void(const cStrike&)> m_onStrike;
    // The capture of the last provisional reading will not be read whole: emptied by a
    // restart, forgotten with a lost device, cut short, or taken by m_onCapture.
    std::function<void()> m_onProvisionalGone;
    // A whole capture came, before it is read: false when the listener has taken it for
    // something else than a strike (a reference tone to measure the device's clock by).
    // It may change the settings the capture is read with.
    std::function<bool(const std::vector<double>& capture)> m_onCapture;
    // A change of the input's state worth telling: listening, a strike caught, the device
    // lost or found again, clipping, waiting for the ringing to die down.
    std::function<void(const std::string&)> m_onStatus;

    cInput m_input;
    cReadingSettings m_settings;
    // The engine strikes are read with, kept at the settings in use.
    cReader m_reader{cReadingSettings()};
    // Whole captures read, and those dropped (cut short by a change of settings).
    uint64_t m_capturesRead = 0;
    uint64_t m_capturesDropped = 0;
    bool m_provisional = false;
    std::unique_ptr<cProject> m_project;
    // Each whole strike is stored under this bar's name; empty: none is stored.
    std::string m_storeUnder;
    // The bar on the bench, as the project has it.
    bool m_onBench = false;
    cBar m_bar;
    // The last whole capture and the trigger level it was caught at.
    std::vector<double> m_capture;
    float m_level = -1.0f;
    // The step offered for the bar: of its last strike read, or of the strike a view shows.
    // RecordStep keeps its deviations as those before the cut.
    cBarStep m_step;

private:
    void ReadCapture();
    void ReadStart();
    void StartGone();
    void Tell(const std::string& text);
    cReader& ReaderFor(const cReadingSettings& settings);

    // The modes predicted for the bar as the model last saw it: solving takes milliseconds,
    // and the settings are laid over far more often than the bar changes.
    mutable cBarModel m_modesOf;
    mutable std::vector<cBarMode> m_modes;
    std::unique_ptr<cReader> m_otherReader;

    std::vector<double> m_incoming;
    std::vector<double> m_start;
    uint64_t m_startOf = 0;
    // A provisional reading of capture m_startOf was told, and its whole reading not yet.
    bool m_startTold = false;
    bool m_holdingOff = false;
    bool m_capturing = false;
    bool m_started = false;
};
