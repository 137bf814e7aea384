#pragma once

#include "dsp/Analysis.h"
#include "dsp/ReadingSettings.h"
#include "project/Bar.h"
#include "project/CsvFormat.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

struct sqlite3;

// One row of the peak table as it was shown when the strike was stored, with the numbers
// behind its texts.
struct cStoredRow
{
    std::string note, frequency, cent;
    std::string target, targetFrequency, deviation;  // empty without a target ratio
    double frequencyHz = 0.0;
    double cents = 0.0;
    double targetRatio = 0.0;  // 0: none
    double targetCents = 0.0;
    double decaySeconds = 0.0;  // 0: none
    double targetFrequencyHz = 0.0;  // 0: none
    // dB below the strike's strongest partial (0 for that one); NaN where not known (rows
    // stored before it was kept).
    double levelDb = std::numeric_limits<double>::quiet_NaN();
    // As the reading read them with fine frequency (cPartial); 0: none, also in rows stored
    // before they were kept.
    double uncertaintyCents = 0.0;
    double beatHz = 0.0;
    double glideCents = 0.0;
};

// A strike as it was captured and analysed: its samples and every setting that decided
// its reading, so that it can be analysed again to the same texts.
struct cStoredStrike
{
    int64_t id = 0;
    std::string time;  // ISO 8601, UTC
    std::string bar;
    std::vector<float> samples;
    // As read from the file: outside input, to be checked before it is read.
    cReadingSettings settings;
    std::vector<cStoredRow> rows;
    // How many steps its bar had had when it was read; -1: not known (stored before this
    // was kept, or not read against its bar). Only a strike read after the bar's last step
    // is the bar as it is now.
    int64_t barSteps = -1;
};

// A tuning project: one SQLite file holding the instrument's name, its bars and every
// stored strike. A strike belongs to the bar whose name it was stored under, compared as
// cBar::Key compares them; a strike may be stored before its bar is.
// Each store is one transaction, on disk when Store returns. Files that are not projects of
// this program, damaged ones, read-only ones and ones of a newer schema are refused with a
// German message naming the reason; text from a project is data, never SQL.
class cProject
{
public:
    static constexpr int kSchemaVersion = 6;

    cProject() = default;
    ~cProject();
    cProject(const cProject&) = delete;
    cProject& operator=(const cProject&) = delete;

    // A new, empty project at `path`, replacing no existing file.
    bool Create(const std::string& path, const std::string& name, std::string& error);
    // A new, empty project in place of the file at `path`: made beside it and moved over it
    // only once whole, so that a failure leaves the old file as it was.
    bool Replace(const std::string& path, const std::string& name, std::string& error);
    bool Open(const std::string& path, std::string& error);

    bool Store(cStoredStrike& strike, std::string& error);
    // The rows a strike read as `partials` is stored with.
    static std::vector<cStoredRow> Rows(const std::vector<cPartial>& partials);
    bool Delete(int64_t id, std::string& error);
    // Every strike, oldest first; samples only when asked for.
    std::vector<cStoredStrike> Strikes(bool withSamples = false) const;
    bool Load(int64_t id, cStoredStrike& strike) const;
    // One line per row of every strike, with the bar, its size, the local time and the
    // settings, numbers in columns of their own under a header that names them; and beside it,
    // at StepsCsvPath, one line per step made on a bar. UTF-8 with a byte-order mark, so that
    // a spreadsheet reads the umlauts as such.
    bool ExportCsv(const std::string& path, const cCsvFormat& format, std::string& error) const;
    // "Marimba-Schritte.csv" for "Marimba.csv".
    static std::string StepsCsvPath(const std::string& csvPath);

    // A stored time ("2026-12-15T15:19:14Z", UTC) as seconds; false for anything else.
    static bool ParseTime(const std::string& utc, std::time_t& seconds);
    // The same moment on the local clock, ISO 8601 with its offset: "2026-12-15T16:19:14+01:00".
    static std::string LocalTime(const std::string& utc);

    // Every bar with its history, in the order they were first stored.
    std::vector<cBar> Bars() const;
    bool FindBar(const std::string& name, cBar& bar) const;
    // A new bar, or the one of the same name replaced by this one, its name as given now
    // (trimmed). Its history is kept: only RecordStep and UndoStep change it.
    bool StoreBar(const cBar& bar, std::string& error);
    // Why the bar's temperature coefficient or tube diameter is none the program takes (the
    // German message naming the bar); empty when both are fine.
    static std::string Unfit(const cBar& bar);
    // A step made on the bench: lowered into the bar's stored profile, its ends trimmed,
    // and added to its history with the profile and length from before it, all in one
    // transaction. The time is now if not given.
    bool RecordStep(const std::string& name, const cBarStepMade& step, std::string& error);
    // The bar's last step taken back: its profile and length as they were before it, the
    // step gone from its history, in one transaction. Refused for a step stored before
    // projects kept what undoing it needs.
    bool UndoStep(const std::string& name, std::string& error);
    // The bar on the bench, remembered with the project; an empty name for none.
    bool SetBench(const std::string& name, std::string& error);
    std::string Bench() const;
    // The strikes stored under the bar's name, oldest first.
    std::vector<cStoredStrike> StrikesOf(const std::string& name, bool withSamples = false) const;

    std::string m_path;
    std::string m_name;

private:
    bool Refuse(const std::string& reason, std::string& error);
    bool Exec(const char* sql, std::string& error);
    bool Migrate(int version, std::string& error);
    bool Read(int64_t id, bool withSamples, cStoredStrike& strike) const;
    bool WriteBar(const cBar& bar, std::string& reason);
    bool ExportSteps(const std::string& path, const cCsvFormat& format, std::string& error) const;

    sqlite3* m_db = nullptr;
};
