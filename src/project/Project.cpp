/*
 * Keeps a tuning project in one SQLite file: strikes with their samples and rows, bars with the
 * steps made on them, and the bar on the bench. Create, Open or Replace has to succeed first; Open
 * checks the file and brings older schemas up to date before it reads any content. Strikes and
 * bars are tied together by cBar::Key of their names, not by a foreign key, whereas rows and steps
 * are deleted along with their strike or bar. Changes of several statements run in one
 * transaction. The CSV export is built from what Strikes and Bars return.
 */
#include "project/Project.h"

#include "dsp/ModeNames.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <locale>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "ZELO": tells this program's projects from every other SQLite file.
constexpr int kApplicationId = 0x5A454C4F;

// The statements that take a project from each schema version to the next, applied in one
// transaction when a project of an older version is opened.
const char* const kMigrations[] = {
    // 0 -> 1
    "CREATE TABLE project (name TEXT NOT NULL);"
    "CREATE TABLE strike (id INTEGER PRIMARY KEY, time TEXT NOT NULL, bar TEXT NOT NULL,"
    " samples BLOB NOT NULL, sample_rate INTEGER NOT NULL, fft_size INTEGER NOT NULL,"
    " window INTEGER NOT NULL, reference_pitch REAL NOT NULL, target_ratios TEXT NOT NULL,"
    " fine_frequency INTEGER NOT NULL, level_floor REAL);"
    "CREATE TABLE row (strike INTEGER NOT NULL REFERENCES strike(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, note TEXT, frequency TEXT, cent TEXT, target TEXT,"
    " target_frequency TEXT, deviation TEXT, frequency_hz REAL, cents REAL, target_ratio REAL,"
    " target_cents REAL, PRIMARY KEY (strike, position));",
    // 1 -> 2: bars as the project's own objects, matched to strikes by their key; the
    // lists are numbers separated by spaces, as the target ratios are.
    "ALTER TABLE row ADD COLUMN decay_seconds REAL;"
    "ALTER TABLE row ADD COLUMN target_frequency_hz REAL;"
    "ALTER TABLE row ADD COLUMN level_db REAL;"
    "CREATE TABLE bar (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " note TEXT NOT NULL, target_ratios TEXT NOT NULL, length_mm REAL NOT NULL,"
    " width_mm REAL NOT NULL, thickness_mm TEXT NOT NULL, preset TEXT NOT NULL,"
    " density_kg_m3 REAL NOT NULL, youngs_gpa REAL, e_over_g REAL NOT NULL);"
    "CREATE TABLE bar_step (id INTEGER PRIMARY KEY,"
    " bar INTEGER NOT NULL REFERENCES bar(id) ON DELETE CASCADE, time TEXT NOT NULL,"
    " cuts_mm TEXT NOT NULL, trim_mm_each_end REAL NOT NULL);",
    // 2 -> 3: what a stored strike was read against, each bar's tolerance, the bar on the
    // bench, and with each step what undoing it restores. A step's profile before it is
    // the bar's thickness_mm text as it was, so that undoing gives back the same bits; NULL
    // in steps stored before, which cannot be undone. A cut's end depths are pairs beside
    // cuts_mm; NULL in older steps, whose cuts were as deep at both ends.
    "ALTER TABLE strike ADD COLUMN intended_note_hz REAL;"
    "ALTER TABLE strike ADD COLUMN bar_steps INTEGER;"
    "ALTER TABLE bar ADD COLUMN tolerance_cents REAL NOT NULL DEFAULT 1;"
    "ALTER TABLE bar_step ADD COLUMN cut_end_depths_mm TEXT;"
    "ALTER TABLE bar_step ADD COLUMN cents_before TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE bar_step ADD COLUMN thickness_mm_before TEXT;"
    "ALTER TABLE bar_step ADD COLUMN length_mm_before REAL;"
    "ALTER TABLE project ADD COLUMN bench TEXT NOT NULL DEFAULT '';",
    // 3 -> 4: what fine frequency read of each row beside its decay, NULL where it read
    // nothing, as in every row stored before; the input device's clock correction a strike
    // was read with (ppm), strikes stored before were read uncorrected.
    "ALTER TABLE row ADD COLUMN uncertainty_cents REAL;"
    "ALTER TABLE row ADD COLUMN beat_hz REAL;"
    "ALTER TABLE row ADD COLUMN glide_cents REAL;"
    "ALTER TABLE strike ADD COLUMN clock_ppm REAL NOT NULL DEFAULT 0;",
    // 4 -> 5: each bar's E/G as measured from its torsion, NULL where not measured; the modes
    // of its bar a strike's rows were named by, triples of kind, order and ratio, none in
    // strikes stored before.
    "ALTER TABLE bar ADD COLUMN e_over_g_measured REAL;"
    "ALTER TABLE strike ADD COLUMN bar_modes TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE strike ADD COLUMN bar_e_over_g_measured INTEGER NOT NULL DEFAULT 0;",
    // 5 -> 6: the room's temperature at each strike (NULL: not given, as for every strike
    // stored before), the one it was shown as at and the coefficient that converted it; each
    // bar's own temperature coefficient (0: not known) and its resonator tube (NULL: none).
    "ALTER TABLE strike ADD COLUMN temperature_c REAL;"
    "ALTER TABLE strike ADD COLUMN reference_temperature_c REAL NOT NULL DEFAULT 20;"
    "ALTER TABLE strike ADD COLUMN cents_per_degree REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE bar ADD COLUMN cents_per_degree REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE bar ADD COLUMN tube_diameter_mm REAL;",
};
// Entry v leads from version v to v + 1, so the number of entries is the newest version. A project
// that has passed an entry never runs it again; a change to the schema therefore needs a new entry
// at the end and a higher kSchemaVersion, not an edit to an old one.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == cProject::kSchemaVersion);

