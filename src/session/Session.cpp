/*
 * Turns finished captures into readings, next steps and stored strikes, and runs the commands that
 * change what a capture is read against. Tick polls the recorder: a whole capture goes through
 * ReadCapture, otherwise ReadStart may read the beginning of one still under way. Both lay the
 * bench bar over m_settings by ReadingOver and read with the one live engine, so a strike's
 * analysis pointer holds only until that engine reads again. Listeners are called synchronously
 * from inside these calls. Commands that can be refused return an empty string on success and a
 * German reason otherwise.
 */
#include "session/Session.h"

#include "dsp/ModeNames.h"
#include "dsp/NoteTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::string LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // ISO 8601's offset with its colon: +0100 becomes +01:00.
    std::string time = text;
    // For a four-digit year the text has 24 characters, so the colon goes in at index 22, between
    // the hours and minutes of the offset. The size test keeps the subtraction from wrapping on a
    // short text.
    if (time.size() >= 5)
        time.insert(time.size() - 2, ":");
    return time;
}

// The model's inputs that decide the ratios of its modes.
bool SameShape(const cBarModel& a, const cBarModel& b)
{
    auto same = [](const cProfilePoint& p, const cProfilePoint& q) {
        return p.position == q.position && p.thickness == q.thickness;
    };
    // Exact comparison is meant: any changed input makes ReadingOver predict the modes again. The
    // sizes must be compared before std::equal, which takes b's profile to be at least as long as
    // a's.
    return a.m_length == b.m_length && a.m_width == b.m_width && a.m_density == b.m_density &&
           a.m_eOverG == b.m_eOverG && a.m_profile.size() == b.m_profile.size() &&
           std::equal(a.m_profile.begin(), a.m_profile.end(), b.m_profile.begin(), same);
}

}  // namespace

cSession::cSession()
{
    // The lambda keeps this session's address. That holds because cInput can be neither copied nor
    // moved, and so neither can the session.
    m_input.m_onProblem = [this] {
        Tell(m_input.m_problem.empty() ? std::string("Eingabegerät liefert wieder") : m_input.m_problem);
    };
}

std::string cSession::Start(const std::string& device, uint32_t rate)
{
    // An empty name skips the lookup and leaves the choice of device to cInput::Restart.
    if (!device.empty()) {
        const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
        if (std::find(devices.begin(), devices.end(), device) == devices.end())
            return "Eingabegerät \u201e" + device + "\u201c gibt es nicht.";
    }
    // The new rate is checked on a copy before the recorder is stopped; m_settings takes it over
    // only once the input runs.
    cReadingSettings settings = m_settings;
    settings.sampleRate = rate;
    const std::string refused = settings.Check();
    if (!refused.empty())
        return refused;
    if (!m_input.Restart(device, rate, settings.fftSize))
        return "Das Eingabegerät nimmt mit " + std::to_string(rate) + " Hz nicht auf.";
    m_settings = settings;
    m_started = true;
    Tell("Aufnahme l\u00e4uft: \u201e" + m_input.m_device + "\u201c, " + std::to_string(rate) + " Hz");
    return {};
}

std::string cSession::SetReading(const cReadingSettings& settings)
{
    cReadingSettings checked = settings;
    // The rate is the input's, whatever the caller filled in; only Start changes it.
    checked.sampleRate = m_input.m_sampleRate;
    const std::string refused = checked.Check();
    if (!refused.empty())
        return refused;
    // Compared before m_settings is overwritten, or a new length would go unnoticed and the
    // recorder would keep delivering the old one.
    const bool newLength = checked.fftSize != m_settings.fftSize;
    m_settings = checked;
    if (newLength && m_started)
        m_input.Restart(m_input.m_device, m_input.m_sampleRate, m_settings.fftSize);
    // Only a capture of exactly the new length can be read again. After a change of length, the
    // old one stays unread until the next strike replaces it.
    if (m_capture.size() == m_settings.fftSize)
        ReadCapture();
    return {};
}

void cSession::SetLevel(double level)
{
    m_input.SetLevel(level);
}

void cSession::SetHoldOff(bool on)
{
    m_input.SetHoldOff(on);
}

void cSession::SetProvisional(bool on)
{
    m_provisional = on;
}

