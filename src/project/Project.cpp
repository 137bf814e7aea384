#include "project/Project.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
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
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == cProject::kSchemaVersion);

// A prepared statement that finalizes itself.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    int Step() { return sqlite3_step(m_statement); }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(m_statement, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(m_statement, i, v); }
    void Bind(int i, const std::string& v)
    {
        sqlite3_bind_text(m_statement, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int i) { sqlite3_bind_null(m_statement, i); }
    void BindBlob(int i, const void* data, std::size_t bytes)
    {
        sqlite3_bind_blob64(m_statement, i, data, bytes, SQLITE_STATIC);
    }
    int64_t Int(int i) const { return sqlite3_column_int64(m_statement, i); }
    double Real(int i) const { return sqlite3_column_double(m_statement, i); }
    bool Null(int i) const { return sqlite3_column_type(m_statement, i) == SQLITE_NULL; }
    std::string Text(int i) const
    {
        const auto* text = sqlite3_column_text(m_statement, i);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    std::vector<float> Floats(int i) const
    {
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i));
        std::vector<float> values(bytes / sizeof(float));
        if (!values.empty())
            std::memcpy(values.data(), sqlite3_column_blob(m_statement, i), values.size() * sizeof(float));
        return values;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string Ratios(const std::vector<double>& ratios)
{
    std::string text;
    for (double r : ratios) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", r);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

std::vector<double> ParseRatios(const std::string& text)
{
    std::vector<double> ratios;
    std::istringstream in(text);
    for (double r; in >> r;)
        ratios.push_back(r);
    return ratios;
}

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Csv(const std::string& field)
{
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

cProject::~cProject()
{
    sqlite3_close_v2(m_db);
}

bool cProject::Refuse(const std::string& reason, std::string& error)
{
    error = "\u201e" + m_path + "\u201c: " + reason;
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
    sqlite3_free(message);
    return false;
}

bool cProject::Migrate(int version, std::string& error)
{
    if (!Exec("BEGIN IMMEDIATE", error))
        return false;
    for (int v = version; v < kSchemaVersion; ++v) {
        if (!Exec(kMigrations[v], error)) {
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
    if (access(path.c_str(), F_OK) == 0)
        return Refuse("Die Datei gibt es schon.", error);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Refuse("Die Datei kann nicht angelegt werden.", error);
    std::string reason;
    const std::string id = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if (!Exec(id.c_str(), reason) || !Migrate(0, reason))
        return Refuse("Das Projekt kann nicht angelegt werden (" + reason + ").", error);
    Statement insert(m_db, "INSERT INTO project (name) VALUES (?)");
    insert.Bind(1, name);
    if (insert.Step() != SQLITE_DONE)
        return Refuse("Das Projekt kann nicht angelegt werden.", error);
    m_name = name;
    return Exec("PRAGMA foreign_keys = ON", reason);
}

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
    const int64_t schema = version.Int(0);
    if (schema > kSchemaVersion)
        return Refuse("Das Projekt wurde mit einer neueren Version von Zelomar geschrieben.", error);
    // Only a damaged header holds a version below the first; it would index no migration.
    if (schema < 0)
        return Refuse("Die Datei ist beschädigt.", error);
    Statement check(m_db, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW || check.Text(0) != "ok")
        return Refuse("Die Datei ist beschädigt.", error);
    std::string reason;
    if (schema < kSchemaVersion && !Migrate(static_cast<int>(schema), reason))
        return Refuse("Das Projekt kann nicht auf den neuen Stand gebracht werden (" + reason + ").", error);
    Statement name(m_db, "SELECT name FROM project");
    if (!name.Ok() || name.Step() != SQLITE_ROW)
        return Refuse("Die Datei ist beschädigt.", error);
    m_name = name.Text(0);
    return Exec("PRAGMA foreign_keys = ON", reason);
}

bool cProject::Store(cStoredStrike& strike, std::string& error)
{
    if (!m_db) {
        error = "Kein Projekt offen.";
        return false;
    }
    if (strike.time.empty())
        strike.time = Now();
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
                         " reference_pitch, target_ratios, fine_frequency, level_floor)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, strike.time);
        insert.Bind(2, strike.bar);
        insert.BindBlob(3, strike.samples.data(), strike.samples.size() * sizeof(float));
        insert.Bind(4, static_cast<int64_t>(strike.settings.sampleRate));
        insert.Bind(5, static_cast<int64_t>(strike.settings.fftSize));
        insert.Bind(6, static_cast<int64_t>(strike.settings.window));
        insert.Bind(7, strike.settings.referencePitch);
        insert.Bind(8, Ratios(strike.settings.targetRatios));
        insert.Bind(9, static_cast<int64_t>(strike.settings.fineFrequency));
        if (std::isfinite(strike.settings.levelFloor))
            insert.Bind(10, strike.settings.levelFloor);
        else
            insert.BindNull(10);
        if (!insert.Ok() || insert.Step() != SQLITE_DONE)
            return fail(sqlite3_errmsg(m_db));
    }
    strike.id = sqlite3_last_insert_rowid(m_db);
    for (std::size_t k = 0; k < strike.rows.size(); ++k) {
        const cStoredRow& row = strike.rows[k];
        Statement insert(m_db,
                         "INSERT INTO row (strike, position, note, frequency, cent, target,"
                         " target_frequency, deviation, frequency_hz, cents, target_ratio,"
                         " target_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, strike.id);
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
        if (!insert.Ok() || insert.Step() != SQLITE_DONE)
            return fail(sqlite3_errmsg(m_db));
    }
    if (!Exec("COMMIT", reason))
        return fail(reason);
    return true;
}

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

std::vector<cStoredStrike> cProject::Strikes(bool withSamples) const
{
    std::vector<cStoredStrike> strikes;
    if (!m_db)
        return strikes;
    Statement select(m_db, "SELECT id FROM strike ORDER BY id");
    while (select.Step() == SQLITE_ROW) {
        strikes.emplace_back();
        Read(select.Int(0), withSamples, strikes.back());
    }
    return strikes;
}

bool cProject::Load(int64_t id, cStoredStrike& strike) const
{
    return Read(id, true, strike);
}

bool cProject::Read(int64_t id, bool withSamples, cStoredStrike& strike) const
{
    // The samples are most of a project's bytes: the list of strikes leaves them on disk.
    Statement select(m_db, withSamples
                               ? "SELECT id, time, bar, samples, sample_rate, fft_size, window,"
                                 " reference_pitch, target_ratios, fine_frequency, level_floor"
                                 " FROM strike WHERE id = ?"
                               : "SELECT id, time, bar, x'', sample_rate, fft_size, window,"
                                 " reference_pitch, target_ratios, fine_frequency, level_floor"
                                 " FROM strike WHERE id = ?");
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
    strike.settings.targetRatios = ParseRatios(select.Text(8));
    strike.settings.fineFrequency = select.Int(9) != 0;
    strike.settings.levelFloor = select.Null(10) ? HUGE_VAL : select.Real(10);
    strike.rows.clear();
    Statement rows(m_db,
                   "SELECT note, frequency, cent, target, target_frequency, deviation, frequency_hz,"
                   " cents, target_ratio, target_cents FROM row WHERE strike = ? ORDER BY position");
    rows.Bind(1, id);
    while (rows.Step() == SQLITE_ROW) {
        strike.rows.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3), rows.Text(4),
                               rows.Text(5), rows.Real(6), rows.Real(7), rows.Real(8), rows.Real(9)});
    }
    return true;
}

bool cProject::ExportCsv(const std::string& path, std::string& error) const
{
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = "\u201e" + path + "\u201c kann nicht geschrieben werden.";
        return false;
    }
    out << "Stab,Zeit,Abtastrate,FFT-Größe,Fenster,Kammerton,Stimmziel,Frequenz verfeinert,"
           "Mindestpegel,Zeile,Note,Frequenz,Cent,Ziel,Sollfrequenz,Abweichung\n";
    const char* windows[] = {"Rechteck", "Hanning", "Hamming"};
    for (const cStoredStrike& s : Strikes()) {
        for (std::size_t k = 0; k < s.rows.size(); ++k) {
            const cStoredRow& r = s.rows[k];
            char pitch[32];
            std::snprintf(pitch, sizeof pitch, "%.1f", s.settings.referencePitch);
            const std::string floor = std::isfinite(s.settings.levelFloor) ? std::to_string(static_cast<int>(s.settings.levelFloor)) : "";
            out << Csv(s.bar) << ',' << Csv(s.time) << ',' << s.settings.sampleRate << ',' << s.settings.fftSize << ','
                << Csv(s.settings.window >= 0 && s.settings.window < 3 ? windows[s.settings.window] : "") << ',' << pitch << ','
                << Csv(Ratios(s.settings.targetRatios)) << ',' << (s.settings.fineFrequency ? 1 : 0) << ',' << floor << ','
                << k + 1 << ',' << Csv(r.note) << ',' << Csv(r.frequency) << ',' << Csv(r.cent) << ','
                << Csv(r.target) << ',' << Csv(r.targetFrequency) << ',' << Csv(r.deviation) << '\n';
        }
    }
    out.close();
    if (!out) {
        error = "\u201e" + path + "\u201c konnte nicht vollständig geschrieben werden.";
        return false;
    }
    return true;
}