// A prepared statement that finalizes itself.
class Statement
{
public:
    // If the SQL cannot be prepared, the pointer stays null and Ok() is false. The callers ask
    // Ok() before Step() where they need to report that.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    int Step() { return sqlite3_step(m_statement); }
    // Parameters count from 1, the columns of the getters below from 0. A plain int fits the
    // int64_t and the double overload equally well and would not compile, which is why callers
    // cast to int64_t.
    void Bind(int i, int64_t v) { sqlite3_bind_int64(m_statement, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(m_statement, i, v); }
    void Bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries such as
        // Numbers(...), which are gone before Step() runs.
        sqlite3_bind_text(m_statement, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int i) { sqlite3_bind_null(m_statement, i); }
    void BindBlob(int i, const void* data, std::size_t bytes)
    {
        // SQLITE_STATIC takes no copy, so the data must stay where it is until the statement has
        // run. Store passes the samples of the strike it was given, which outlive the statement.
        sqlite3_bind_blob64(m_statement, i, data, bytes, SQLITE_STATIC);
    }
    int64_t Int(int i) const { return sqlite3_column_int64(m_statement, i); }
    double Real(int i) const { return sqlite3_column_double(m_statement, i); }
    // The other getters turn NULL into 0 or an empty text. Where NULL has a meaning of its own, it
    // has to be asked for here.
    bool Null(int i) const { return sqlite3_column_type(m_statement, i) == SQLITE_NULL; }
    std::string Text(int i) const
    {
        const auto* text = sqlite3_column_text(m_statement, i);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    std::vector<float> Floats(int i) const
    {
        // Bytes that do not fill a whole float are dropped: 10 bytes give two values. The floats
        // are copied because SQLite promises no alignment for a blob, and an empty one is skipped
        // because its pointer may be null.
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i));
        std::vector<float> values(bytes / sizeof(float));
        if (!values.empty())
            std::memcpy(values.data(), sqlite3_column_blob(m_statement, i), values.size() * sizeof(float));
        return values;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Lists of numbers with a decimal point whatever the locale: a project written under a
// German one is read under any other.
std::string Numbers(const std::vector<double>& numbers)
{
    std::string text;
    for (double r : numbers) {
        char number[32];
        // 17 significant digits bring every double back to the same bits: 0.1 becomes
        // 0.10000000000000001. The longest such text has 24 characters, so 32 are enough.
        const auto end = std::to_chars(number, number + sizeof number, r, std::chars_format::general, 17).ptr;
        text += (text.empty() ? "" : " ") + std::string(number, end);
    }
    return text;
}

std::vector<double> ParseNumbers(const std::string& text)
{
    std::vector<double> numbers;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Reading ends at the first piece that is no number: "1 4 x 10" gives 1 and 4. That is why
    // StoreBar and RecordStep refuse a NaN, which would cut off everything behind it.
    for (double r; in >> r;)
        numbers.push_back(r);
    return numbers;
}

// A bar's modes as numbers, three to a mode: kind, order and ratio.
std::vector<double> ModeNumbers(const std::vector<cBarMode>& modes)
{
    std::vector<double> numbers;
    for (const cBarMode& mode : modes)
        numbers.insert(numbers.end(), {static_cast<double>(mode.kind), static_cast<double>(mode.order), mode.ratio});
    return numbers;
}

// Whatever the file holds: cReadingSettings::Check refuses a kind or order that is none,
// and a list that is no triples.
std::vector<cBarMode> Modes(const std::vector<double>& numbers)
{
    std::vector<cBarMode> modes;
    for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) {
        // Converting a double that does not fit into an int is undefined, so only whole numbers
        // below a million are converted. If either of the two fails, both become -1: "1 2.5 4"
        // gives kind -1, order -1, ratio 4.
        const bool whole = numbers[i] == std::floor(numbers[i]) && numbers[i + 1] == std::floor(numbers[i + 1]) &&
                           std::fabs(numbers[i]) < 1e6 && std::fabs(numbers[i + 1]) < 1e6;
        modes.push_back({whole ? static_cast<int>(numbers[i]) : -1, whole ? static_cast<int>(numbers[i + 1]) : -1,
                         numbers[i + 2]});
    }
    // One or two numbers left over must not vanish unnoticed. Seven numbers give two modes and
    // this third one, which marks the list as broken.
    if (numbers.size() % 3 != 0)
        modes.push_back({-1, -1, 0.0});
    return modes;
}

std::string Now()
{
    // Times are stored in UTC, so a project reads the same in every time zone; LocalTime converts
    // them for the export.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

cProject::~cProject()
{
    sqlite3_close_v2(m_db);
}

// Closes the project as well as giving the message, so a refused file is never left half open. It
// returns false for callers to pass on directly. The reason is complete before the connection
// closes, since it arrives as a finished string.
bool cProject::Refuse(const std::string& reason, std::string& error)
{
    error = "\u201e" + m_path + "\u201c: " + reason;
    // Open calls this while its own statements are still alive. sqlite3_close_v2 allows that: the
    // connection goes once the last of them is finalized. The null pointer afterwards keeps the
    // destructor from closing it again.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
}

bool cProject::Exec(const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : "SQLite";
    // The message was allocated by SQLite and has to go back through its own free function, after
    // the text was copied into error.
    sqlite3_free(message);
    return false;
}

// Runs the entries from version up to the newest in a single transaction: a project of version 4
// gets entries 4 and 5, a new one all of them. The version number is part of the same transaction,
// so after a failure the file still has its old tables and its old number.
bool cProject::Migrate(int version, std::string& error)
{
    // IMMEDIATE takes the write lock at once, so a project that another program is writing to
    // fails here and not halfway through the scripts.
    if (!Exec("BEGIN IMMEDIATE", error))
        return false;
    for (int v = version; v < kSchemaVersion; ++v) {
        if (!Exec(kMigrations[v], error)) {
            // The rollback gets its own string, so that error keeps the reason of the failure that
            // led to it.
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
    }
    const std::string set = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!Exec(set.c_str(), error) || !Exec("COMMIT", error)) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

bool cProject::Create(const std::string& path, const std::string& name, std::string& error)
{
    m_path = path;
    // Create never writes over a file. Replace is the way to do that, and it calls Create under a
    // name it has cleared beforehand.
    if (access(path.c_str(), F_OK) == 0)
        return Refuse("Die Datei gibt es schon.", error);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Refuse("Die Datei kann nicht angelegt werden.", error);
    std::string reason;
    const std::string id = "PRAGMA application_id = " + std::to_string(kApplicationId);
    // The new file is empty, so the migration starts at version 0 and runs every script. A new
    // project thus gets its tables in the same way as an old one that was brought up to date.
    if (!Exec(id.c_str(), reason) || !Migrate(0, reason))
        return Refuse("Das Projekt kann nicht angelegt werden (" + reason + ").", error);
    // The one row of this table. SetBench updates it without a WHERE and Open refuses a project
    // that lacks it.
    Statement insert(m_db, "INSERT INTO project (name) VALUES (?)");
    insert.Bind(1, name);
    if (insert.Step() != SQLITE_DONE)
        return Refuse("Das Projekt kann nicht angelegt werden.", error);
    m_name = name;
    return Exec("PRAGMA foreign_keys = ON", reason);
}

// The new project is built in full beside the old file and then takes its place by a rename, so
// the old one stays whole until the new one is ready. The steps have to keep this order: create,
// close, rename, remove the leftover journals, open.
bool cProject::Replace(const std::string& path, const std::string& name, std::string& error)
{
    m_path = path;
    // In the same directory, because a rename replaces a file in one step only within one file
    // system. The process id keeps two running programs from using the same name.
    const std::string fresh = path + ".neu-" + std::to_string(getpid());
    // A file left over under this name would make Create refuse.
    std::remove(fresh.c_str());
    {
        // Lives only in this block: its connection has to be closed before the file is renamed.
        cProject made;
        // Create's message would name the temporary file, which means nothing to the user; the one
        // below names the file they chose.
        std::string ignored;
        if (!made.Create(fresh, name, ignored)) {
            std::remove(fresh.c_str());
            return Refuse("Das neue Projekt kann neben der Datei nicht angelegt werden; sie bleibt, wie sie war.",
                          error);
        }
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return Refuse("Die Datei kann nicht ersetzt werden; sie bleibt, wie sie war.", error);
    }
    // A journal the old file was left with (a crash in the middle of a store) would be taken
    // for one of the new file and played back into it. Gone only now: had the new file not
    // taken the old one's place, the old one would still need it.
    for (const char* companion : {"-journal", "-wal", "-shm"})
        std::remove((path + companion).c_str());
    return Open(path, error);
}

// The checks go from the outside in, and each relies on those before it: access rights, SQLite and
// this program's id, schema version, integrity, migration, and last the values of the bars. The
// file is not changed until everything up to the integrity check has passed.
bool cProject::Open(const std::string& path, std::string& error)
{
    m_path = path;
    if (access(path.c_str(), R_OK) != 0)
        return Refuse("Die Datei kann nicht gelesen werden.", error);
    // Marked read-only counts as read-only for every user, root too.
    struct stat status{};
    if (access(path.c_str(), W_OK) != 0 ||
        (stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return Refuse("Die Datei ist schreibgeschützt; Anschläge könnten nicht gespeichert werden.", error);
    // Without the CREATE flag a missing file is not made. SQLite hardly looks at the content when
    // it opens a file; whether this is a database at all shows only with the first statement
    // below.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return Refuse("Die Datei kann nicht geöffnet werden.", error);
    Statement id(m_db, "PRAGMA application_id");
    if (!id.Ok() || id.Step() != SQLITE_ROW) {
        return Refuse(sqlite3_errcode(m_db) == SQLITE_CORRUPT
                          ? "Die Datei ist beschädigt."
                          : "Die Datei ist kein Zelomar-Projekt (keine SQLite-Datenbank).",
                      error);
    }
    if (id.Int(0) != kApplicationId)
        return Refuse("Die Datei ist kein Zelomar-Projekt.", error);
    Statement version(m_db, "PRAGMA user_version");
    version.Step();
    // Kept in 64 bits and compared before Migrate gets it as an int, since it serves there as an
    // index into the scripts.
    const int64_t schema = version.Int(0);
    if (schema > kSchemaVersion)
        return Refuse("Das Projekt wurde mit einer neueren Version von Zelomar geschrieben.", error);
    // Only a damaged header holds a version below the first; it would index no migration.
    if (schema < 0)
        return Refuse("Die Datei ist beschädigt.", error);
    // Gives a single row "ok" for a sound file and descriptions of the damage otherwise. It runs
    // before the migration, so that a damaged file is not written to.
    Statement check(m_db, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW || check.Text(0) != "ok")
        return Refuse("Die Datei ist beschädigt.", error);
    std::string reason;
    // A project that is already at the newest version skips this. Everything below names columns
    // that older versions lack, such as tolerance_cents from version 3, and so has to come after
    // it.
    if (schema < kSchemaVersion && !Migrate(static_cast<int>(schema), reason))
        return Refuse("Das Projekt kann nicht auf den neuen Stand gebracht werden (" + reason + ").", error);
    Statement name(m_db, "SELECT name FROM project");
    if (!name.Ok() || name.Step() != SQLITE_ROW)
        return Refuse("Die Datei ist beschädigt.", error);
    m_name = name.Text(0);
    // Anything else would tune a bar to a tolerance the bench cannot show.
    Statement tolerances(m_db, "SELECT name, tolerance_cents FROM bar ORDER BY id");
    while (tolerances.Step() == SQLITE_ROW) {
        if (!cBarHint::IsTolerance(tolerances.Real(1)))
            return Refuse("Der Stab \u201e" + tolerances.Text(0) + "\u201c hat eine Toleranz von " +
                              tolerances.Text(1) + " Cent; erlaubt sind 0,5, 1, 2 und 3 Cent.",
                          error);
    }
    // A coefficient no reading takes would stop every strike of the bar from being read.
    for (const cBar& bar : Bars()) {
        // The same test as in StoreBar, applied here to values that another program may have
        // written into the file.
        const std::string unfit = Unfit(bar);
        if (!unfit.empty())
            return Refuse(unfit, error);
    }
    // SQLite keeps this setting per connection and usually starts with it off, so Create and Open
    // both set it. Without it, deleting a strike would leave its rows behind. It has no effect
    // inside a transaction and therefore comes after the migration.
    return Exec("PRAGMA foreign_keys = ON", reason);
}

std::vector<cStoredRow> cProject::Rows(const std::vector<cPartial>& partials)
{
    // The strongest partial is the 0 dB of the strike. One with half its magnitude gets 20 *
    // log10(0.5), about -6 dB.
    double strongest = 0.0;
    for (const cPartial& p : partials)
        strongest = std::max(strongest, p.peak.magnitude);
    std::vector<cStoredRow> rows;
    for (const cPartial& p : partials) {
        // Filled by position: the order here has to be that of the first ten members of
        // cStoredRow. The later members are set by name below.
        cStoredRow row{p.noteText, p.frequencyText, p.centText, p.targetText, p.targetFrequencyText,
                       p.targetCentText, p.frequency, p.cents, p.targetRatio, p.targetCents};
        row.targetFrequencyHz = p.targetFrequency;
        row.decaySeconds = p.decaySeconds;
        row.uncertaintyCents = p.uncertaintyCents;
        row.beatHz = p.beatHz;
        row.glideCents = p.glideCents;
        // Keeps zero out of the logarithm and the division. A partial without magnitude keeps the
        // level a new cStoredRow starts with.
        if (p.peak.magnitude > 0.0 && strongest > 0.0)
            row.levelDb = 20.0 * std::log10(p.peak.magnitude / strongest);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes the strike and its rows in one transaction, so no strike is ever stored with only part of
// its rows. The caller's object gets the time, if it had none, and the new id.
bool cProject::Store(cStoredStrike& strike, std::string& error)
{
    if (!m_db) {
        error = "Kein Projekt offen.";
        return false;
    }
    if (strike.time.empty())
        strike.time = Now();
    // The reason is copied into a string before this runs. That matters for sqlite3_errmsg, whose
    // text the ROLLBACK would replace.
    auto fail = [&](const std::string& reason) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        error = "\u201e" + m_path + "\u201c: Der Anschlag konnte nicht gespeichert werden (" + reason + ").";
        return false;
    };
    std::string reason;
    if (!Exec("BEGIN IMMEDIATE", reason))
        return fail(reason);
    {
        Statement insert(m_db,
                         "INSERT INTO strike (time, bar, samples, sample_rate, fft_size, window,"
                         " reference_pitch, target_ratios, fine_frequency, level_floor, intended_note_hz, bar_steps,"
                         " clock_ppm, bar_modes, bar_e_over_g_measured, temperature_c, reference_temperature_c,"
                         " cents_per_degree) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, strike.time);
        insert.Bind(2, strike.bar);
        insert.BindBlob(3, strike.samples.data(), strike.samples.size() * sizeof(float));
        insert.Bind(4, static_cast<int64_t>(strike.settings.sampleRate));
        insert.Bind(5, static_cast<int64_t>(strike.settings.fftSize));
        insert.Bind(6, static_cast<int64_t>(strike.settings.window));
        insert.Bind(7, strike.settings.referencePitch);
        insert.Bind(8, Numbers(strike.settings.targetRatios));
        insert.Bind(9, static_cast<int64_t>(strike.settings.fineFrequency));
        // An infinite level floor means that there is none. It is stored as NULL, and Read turns
        // NULL back into HUGE_VAL.
        if (std::isfinite(strike.settings.levelFloor))
            insert.Bind(10, strike.settings.levelFloor);
        else
            insert.BindNull(10);
        // Zero stands for no intended note; it becomes NULL here and 0 again in Read.
        if (strike.settings.intendedNote != 0.0)
            insert.Bind(11, strike.settings.intendedNote);
        else
            insert.BindNull(11);
        // A negative count means that it is not known; Read gives -1 for the NULL. Zero is a real
        // count and is stored as such.
        if (strike.barSteps >= 0)
            insert.Bind(12, strike.barSteps);
        else
            insert.BindNull(12);
        insert.Bind(13, strike.settings.clockPpm);
        insert.Bind(14, Numbers(ModeNumbers(strike.settings.barModes)));
        insert.Bind(15, static_cast<int64_t>(strike.settings.barEOverGMeasured));
        // The program's mark for "not given" stays out of the file: NULL stands for it there, and
        // Read puts the mark back.
        if (strike.settings.temperature != cReadingSettings::kNoTemperature)
            insert.Bind(16, strike.settings.temperature);
        else
            insert.BindNull(16);
        insert.Bind(17, strike.settings.referenceTemperature);
        insert.Bind(18, strike.settings.centsPerDegree);
        // A statement that could not be prepared shows only here: binding to it merely returns
        // errors that nobody looks at.
        if (!insert.Ok() || insert.Step() != SQLITE_DONE)
            return fail(sqlite3_errmsg(m_db));
    }
    // Has to be read before the rows go in, because each of those inserts would replace it with a
    // rowid of its own.
    strike.id = sqlite3_last_insert_rowid(m_db);
    for (std::size_t k = 0; k < strike.rows.size(); ++k) {
        const cStoredRow& row = strike.rows[k];
        Statement insert(m_db,
                         "INSERT INTO row (strike, position, note, frequency, cent, target,"
                         " target_frequency, deviation, frequency_hz, cents, target_ratio,"
                         " target_cents, decay_seconds, target_frequency_hz, level_db,"
                         " uncertainty_cents, beat_hz, glide_cents)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, strike.id);
        // The position counts from 0 within the strike. Read sorts by it, so the rows come back in
        // the order they were given.
        insert.Bind(2, static_cast<int64_t>(k));
        insert.Bind(3, row.note);
        insert.Bind(4, row.frequency);
        insert.Bind(5, row.cent);
        insert.Bind(6, row.target);
        insert.Bind(7, row.targetFrequency);
        insert.Bind(8, row.deviation);
        insert.Bind(9, row.frequencyHz);
        insert.Bind(10, row.cents);
        insert.Bind(11, row.targetRatio);
        insert.Bind(12, row.targetCents);
        // A decay that is zero, negative or not finite was not measured. NULL says so, and Read
        // returns 0 for it.
        if (row.decaySeconds > 0.0 && std::isfinite(row.decaySeconds))
            insert.Bind(13, row.decaySeconds);
        else
            insert.BindNull(13);
        insert.Bind(14, row.targetFrequencyHz);
        if (std::isfinite(row.levelDb))
            insert.Bind(15, row.levelDb);
        else
            insert.BindNull(15);
        // In the order of the parameters: i = 0, 1, 2 goes to 16, 17, 18, that is uncertainty,
        // beat and glide. Zero means nothing was read and is stored as NULL.
        const double read[] = {row.uncertaintyCents, row.beatHz, row.glideCents};
        for (int i = 0; i < 3; ++i) {
            if (read[i] != 0.0 && std::isfinite(read[i]))
                insert.Bind(16 + i, read[i]);
            else
                insert.BindNull(16 + i);
        }
        if (!insert.Ok() || insert.Step() != SQLITE_DONE)
            return fail(sqlite3_errmsg(m_db));
    }
    if (!Exec("COMMIT", reason))
        return fail(reason);
    return true;
}

// The strike's rows go with it through ON DELETE CASCADE, which needs the foreign_keys setting
// made on opening. An id that is not there deletes nothing and still counts as success.
bool cProject::Delete(int64_t id, std::string& error)
{
    Statement remove(m_db, "DELETE FROM strike WHERE id = ?");
    remove.Bind(1, id);
    if (!remove.Ok() || remove.Step() != SQLITE_DONE) {
        error = "\u201e" + m_path + "\u201c: " + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

// First the ids alone, then each strike through Read. The ids grow as strikes are added, so the
// list runs from the oldest to the newest.
std::vector<cStoredStrike> cProject::Strikes(bool withSamples) const
{
    std::vector<cStoredStrike> strikes;
    if (!m_db)
        return strikes;
    Statement select(m_db, "SELECT id FROM strike ORDER BY id");
    while (select.Step() == SQLITE_ROW) {
        // Appended empty and then filled in place, which saves copying the samples of a whole
        // strike.
        strikes.emplace_back();
        Read(select.Int(0), withSamples, strikes.back());
    }
    return strikes;
}

bool cProject::Load(int64_t id, cStoredStrike& strike) const
{
    return Read(id, true, strike);
}

// Both queries return the same 19 columns: without samples an empty blob x'' takes the place of
// column 3, so one set of column numbers serves both and the samples come out as an empty vector.
// A new column has to go into both, at the end. An unknown id gives false and leaves strike as it
// was.
bool cProject::Read(int64_t id, bool withSamples, cStoredStrike& strike) const
{
    // The samples are most of a project's bytes: the list of strikes leaves them on disk.
    Statement select(m_db, withSamples
                               ? "SELECT id, time, bar, samples, sample_rate, fft_size, window,"
                                 " reference_pitch, target_ratios, fine_frequency, level_floor,"
                                 " intended_note_hz, bar_steps, clock_ppm, bar_modes, bar_e_over_g_measured,"
                                 " temperature_c, reference_temperature_c, cents_per_degree FROM strike WHERE id = ?"
                               : "SELECT id, time, bar, x'', sample_rate, fft_size, window,"
                                 " reference_pitch, target_ratios, fine_frequency, level_floor,"
                                 " intended_note_hz, bar_steps, clock_ppm, bar_modes, bar_e_over_g_measured,"
                                 " temperature_c, reference_temperature_c, cents_per_degree FROM strike WHERE id = ?");
    select.Bind(1, id);
    if (!select.Ok() || select.Step() != SQLITE_ROW)
        return false;
    strike.id = select.Int(0);
    strike.time = select.Text(1);
    strike.bar = select.Text(2);
    strike.samples = select.Floats(3);
    strike.settings.sampleRate = static_cast<uint32_t>(select.Int(4));
    strike.settings.fftSize = static_cast<uint32_t>(select.Int(5));
    strike.settings.window = static_cast<int32_t>(select.Int(6));
    strike.settings.referencePitch = select.Real(7);
    strike.settings.targetRatios = ParseNumbers(select.Text(8));
    strike.settings.fineFrequency = select.Int(9) != 0;
    strike.settings.levelFloor = select.Null(10) ? HUGE_VAL : select.Real(10);
    strike.settings.intendedNote = select.Null(11) ? 0.0 : select.Real(11);
    strike.barSteps = select.Null(12) ? -1 : select.Int(12);
    // Any number is kept as it is: Check refuses one beyond what a clock can be off.
    strike.settings.clockPpm = select.Null(13) ? HUGE_VAL : select.Real(13);
    strike.settings.barModes = Modes(ParseNumbers(select.Text(14)));
    strike.settings.barEOverGMeasured = select.Int(15) != 0;
    // Likewise: Check refuses a temperature or a coefficient out of range, a NULL one too.
    strike.settings.temperature = select.Null(16) ? cReadingSettings::kNoTemperature : select.Real(16);
    strike.settings.referenceTemperature = select.Null(17) ? HUGE_VAL : select.Real(17);
    strike.settings.centsPerDegree = select.Null(18) ? HUGE_VAL : select.Real(18);
    // The caller may pass an object that was filled before; its old rows would otherwise stay in
    // front of the new ones.
    strike.rows.clear();
    Statement rows(m_db,
                   "SELECT note, frequency, cent, target, target_frequency, deviation, frequency_hz,"
                   " cents, target_ratio, target_cents, decay_seconds, target_frequency_hz, level_db,"
                   " uncertainty_cents, beat_hz, glide_cents"
                   " FROM row WHERE strike = ?"
                   " ORDER BY position");
    rows.Bind(1, id);
    while (rows.Step() == SQLITE_ROW) {
        const double decay = rows.Null(10) ? 0.0 : rows.Real(10);
        // By position again, in the order of cStoredRow's members. A missing level becomes NaN
        // rather than 0, since 0 dB is the level of the strongest partial; the export writes an
        // empty cell for it.
        strike.rows.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3), rows.Text(4),
                               rows.Text(5), rows.Real(6), rows.Real(7), rows.Real(8), rows.Real(9),
                               decay > 0.0 && std::isfinite(decay) ? decay : 0.0, rows.Real(11),
                               rows.Null(12) ? std::numeric_limits<double>::quiet_NaN() : rows.Real(12)});
        cStoredRow& row = strike.rows.back();
        // The counterpart of the loop in Store: columns 13, 14 and 15 go to uncertainty, beat and
        // glide, and whatever is NULL or not finite becomes 0.
        double* read[] = {&row.uncertaintyCents, &row.beatHz, &row.glideCents};
        for (int i = 0; i < 3; ++i) {
            const double value = rows.Null(13 + i) ? 0.0 : rows.Real(13 + i);
            *read[i] = std::isfinite(value) ? value : 0.0;
        }
    }
    return true;
}

bool cProject::ParseTime(const std::string& utc, std::time_t& seconds)
{
    std::tm time{};
    // Takes the first character after the Z. If there is one, sscanf counts seven fields instead
    // of six and the text is refused.
    char extra = 0;
    if (std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &time.tm_year, &time.tm_mon, &time.tm_mday,
                    &time.tm_hour, &time.tm_min, &time.tm_sec, &extra) != 6)
        return false;
    // A tm counts its years from 1900 and its months from 0.
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would take them for local time.
    seconds = timegm(&time);
    return seconds != -1;
}

// The stored UTC time in the user's zone with the offset behind it. A text that is no such time
// comes back unchanged, so the export still shows what the file holds.
std::string cProject::LocalTime(const std::string& utc)
{
    std::time_t seconds = 0;
    std::tm local{};
    char text[40];
    if (!ParseTime(utc, seconds) || !localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return utc;
    // Zones lie within a day of UTC.
    const int minutes = static_cast<int>(std::labs(local.tm_gmtoff) / 60 % (24 * 60));
    // Sign, two digits, colon, two digits and the closing zero make seven bytes. The sign is
    // printed apart from the absolute minutes: an offset of -12600 seconds is 210 minutes and
    // gives -03:30.
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", local.tm_gmtoff < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text + std::string(zone);
}

namespace {

// A cell, quoted only where a spreadsheet would otherwise split it or end its line.
std::string CsvCell(const std::string& text, const cCsvFormat& format)
{
    // The separator depends on the format: "a;b" needs quotes in a file separated by semicolons
    // and none in one separated by commas.
    if (text.find_first_of(std::string{format.separator, '"', '\n', '\r'}) == std::string::npos)
        return text;
    std::string quoted = "\"";
    // Inside a quoted cell a quotation mark is written twice: a"b becomes "a""b".
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A text cell. One that starts like a formula is kept from being one in a spreadsheet.
std::string CsvText(const std::string& text, const cCsvFormat& format)
{
    // Only for names and notes, where a text such as "=A1" or "-3" gets an apostrophe in front.
    // Numbers go through CsvNumber instead, so that negative ones stay numbers.
    const bool formula = !text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos;
    return CsvCell(formula ? "'" + text : text, format);
}

// A number as the spreadsheet reads one, with its decimal mark; empty where there is none.
std::string CsvDecimal(const char* printf, double value, const cCsvFormat& format, bool present = true)
{
    // A missing value and one that is not finite both give an empty cell, never "nan" or "inf". An
    // infinite level floor is left blank this way.
    if (!present || !std::isfinite(value))
        return "";
    char text[40];
    std::snprintf(text, sizeof text, printf, value);
    // Whatever mark the C library's locale gave it.
    for (char* c = text; *c; ++c)
        if (*c == '.' || *c == ',')
            *c = format.decimal;
    return text;
}

// A number that fills a cell by itself. ExportCsv joins several ratios into one cell and uses
// CsvDecimal for them, so that the joined text is quoted once as a whole.
std::string CsvNumber(const char* printf, double value, const cCsvFormat& format, bool present = true)
{
    return CsvCell(CsvDecimal(printf, value, format, present), format);
}

// One line of cells.
std::string CsvLine(const std::vector<std::string>& cells, const cCsvFormat& format)
{
    // Puts the cells together as they are: each has to have gone through CsvCell already unless it
    // cannot hold a separator.
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k)
        line += (k == 0 ? "" : std::string(1, format.separator)) + cells[k];
    return line + "\n";
}

bool WriteCsv(const std::string& path, const std::string& lines, std::string& error)
{
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = "\u201e" + path + "\u201c kann nicht geschrieben werden.";
        return false;
    }
    // The UTF-8 byte order mark lets spreadsheets read the umlauts of the headings correctly;
    // without it some assume an older character set.
    out << "\xEF\xBB\xBF" << lines;
    // Closed before the last check, because buffered text may reach the disk only now; a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
        error = "\u201e" + path + "\u201c konnte nicht vollständig geschrieben werden.";
        return false;
    }
    return true;
}

} // namespace

std::string cProject::StepsCsvPath(const std::string& csvPath)
{
    // The ending is replaced whatever its case: "Klang.csv" and "Klang.CSV" both lead to
    // "Klang-Schritte.csv", as does "Klang" without one. The length is tested first, since the
    // comparison looks at the last four characters.
    std::string stem = csvPath;
    if (stem.size() >= 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".csv") == 0)
        stem.resize(stem.size() - 4);
    return stem + "-Schritte.csv";
}

// Writes one line for each row of each strike, repeating the strike's own values in every line so
// that a spreadsheet can filter and sort them. A strike without rows leaves no line. The bars'
// steps go into a second file beside it.
bool cProject::ExportCsv(const std::string& path, const cCsvFormat& format, std::string& error) const
{
    // The order of these headings has to be that of the cells put together at the end of the loop:
    // 25 of each.
    std::vector<std::string> header = {
        "Stab", "Länge (mm)", "Breite (mm)", "Zeit", "Abtastrate (Hz)", "FFT-Größe", "Fenster", "Kammerton (Hz)",
        "Sollton (Hz)", "Stimmziel", "Frequenz verfeinert", "Mindestpegel (dB)", "Zeile", "Note", "Frequenz (Hz)",
        "Cent", "Zielverhältnis", "Sollfrequenz (Hz)", "Abweichung (Cent)", "Abklingzeit (s)", "Pegel (dB)",
        "Unsicherheit (Cent)", "Schwebung (Hz)", "Temperatur (\u00b0C)", "Bezugstemperatur (\u00b0C)"};
    for (std::string& name : header)
        name = CsvCell(name, format);
    std::string lines = CsvLine(header, format);
    const std::vector<cBar> bars = Bars();
    const char* windows[] = {"Rechteck", "Hanning", "Hamming"};
    for (const cStoredStrike& s : Strikes()) {
        // Stays null when the project has no bar of the strike's name. The names are compared by
        // their keys, so a different spelling with the same key still matches.
        const cBar* bar = nullptr;
        for (const cBar& b : bars)
            if (cBar::Key(b.name) == cBar::Key(s.bar))
                bar = &b;
        // A bar may be stored before its shape is known. Its length is then 0, and the size cells
        // stay empty rather than showing a zero.
        const bool sized = bar && bar->length > 0.0;
        std::string target;
        // The ratios share one cell, with colons between them: 1, 3.9 and 9.2 become 1:3,9:9,2
        // with a decimal comma.
        for (const double r : s.settings.targetRatios)
            target += (target.empty() ? "" : ":") + CsvDecimal("%g", r, format);
        const std::string time = CsvCell(LocalTime(s.time), format);
        // The temperatures only where the reading was converted by them: otherwise its
        // frequencies are as read, at whatever temperature the room had.
        const bool given = s.settings.temperature != cReadingSettings::kNoTemperature;
        // A coefficient of 0 converts nothing, so the reference temperature stays blank even where
        // the room's temperature was given.
        const bool converted = given && s.settings.centsPerDegree != 0.0;
        const std::string measured = CsvNumber("%.1f", s.settings.temperature, format, given);
        const std::string reference = CsvNumber("%.1f", s.settings.referenceTemperature, format, converted);
        for (std::size_t k = 0; k < s.rows.size(); ++k) {
            const cStoredRow& r = s.rows[k];
            // A ratio of 0 means that the row answers no target. Ratio, target frequency and
            // deviation then stay empty, since a deviation of 0 would read as perfectly in tune.
            const bool answers = r.targetRatio != 0.0;
            lines += CsvLine(
                {CsvText(s.bar, format), CsvNumber("%.2f", sized ? bar->length : 0.0, format, sized),
                 CsvNumber("%.2f", sized ? bar->width : 0.0, format, sized), time,
                 std::to_string(s.settings.sampleRate), std::to_string(s.settings.fftSize),
                 s.settings.window >= 0 && s.settings.window < 3 ? windows[s.settings.window] : "",
                 CsvNumber("%.1f", s.settings.referencePitch, format),
                 CsvNumber("%.4f", s.settings.intendedNote, format, s.settings.intendedNote > 0.0),
                 CsvCell(target, format), s.settings.fineFrequency ? "1" : "0",
                 CsvNumber("%.0f", s.settings.levelFloor, format), std::to_string(k + 1), CsvText(r.note, format),
                 CsvNumber("%.4f", r.frequencyHz, format), CsvNumber("%.3f", r.cents, format),
                 CsvNumber("%g", r.targetRatio, format, answers),
                 CsvNumber("%.4f", r.targetFrequencyHz, format, answers && r.targetFrequencyHz > 0.0),
                 CsvNumber("%.3f", r.targetCents, format, answers),
                 CsvNumber("%.3f", r.decaySeconds, format, r.decaySeconds > 0.0),
                 CsvNumber("%.1f", r.levelDb, format),
                 CsvNumber("%.3f", r.uncertaintyCents, format, r.uncertaintyCents > 0.0),
                 CsvNumber("%.3f", r.beatHz, format, r.beatHz > 0.0), measured, reference},
                format);
        }
    }
    // The steps are written only once the strikes are, so error speaks of the first file that
    // failed.
    return WriteCsv(path, lines, error) && ExportSteps(StepsCsvPath(path), format, error);
}

bool cProject::ExportSteps(const std::string& path, const cCsvFormat& format, std::string& error) const
{
    const std::vector<cBar> bars = Bars();
    // The widest step sets the width of the table. With three deviations at most and two cuts at
    // most there are 4 + 3 + 2 * 4 = 15 columns.
    std::size_t partials = 0, cuts = 0;
    for (const cBar& bar : bars) {
        for (const cBarStepMade& step : bar.history) {
            partials = std::max(partials, step.centsBefore.size());
            cuts = std::max(cuts, step.cuts.size());
        }
    }
    // As many columns as the longest step needs: a spreadsheet sorts and sums by column.
    std::vector<std::string> header = {"Stab", "Zeit", "Schritt", "Kürzung je Ende (mm)"};
    for (std::size_t k = 1; k <= partials; ++k)
        header.push_back("Abweichung Teilton " + std::to_string(k) + " vorher (Cent)");
    for (std::size_t k = 1; k <= cuts; ++k) {
        const std::string cut = "Schnitt " + std::to_string(k);
        header.insert(header.end(), {cut + " von (mm)", cut + " bis (mm)", cut + " Tiefe am Anfang (mm)",
                                     cut + " Tiefe am Ende (mm)"});
    }
    for (std::string& name : header)
        name = CsvCell(name, format);
    std::string lines = CsvLine(header, format);
    for (const cBar& bar : bars) {
        for (std::size_t n = 0; n < bar.history.size(); ++n) {
            const cBarStepMade& step = bar.history[n];
            std::vector<std::string> cells = {CsvText(bar.name, format), CsvCell(LocalTime(step.time), format),
                                              std::to_string(n + 1), CsvNumber("%.3f", step.trimEachEnd, format)};
            // Every line gets all the columns: a step with two deviations in a table of three gets
            // one empty cell, so that its cuts still stand under their headings.
            for (std::size_t k = 0; k < partials; ++k)
                cells.push_back(CsvNumber("%.3f", k < step.centsBefore.size() ? step.centsBefore[k] : 0.0, format,
                                          k < step.centsBefore.size()));
            for (std::size_t k = 0; k < cuts; ++k) {
                const bool made = k < step.cuts.size();
                // The empty cut only supplies four numbers for the loop below; with made false
                // they are written as empty cells.
                const cBarCut cut = made ? step.cuts[k] : cBarCut{};
                for (const double mm : {cut.from, cut.to, cut.depthFrom, cut.depthTo})
                    cells.push_back(CsvNumber("%.3f", mm, format, made));
            }
            lines += CsvLine(cells, format);
        }
    }
    return WriteCsv(path, lines, error);
}

namespace {

// Two numbers to a point, position and then thickness: points (0, 23.5) and (60, 23.5) are stored
// as "0 23.5 60 23.5". Bars puts the pairs together again.
std::vector<double> ProfileNumbers(const std::vector<cProfilePoint>& profile)
{
    std::vector<double> numbers;
    for (const cProfilePoint& p : profile) {
        numbers.push_back(p.position);
        numbers.push_back(p.thickness);
    }
    return numbers;
}

// Three numbers to a cut, the form of the cuts_mm column; Bars reads them back in threes.
std::vector<double> CutNumbers(const std::vector<cBarCut>& cuts)
{
    std::vector<double> numbers;
    for (const cBarCut& c : cuts) {
        numbers.push_back(c.from);
        numbers.push_back(c.to);
        numbers.push_back(c.depth);
    }
    return numbers;
}

// Two numbers to a cut in the same order as CutNumbers, so the depths of cut k stand at 2k and 2k
// + 1.
std::vector<double> CutEndDepths(const std::vector<cBarCut>& cuts)
{
    std::vector<double> numbers;
    for (const cBarCut& c : cuts) {
        numbers.push_back(c.depthFrom);
        numbers.push_back(c.depthTo);
    }
    return numbers;
}

} // namespace

// Adds the bar or, where one with the same key exists, changes that row. The row keeps its id, and
// that is what the steps refer to: replacing the row would delete the bar's history along with it.
// The history itself is not written here, nor are the values checked; that is up to StoreBar and
// RecordStep, the latter calling this inside its own transaction.
bool cProject::WriteBar(const cBar& bar, std::string& reason)
{
    Statement upsert(m_db,
                     "INSERT INTO bar (key, name, note, target_ratios, length_mm, width_mm,"
                     " thickness_mm, preset, density_kg_m3, youngs_gpa, e_over_g, tolerance_cents,"
                     " e_over_g_measured, cents_per_degree, tube_diameter_mm)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (key) DO UPDATE SET"
                     " name = excluded.name, note = excluded.note,"
                     " target_ratios = excluded.target_ratios, length_mm = excluded.length_mm,"
                     " width_mm = excluded.width_mm, thickness_mm = excluded.thickness_mm,"
                     " preset = excluded.preset, density_kg_m3 = excluded.density_kg_m3,"
                     " youngs_gpa = excluded.youngs_gpa, e_over_g = excluded.e_over_g,"
                     " tolerance_cents = excluded.tolerance_cents, e_over_g_measured = excluded.e_over_g_measured,"
                     " cents_per_degree = excluded.cents_per_degree, tube_diameter_mm = excluded.tube_diameter_mm");
    // The key is worked out from the name each time, so the two cannot drift apart. Another
    // spelling with the same key updates the stored bar and its displayed name.
    upsert.Bind(1, cBar::Key(bar.name));
    upsert.Bind(2, cBar::Trimmed(bar.name));
    upsert.Bind(3, bar.note);
    upsert.Bind(4, Numbers(bar.ratios));
    upsert.Bind(5, bar.length);
    upsert.Bind(6, bar.width);
    upsert.Bind(7, Numbers(ProfileNumbers(bar.profile)));
    upsert.Bind(8, bar.preset);
    upsert.Bind(9, bar.density);
    // The bar's 0 for "not given" becomes NULL in the file, here as for the measured E/G and the
    // tube below; Bars turns it back into 0.
    if (bar.youngsModulus > 0.0)
        upsert.Bind(10, bar.youngsModulus);
    else
        upsert.BindNull(10);
    upsert.Bind(11, bar.eOverG);
    upsert.Bind(12, bar.tolerance);
    if (bar.eOverGMeasured > 0.0)
        upsert.Bind(13, bar.eOverGMeasured);
    else
        upsert.BindNull(13);
    upsert.Bind(14, bar.centsPerDegree);
    if (bar.tubeDiameter > 0.0)
        upsert.Bind(15, bar.tubeDiameter);
    else
        upsert.BindNull(15);
    if (!upsert.Ok() || upsert.Step() != SQLITE_DONE) {
        reason = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

// Shared by Open and StoreBar, so that nothing is stored that would keep the project from opening
// again. Gives an empty text when the bar is in order.
std::string cProject::Unfit(const cBar& bar)
{
    if (!cReadingSettings::IsCentsPerDegree(bar.centsPerDegree))
        return "Der Stab \u201e" + bar.name + "\u201c hat einen Temperaturbeiwert au\u00dferhalb von -5 bis +5 Cent "
               "je Grad.";
    // Written as the negation of "inside the range" so that a NaN, for which every comparison is
    // false, is refused too.
    if (bar.tubeDiameter != 0.0 && !(bar.tubeDiameter >= cResonatorTube::kSmallestDiameter &&
                                     bar.tubeDiameter <= cResonatorTube::kLargestDiameter))
        return "Der Stab \u201e" + bar.name + "\u201c hat einen Rohrdurchmesser au\u00dferhalb von 5 bis 300 mm.";
    return {};
}

bool cProject::StoreBar(const cBar& bar, std::string& error)
{
    if (!m_db) {
        error = "Kein Projekt offen.";
        return false;
    }
    if (cBar::Key(bar.name).empty()) {
        error = "Der Stab braucht einen Namen.";
        return false;
    }
    // A bar may be stored before its shape is known, but not with numbers that would not
    // read back: a NaN ends a list of numbers and is no REAL to SQLite.
    std::vector<double> numbers = ProfileNumbers(bar.profile);
    numbers.insert(numbers.end(), bar.ratios.begin(), bar.ratios.end());
    // The single values are tested together with the lists. A list added to the bar, and each new
    // number in it, belongs in here as well.
    numbers.insert(numbers.end(), {bar.length, bar.width, bar.density, bar.youngsModulus, bar.eOverG,
                                   bar.eOverGMeasured, bar.centsPerDegree, bar.tubeDiameter});
    for (double x : numbers) {
        if (!std::isfinite(x)) {
            error = "Der Stab \u201e" + bar.name + "\u201c enthält eine ungültige Zahl.";
            return false;
        }
    }
    // Zero means not measured and passes. Bars is more lenient with what it finds in a file:
    // there, a value outside the range simply counts as not measured.
    if (bar.eOverGMeasured != 0.0 &&
        !(bar.eOverGMeasured >= cModeNames::kLeastEOverG && bar.eOverGMeasured <= cModeNames::kMostEOverG)) {
        error = "Der Stab „" + bar.name + "“ hat ein gemessenes E/G, das es nicht gibt.";
        return false;
    }
    // Refused here because Open turns away the whole project for a single bar with such a
    // tolerance.
    if (!cBarHint::IsTolerance(bar.tolerance)) {
        error = "Der Stab \u201e" + bar.name + "\u201c hat eine Toleranz, die es nicht gibt; erlaubt sind 0,5, 1, 2 "
                "und 3 Cent.";
        return false;
    }
    const std::string unfit = Unfit(bar);
    if (!unfit.empty()) {
        error = unfit;
        return false;
    }
    std::string reason;
    if (WriteBar(bar, reason))
        return true;
    error = "\u201e" + m_path + "\u201c: Der Stab konnte nicht gespeichert werden (" + reason + ").";
    return false;
}

std::vector<cBar> cProject::Bars() const
{
    std::vector<cBar> bars;
    if (!m_db)
        return bars;
    // Every bar with its steps in one query, a row per step; a bar without steps comes once,
    // NULL where a step would be.
    Statement select(m_db, "SELECT bar.id, bar.name, bar.note, bar.target_ratios, bar.length_mm, bar.width_mm,"
                           " bar.thickness_mm, bar.preset, bar.density_kg_m3, bar.youngs_gpa, bar.e_over_g,"
                           " bar.tolerance_cents, bar_step.id, bar_step.time, bar_step.cuts_mm,"
                           " bar_step.trim_mm_each_end, bar_step.cut_end_depths_mm, bar_step.cents_before,"
                           " bar_step.thickness_mm_before IS NOT NULL AND bar_step.length_mm_before IS NOT NULL,"
                           " bar.e_over_g_measured, bar.cents_per_degree, bar.tube_diameter_mm"
                           " FROM bar LEFT JOIN bar_step ON bar_step.bar = bar.id ORDER BY bar.id, bar_step.id");
    int64_t barId = 0;
    while (select.Step() == SQLITE_ROW) {
        // The rows are sorted by bar, so a new id begins a new bar and further rows with the same
        // id only add steps. The test for an empty list covers the first row, whatever its id.
        if (bars.empty() || select.Int(0) != barId) {
            barId = select.Int(0);
            cBar bar;
            bar.name = select.Text(1);
            bar.note = select.Text(2);
            bar.ratios = ParseNumbers(select.Text(3));
            bar.length = select.Real(4);
            bar.width = select.Real(5);
            // Read in pairs; a last number without a partner is dropped, so "0 23.5 60" gives one
            // point.
            const std::vector<double> profile = ParseNumbers(select.Text(6));
            for (std::size_t i = 0; i + 1 < profile.size(); i += 2)
                bar.profile.push_back({profile[i], profile[i + 1]});
            bar.preset = select.Text(7);
            bar.density = select.Real(8);
            bar.youngsModulus = select.Null(9) ? 0.0 : select.Real(9);
            bar.eOverG = select.Real(10);
            bar.tolerance = select.Real(11);
            // Outside input: an E/G no material has is no measurement.
            const double measured = select.Null(19) ? 0.0 : select.Real(19);
            bar.eOverGMeasured =
                measured >= cModeNames::kLeastEOverG && measured <= cModeNames::kMostEOverG ? measured : 0.0;
            bar.centsPerDegree = select.Real(20);
            bar.tubeDiameter = select.Null(21) ? 0.0 : select.Real(21);
            bars.push_back(bar);
        }
        // The step's id is NULL only for a bar without steps, whose single row has nothing more to
        // give.
        if (select.Null(12))
            continue;
        cBarStepMade step;
        step.time = select.Text(13);
        const std::vector<double> cuts = ParseNumbers(select.Text(14));
        const std::vector<double> ends = ParseNumbers(select.Text(16));
        // i moves through the cuts in threes while k counts them, because the end depths lie in a
        // list of their own with two to a cut.
        for (std::size_t i = 0, k = 0; i + 2 < cuts.size(); i += 3, ++k) {
            // Cut 1 needs the numbers 2 and 3 of that list. Where they are missing, as in steps
            // stored before the column existed, both ends take the cut's one depth.
            const bool paired = 2 * k + 1 < ends.size();
            step.cuts.push_back({cuts[i], cuts[i + 1], cuts[i + 2], paired ? ends[2 * k] : cuts[i + 2],
                                 paired ? ends[2 * k + 1] : cuts[i + 2]});
        }
        step.trimEachEnd = select.Real(15);
        step.centsBefore = ParseNumbers(select.Text(17));
        // The query works this out itself: a step can be undone if both the profile and the length
        // before it were kept.
        step.undoable = select.Int(18) != 0;
        bars.back().history.push_back(step);
    }
    return bars;
}

// Goes through all the bars with their histories and compares keys, which are unique in the table.
// The caller's bar is written to only when one is found.
bool cProject::FindBar(const std::string& name, cBar& bar) const
{
    const std::string key = cBar::Key(name);
    for (const cBar& b : Bars()) {
        if (cBar::Key(b.name) == key) {
            bar = b;
            return true;
        }
    }
    return false;
}

// Adds a step to the bar's history and applies it to the bar's profile and length, both in one
// transaction. The step is stored first, because its row copies the profile and length from the
// bar's row as they were before WriteBar changes them.
bool cProject::RecordStep(const std::string& name, const cBarStepMade& step, std::string& error)
{
    auto fail = [&](const std::string& reason) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        error = "\u201e" + m_path + "\u201c: Der Schritt konnte nicht gespeichert werden (" + reason + ").";
        return false;
    };
    if (!m_db) {
        error = "Keinen Stab \u201e" + name + "\u201c im Projekt.";
        return false;
    }
    // The bar is read inside the transaction that writes it: read before, a change another
    // writer made in between would be written over with the bar as it was.
    std::string reason;
    if (!Exec("BEGIN IMMEDIATE", reason))
        return fail(reason);
    // For a step that cannot be made, as opposed to fail for errors of SQLite: the message stands
    // without the file's path. Both end the transaction, which would otherwise stay open and block
    // the next one.
    auto refuse = [&](const std::string& message) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        error = message;
        return false;
    };
    cBar bar;
    if (!FindBar(name, bar))
        return refuse("Keinen Stab \u201e" + name + "\u201c im Projekt.");
    // The profile is read from the file: the cuts need one to cut into.
    if (bar.profile.size() < 2 || !(bar.length > 2.0 * step.trimEachEnd) || !(step.trimEachEnd >= 0.0))
        return refuse("Der Stab \u201e" + bar.name + "\u201c hat kein Profil, in das der Schritt passt.");
    // A NaN would end the list of numbers it is stored in.
    std::vector<double> numbers = CutNumbers(step.cuts);
    const std::vector<double> ends = CutEndDepths(step.cuts);
    numbers.insert(numbers.end(), ends.begin(), ends.end());
    numbers.insert(numbers.end(), step.centsBefore.begin(), step.centsBefore.end());
    for (double x : numbers) {
        if (!std::isfinite(x))
            return refuse("Der Schritt am Stab \u201e" + bar.name + "\u201c enthält eine ungültige Zahl.");
    }
    // The step is applied to a model built from the bar, and only its profile and length are taken
    // back; name, material and target stay as they were read. The test above has made sure that
    // the trims leave something: with a length of 460 and 5 at each end, 10 is less than 460.
    cBarModel model = bar.Model();
    cBarStep made;
    made.cuts = step.cuts;
    made.trimEachEnd = step.trimEachEnd;
    cBarHint::Apply(made, model);
    bar.profile = model.m_profile;
    bar.length = model.m_length;
    {
        // The bar's row before it is written anew: the profile and length to go back to.
        Statement insert(m_db, "INSERT INTO bar_step (bar, time, cuts_mm, trim_mm_each_end, cut_end_depths_mm,"
                               " cents_before, thickness_mm_before, length_mm_before)"
                               " SELECT id, ?, ?, ?, ?, ?, thickness_mm, length_mm FROM bar WHERE key = ?");
        insert.Bind(1, step.time.empty() ? Now() : step.time);
        insert.Bind(2, Numbers(CutNumbers(step.cuts)));
        insert.Bind(3, step.trimEachEnd);
        insert.Bind(4, Numbers(ends));
        insert.Bind(5, Numbers(step.centsBefore));
        // The SELECT finds the bar by this key and supplies its id, profile and length. The two
        // latter are copied as they stand in the file, so UndoStep can restore them without
        // rounding.
        insert.Bind(6, cBar::Key(name));
        if (!insert.Ok() || insert.Step() != SQLITE_DONE)
            return fail(sqlite3_errmsg(m_db));
    }
    if (!WriteBar(bar, reason))
        return fail(reason);
    if (!Exec("COMMIT", reason))
        return fail(reason);
    return true;
}

// Takes back the newest step of the bar: its profile and length return to what they were, and the
// step leaves the history. Called again, it goes back one step further. Other values of the bar,
// such as its note, are not touched.
bool cProject::UndoStep(const std::string& name, std::string& error)
{
    cBar bar;
    if (!m_db || !FindBar(name, bar)) {
        error = "Keinen Stab \u201e" + name + "\u201c im Projekt.";
        return false;
    }
    // The newest step is the one with the highest id; the time text plays no part. The second
    // column tells whether the state before it was kept.
    Statement last(m_db, "SELECT bar_step.id, thickness_mm_before IS NOT NULL AND length_mm_before IS NOT NULL"
                         " FROM bar_step JOIN bar ON bar_step.bar = bar.id WHERE bar.key = ?"
                         " ORDER BY bar_step.id DESC LIMIT 1");
    last.Bind(1, cBar::Key(name));
    if (!last.Ok() || last.Step() != SQLITE_ROW) {
        error = "Am Stab \u201e" + bar.name + "\u201c wurde noch kein Schritt gemacht, der sich zurücknehmen ließe.";
        return false;
    }
    if (last.Int(1) == 0) {
        error = "Der letzte Schritt am Stab \u201e" + bar.name + "\u201c lässt sich nicht zurücknehmen: Er wurde mit "
                "einer älteren Version von Zelomar gespeichert, die das Profil davor nicht aufbewahrt hat.";
        return false;
    }
    auto fail = [&](const std::string& reason) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        error = "\u201e" + m_path + "\u201c: Der Schritt konnte nicht zurückgenommen werden (" + reason + ").";
        return false;
    };
    std::string reason;
    if (!Exec("BEGIN IMMEDIATE", reason))
        return fail(reason);
    // Copied within SQLite: the profile's text and the length come back as they were stored.
    Statement restore(m_db, "UPDATE bar SET (thickness_mm, length_mm) ="
                            " (SELECT thickness_mm_before, length_mm_before FROM bar_step WHERE id = ?1)"
                            " WHERE id = (SELECT bar FROM bar_step WHERE id = ?1)");
    // ?1 appears twice in the SQL and is bound only once.
    restore.Bind(1, last.Int(0));
    if (!restore.Ok() || restore.Step() != SQLITE_DONE)
        return fail(sqlite3_errmsg(m_db));
    // Comes after the restore, which still reads the old profile from this very row. Being in the
    // same transaction, the two take effect together or not at all.
    Statement remove(m_db, "DELETE FROM bar_step WHERE id = ?");
    remove.Bind(1, last.Int(0));
    if (!remove.Ok() || remove.Step() != SQLITE_DONE)
        return fail(sqlite3_errmsg(m_db));
    if (!Exec("COMMIT", reason))
        return fail(reason);
    return true;
}

bool cProject::SetBench(const std::string& name, std::string& error)
{
    if (!m_db) {
        error = "Kein Projekt offen.";
        return false;
    }
    cBar bar;
    // A name whose key is empty clears the bench, so it need not belong to a bar. Any other name
    // must.
    if (!cBar::Key(name).empty() && !FindBar(name, bar)) {
        error = "Keinen Stab \u201e" + name + "\u201c im Projekt.";
        return false;
    }
    // By its key: the bar stays on the bench when it is stored again under another spelling.
    Statement update(m_db, "UPDATE project SET bench = ?");
    // No WHERE is needed, as Create puts a single row into this table.
    update.Bind(1, cBar::Key(name));
    if (!update.Ok() || update.Step() != SQLITE_DONE) {
        error = "\u201e" + m_path + "\u201c: Der Stab auf der Werkbank konnte nicht gespeichert werden (" +
                sqlite3_errmsg(m_db) + ").";
        return false;
    }
    return true;
}

std::string cProject::Bench() const
{
    if (!m_db)
        return "";
    // Gives the bar's name as it is spelled now, though only its key was stored. A cleared bench
    // joins no bar, since StoreBar refuses one whose key is empty, and the result is an empty
    // text.
    Statement select(m_db, "SELECT bar.name FROM project JOIN bar ON bar.key = project.bench");
    return select.Ok() && select.Step() == SQLITE_ROW ? select.Text(0) : "";
}

std::vector<cStoredStrike> cProject::StrikesOf(const std::string& name, bool withSamples) const
{
    std::vector<cStoredStrike> strikes;
    const std::string key = cBar::Key(name);
    // An empty key finds nothing; otherwise it would gather every strike whose own bar name has an
    // empty key.
    if (!m_db || key.empty())
        return strikes;
    // A strike holds the bar's name as it was given and no key, so the comparison happens here and
    // not in SQL. Only ids and names are read for that; the samples of other bars' strikes stay on
    // disk.
    Statement select(m_db, "SELECT id, bar FROM strike ORDER BY id");
    while (select.Step() == SQLITE_ROW) {
        if (cBar::Key(select.Text(1)) != key)
            continue;
        strikes.emplace_back();
        Read(select.Int(0), withSamples, strikes.back());
    }
    return strikes;
}