std::string cSession::OpenProject(const std::string& path)
{
    // Opened in a local object, so that a failure leaves the current project and its bench as they
    // were.
    auto project = std::make_unique<cProject>();
    std::string error;
    // This only tests whether the file can be opened for reading. One that exists but cannot be
    // read goes to Create, which replaces no existing file.
    std::FILE* existing = std::fopen(path.c_str(), "rb");
    const bool exists = existing != nullptr;
    if (existing)
        std::fclose(existing);
    if (!(exists ? project->Open(path, error) : project->Create(path, "", error)))
        return error;
    m_project = std::move(project);
    // The bar on the bench came from the project just closed.
    ClearBench();
    return {};
}

bool cSession::PutOnBench(const std::string& name)
{
    cBar bar;
    if (!m_project || !m_project->FindBar(name, bar))
        return false;
    m_bar = bar;
    m_onBench = true;
    m_step = cBarStep();
    return true;
}

void cSession::ClearBench()
{
    m_onBench = false;
    m_bar = cBar();
    m_step = cBarStep();
}

std::string cSession::RecordStep(const cBarStepMade& step)
{
    if (!m_project || !m_onBench)
        return "Kein Stab auf der Werkbank.";
    cBarStepMade made = step;
    // The deviations before the cut are those of the step on offer; whatever the caller put in
    // this field is overwritten.
    made.centsBefore = m_step.cents;
    std::string error;
    if (!m_project->RecordStep(m_bar.name, made, error))
        return error;
    // Fetched again because the project lowers the profile and extends the history; the model and
    // the step count stored with each strike depend on both.
    m_project->FindBar(m_bar.name, m_bar);
    // Its next step waits for the next strike of the bar as it is now.
    m_step = cBarStep();
    return {};
}

std::string cSession::UndoStep()
{
    if (!m_project || !m_onBench)
        return "Kein Stab auf der Werkbank.";
    std::string error;
    if (!m_project->UndoStep(m_bar.name, error))
        return error;
    m_project->FindBar(m_bar.name, m_bar);
    // The offered step was worked out for the shape before the undo, so it must not be recorded
    // against the restored one.
    m_step = cBarStep();
    return {};
}

cBarStep cSession::StepOf(const cReadingSettings& settings, const std::vector<cPartial>& partials) const
{
    // Written as a negated comparison so that NaN is turned away along with zero.
    if (!ShapeKnown() || !(settings.intendedNote > 0.0))
        return {};
    const std::vector<double>& ratios = settings.targetRatios;
    const std::vector<double> measured = Measured(partials, ratios);
    const cBarModel model = m_bar.Model();
    cBarStep step = cBarHint::Next(model, measured, ratios, settings.intendedNote, m_bar.tolerance);
    // Collisions are looked for only when there is a step and the bar is not far off; otherwise
    // the list stays as Next returned it.
    if (!step.cents.empty() && !step.far)
        step.collisions = cBarCollisions::Find(model, measured, ratios, partials);
    return step;
}

cReadingSettings cSession::ReadingOver(cReadingSettings settings) const
{
    if (!m_onBench)
        return settings;
    if (!m_bar.ratios.empty())
        settings.targetRatios = m_bar.ratios;
    // The table is built on the reference pitch in use, so the intended frequency moves with it.
    const cNoteTable notes(settings.referencePitch);
    const cNote* note = notes.Find(m_bar.note);
    // An unknown note gives 0, which also makes StepOf return an empty step.
    settings.intendedNote = note ? note->frequency : 0.0;
    // With the single target 1.0 the fundamental can be assigned to a target, and Measured has an
    // entry to fill for it.
    if (settings.intendedNote > 0.0 && settings.targetRatios.empty())
        settings.targetRatios = {1.0};
    if (ShapeKnown()) {
        const cBarModel model = m_bar.Model();
        // The prediction is kept across calls and solved again only when the shape differs or none
        // is held. This writes mutable members in a const method, so concurrent calls would need a
        // lock.
        if (m_modes.empty() || !SameShape(model, m_modesOf)) {
            m_modes = cModeNames::Predict(model);
            m_modesOf = model;
        }
        settings.barModes = m_modes;
        settings.barEOverGMeasured = m_bar.eOverGMeasured > 0.0;
    }
    // A bar of unknown material keeps the coefficient the settings had (none in the window).
    if (m_bar.CentsPerDegree() != 0.0)
        settings.centsPerDegree = m_bar.CentsPerDegree();
    return settings;
}

bool cSession::MeasureEOverG(const std::vector<cPartial>& partials)
{
    const double ratio = cModeNames::TorsionRatio(partials);
    if (!ShapeKnown() || !(ratio > 0.0))
        return false;
    const double measured = cModeNames::MeasureEOverG(m_bar.Model(), ratio);
    // The tolerance is relative, so a strike read again with the same result returns false here.
    // Returning true makes ReadCapture read the capture a second time.
    if (!(measured > 0.0) || std::fabs(measured - m_bar.eOverGMeasured) <= 1e-9 * measured)
        return false;
    m_bar.eOverGMeasured = measured;
    char text[80];
    std::snprintf(text, sizeof text, "%.1f", measured);
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '.', ',');
    Tell("E/G des Stabs aus seiner Torsion gemessen: " + shown);
    std::string error;
    // The bench bar already has the new value, so a failed store is told but the session goes on
    // using the measurement.
    if (m_project && !m_project->StoreBar(m_bar, error))
        Tell(error);
    return true;
}

bool cSession::ShapeKnown() const
{
    const cBarModel model = m_bar.Model();
    // A profile needs two points at least to span a length. Comparisons with NaN are false, so
    // such a value counts as unknown too.
    return m_onBench && model.m_length > 0.0 && model.m_width > 0.0 && model.m_profile.size() >= 2 &&
           model.m_density > 0.0 && model.m_eOverG > 0.0;
}

std::vector<double> cSession::Measured(const std::vector<cPartial>& partials, const std::vector<double>& ratios)
{
    std::vector<double> measured(ratios.size(), 0.0);
    for (const cPartial& partial : partials) {
        // Ratios are matched exactly. With ratios {1, 4} and only a partial of 440 Hz assigned to
        // 1, the result is {440, 0}. If two partials carry the same ratio, the later one wins.
        const auto r = std::find(ratios.begin(), ratios.end(), partial.targetRatio);
        if (partial.targetRatio != 0.0 && r != ratios.end())
            measured[static_cast<std::size_t>(r - ratios.begin())] = partial.frequency;
    }
    return measured;
}

cReader& cSession::ReaderFor(const cReadingSettings& settings)
{
    // Applied only when something changed. The result is always m_reader, so references from
    // earlier calls stay valid but see the new settings and readings.
    if (!(settings == m_reader.m_settings))
        m_reader.Apply(settings);
    return m_reader;
}

const cReader& cSession::Read(const std::vector<double>& samples, const cReadingSettings& settings)
{
    cReader* reader = &m_reader;
    // The second engine is made on first need and then reused, so a result from it lasts only
    // until the next Read that uses it.
    if (!(settings == m_reader.m_settings)) {
        if (!m_otherReader)
            m_otherReader = std::make_unique<cReader>(settings);
        else
            m_otherReader->Apply(settings);
        reader = m_otherReader.get();
    }
    reader->Read(samples);
    return *reader;
}

void cSession::Tell(const std::string& text)
{
    if (m_onStatus)
        m_onStatus(text);
}

void cSession::Tick()
{
    m_input.Tick();
    const bool holdingOff = m_input.m_recorder->m_holdingOff.load(std::memory_order_relaxed);
    // Told on the change from false to true only, not on every tick while the state lasts; the
    // capturing flag below works the same way.
    if (holdingOff && !m_holdingOff)
        Tell("Warte auf Abklingen \u2026");
    m_holdingOff = holdingOff;
    const bool capturing = m_input.m_recorder->m_collected.load(std::memory_order_relaxed) > 0;
    if (capturing && !m_capturing)
        Tell("Anschlag \u2013 Aufnahme l\u00e4uft \u2026");
    m_capturing = capturing;
    // Taking the capture re-arms the recorder.
    float level = -1.0f;
    if (!m_input.m_recorder->TakeCapture(m_incoming, &level)) {
        // Checked before ReadStart, which may put the next capture's number into m_startOf and so
        // hide that the told one was lost.
        if (m_startTold && !m_input.m_recorder->StillCapturing(m_startOf))
            StartGone();
        ReadStart();
        return;
    }
    // A capture cut short by a change of settings has too few samples for a spectrum.
    if (m_incoming.size() < m_settings.fftSize) {
        ++m_capturesDropped;
        StartGone();
        return;
    }
    // The listener is asked before the swap, so a capture it takes leaves the last strike in
    // m_capture untouched.
    if (m_onCapture && !m_onCapture(m_incoming)) {
        StartGone();
        return;
    }
    m_capture.swap(m_incoming);
    m_level = level;
    // Cleared without calling m_onProvisionalGone: the whole reading that follows replaces the
    // provisional one.
    m_startTold = false;
    ++m_capturesRead;
    ReadCapture();
}

void cSession::StartGone()
{
    if (!m_startTold)
        return;
    // Reset before the callback, so each provisional reading is withdrawn at most once.
    m_startTold = false;
    if (m_onProvisionalGone)
        m_onProvisionalGone();
}

void cSession::ReadStart()
{
    const cReadingSettings settings = ReadingInUse();
    // CopyStart comes last so that it is not called, and m_start not touched, while provisional
    // readings are off or fine frequency is not in use.
    if (!m_provisional || !settings.fineFrequency ||
        !m_input.m_recorder->CopyStart(cAnalysis::kProvisionalLength, m_startOf, m_start))
        return;
    cReader& reader = ReaderFor(settings);
    reader.ReadProvisional(m_start);
    cStrike strike;
    strike.provisional = true;
    strike.time = LocalTime();
    strike.settings = settings;
    strike.analysis = &reader.m_analysis;
    // Clipping is tested on the samples themselves here, while ReadCapture takes it from the
    // analysis' warnings. No step is worked out and nothing is stored from a start alone.
    strike.clipped = cStrikeTrigger::Clipped(m_start);
    m_startTold = true;
    if (m_onStrike)
        m_onStrike(strike);
}

void cSession::ReadCapture()
{
    cReadingSettings settings = ReadingInUse();
    cReader& reader = ReaderFor(settings);
    reader.Read(m_capture);
    // Read again with the modes the measured E/G predicts: the same strike's other
    // torsional and sideways modes are named by them too.
    if (MeasureEOverG(reader.m_analysis.m_partials)) {
        settings = ReadingInUse();
        // This reads into the same engine, so `reader` below already shows the second reading.
        ReaderFor(settings).Read(m_capture);
    }
    cStrike strike;
    strike.time = LocalTime();
    strike.settings = settings;
    strike.analysis = &reader.m_analysis;
    strike.level = m_level;
    for (const cWarning& warning : reader.m_analysis.m_warnings) {
        if (warning.code == "clipped") {
            strike.clipped = true;
            Tell(warning.message);
        }
    }

    // Read at the bins' centres, a step would miss by cents.
    if (ShapeKnown() && settings.intendedNote > 0.0 && settings.fineFrequency) {
        strike.step = StepOf(settings, reader.m_analysis.m_partials);
        strike.hasStep = !strike.step.cents.empty();
        m_step = strike.step;
    }

    if (m_project && !m_storeUnder.empty()) {
        cStoredStrike stored;
        stored.bar = m_storeUnder;
        stored.samples.assign(m_capture.begin(), m_capture.end());
        stored.settings = settings;
        stored.rows = cProject::Rows(reader.m_analysis.m_partials);
        // The count is kept only when the strike is stored under the bench bar's own name,
        // otherwise it stays -1. A strike read after three steps gets 3; once a fourth is
        // recorded, it no longer describes the bar as it is.
        if (m_onBench && cBar::Key(m_bar.name) == cBar::Key(m_storeUnder))
            stored.barSteps = static_cast<int64_t>(m_bar.history.size());
        std::string error;
        // A failed store is told, but the strike still reaches the listener, with storedId left at
        // 0.
        if (m_project->Store(stored, error))
            strike.storedId = stored.id;
        else
            Tell(error);
    }
    if (m_onStrike)
        m_onStrike(strike);
}
