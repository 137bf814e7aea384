// Projects against real SQLite files in a folder of the test's own.
#include "project/Project.h"
#include "support/DecimalComma.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, so tests can use the same file names without meeting each
// other's projects, and whatever SQLite puts beside a file goes away with the folder.
class Projects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/zelomar-projects.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        // Cleaning up must not decide a test: with an error code these calls report a failure
        // instead of throwing. The owner's rights come back first, as nothing can be removed from
        // a folder that may not be written.
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, ignored);
        fs::remove_all(m_folder, ignored);
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

// Builds a strike whose parts can be told apart after a round trip. The seed shapes the samples,
// so two seeds give two recordings. Row k reads 525.88 + k Hz at -6k dB: three rows are 525.88,
// 526.88 and 527.88 Hz at 0, -6 and -12 dB, which shows rows that come back in another order. The
// id is left for Store to fill in.
cStoredStrike Strike(const std::string& bar, float seed, std::size_t rows)
{
    cStoredStrike s;
    s.bar = bar;
    for (int i = 0; i < 4096; ++i)
        s.samples.push_back(std::sin(seed * static_cast<float>(i)) * 0.5f);
    // The plain numbers all differ from each other, so two columns exchanged on writing or reading
    // would show up in the comparison.
    s.settings.sampleRate = 48000;
    s.settings.fftSize = 4096;
    s.settings.window = 2;
    s.settings.referencePitch = 443.5;
    s.settings.targetRatios = {1.0, 4.0, 10.0};
    s.settings.fineFrequency = true;
    s.settings.levelFloor = 40.0;
    s.settings.clockPpm = -37.25;
    for (std::size_t k = 0; k < rows; ++k) {
        // The texts are the same in each row and only the numbers move with k. The text and the
        // number of a frequency are fields of their own, and the text is not derived from the
        // number.
        s.rows.push_back({"C5", "525.88 Hz", "+0.82 Cent", "1\u00d7", "525.63 Hz", "+0.82 Cent",
                          525.88 + static_cast<double>(k), 0.82, 1.0, 0.82});
        s.rows.back().targetFrequencyHz = 525.63;
        s.rows.back().levelDb = -6.0 * static_cast<double>(k);
    }
    return s;
}

// Compares without tolerance, since a number read from the file has to be the very double that was
// stored. The intended note, the modes of the bar and a row's decay, uncertainty, beat and glide
// are not compared here; they have tests of their own.
void ExpectSame(const cStoredStrike& a, const cStoredStrike& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.bar, b.bar);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.settings.sampleRate, b.settings.sampleRate);
    EXPECT_EQ(a.settings.fftSize, b.settings.fftSize);
    EXPECT_EQ(a.settings.window, b.settings.window);
    EXPECT_EQ(a.settings.referencePitch, b.settings.referencePitch);
    EXPECT_EQ(a.settings.targetRatios, b.settings.targetRatios);
    EXPECT_EQ(a.settings.fineFrequency, b.settings.fineFrequency);
    EXPECT_EQ(a.settings.levelFloor, b.settings.levelFloor);
    EXPECT_EQ(a.settings.clockPpm, b.settings.clockPpm);
    EXPECT_EQ(a.settings.temperature, b.settings.temperature);
    EXPECT_EQ(a.settings.referenceTemperature, b.settings.referenceTemperature);
    EXPECT_EQ(a.settings.centsPerDegree, b.settings.centsPerDegree);
    // The loop below indexes both lists, so a difference in size has to end the comparison. The
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t k = 0; k < a.rows.size(); ++k) {
        EXPECT_EQ(a.rows[k].note, b.rows[k].note);
        EXPECT_EQ(a.rows[k].target, b.rows[k].target);
        EXPECT_EQ(a.rows[k].frequencyHz, b.rows[k].frequencyHz);
        EXPECT_EQ(a.rows[k].targetFrequencyHz, b.rows[k].targetFrequencyHz);
        EXPECT_EQ(a.rows[k].levelDb, b.rows[k].levelDb);
    }
}

// Stores five strikes and the second of them once more, then reads all six in a new session.
// Storing a strike that already has an id adds another one, so the first D4 keeps its floor of 40
// dB while the copy has none.
TEST_F(Projects, StoredStrikesComeBackAsTheyWereAfterReopening)
{
    std::vector<cStoredStrike> stored;
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(Path("Marimba.zelomar"), "Marimba", error)) << error;
        // Names are data: quotes and SQL in them are stored as they are.
        for (const char* bar : {"C4", "D4", "C4", "Robert'); DROP TABLE strike;--", "\u00c4\u00d6\u00dc"}) {
            // The count so far picks the seed and the number of rows, which run 0, 1, 2, 0, 1.
            // Strikes without rows are thus part of the round trip, and the two named C4 still
            // differ in their samples.
            stored.push_back(Strike(bar, static_cast<float>(stored.size() + 1) * 0.01f, stored.size() % 3));
            ASSERT_TRUE(project.Store(stored.back(), error)) << error;
            EXPECT_GT(stored.back().id, 0);
        }
        stored[1].settings.levelFloor = HUGE_VAL;  // none
        ASSERT_TRUE(project.Store(stored[1], error));
        // push_back may be given an element of the same vector, even if it has to reallocate. With
        // the erase after it, `stored` becomes C4, C4, Robert, the umlauts, D4, so from index 1 on
        // it runs one behind what the file gives.
        stored.push_back(stored[1]);
        stored.erase(stored.begin() + 1);
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(Path("Marimba.zelomar"), error)) << error;
    EXPECT_EQ(project.m_name, "Marimba");
    const std::vector<cStoredStrike> read = project.Strikes(true);
    // Five strikes plus the second storing of D4. The indices used below depend on this number.
    ASSERT_EQ(read.size(), 6u);
    // Oldest first; the second stored D4 strike was moved to the end above.
    std::vector<cStoredStrike> expected = {stored[0]};
    cStoredStrike d4 = stored.back();
    d4.id = read[1].id;
    expected.push_back(read[1]);  // the first D4 with its floor of 40 dB
    EXPECT_EQ(read[1].bar, "D4");
    EXPECT_EQ(read[1].settings.levelFloor, 40.0);
    EXPECT_EQ(read[5].settings.levelFloor, HUGE_VAL);
    // The file's order is C4, D4, C4, Robert, the umlauts, D4. Index 1 is the first D4, whose
    // object in memory has since been changed, so indices 2 to 4 are compared with `stored` 1 to
    // 3.
    ExpectSame(read[0], stored[0]);
    ExpectSame(read[2], stored[1]);
    ExpectSame(read[3], stored[2]);
    ExpectSame(read[4], stored[3]);
    EXPECT_EQ(read[3].bar, "Robert'); DROP TABLE strike;--");
    EXPECT_TRUE(project.Strikes(false)[0].samples.empty());

    // Deleting takes one strike by its id. Asking for that id afterwards fails, and the other five
    // stay.
    ASSERT_TRUE(project.Delete(read[0].id, error)) << error;
    EXPECT_EQ(project.Strikes().size(), 5u);
    cStoredStrike gone;
    EXPECT_FALSE(project.Load(read[0].id, gone));
}

// The fields of CSV text as a spreadsheet reads them: quoted fields may hold the separator,
// quotes doubled and line breaks.
std::vector<std::vector<std::string>> ParseCsv(std::istream& in, char separator = ',')
{
    // There is a current record with a current field from the start, so `records.back().back()`
    // can be used before the first character is read.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (char c; in.get(c);) {
        std::string& field = records.back().back();
        // Inside quotes only a quote has a meaning. Followed by another it stands for one quote in
        // the text, otherwise it ends the quoted part. The cell "a ""b""" thus reads as a "b", and
        // separators or line breaks on the way are plain text.
        if (quoted) {
            if (c != '"')
                field += c;
            else if (in.peek() == '"')
                field += static_cast<char>(in.get());
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            records.back().emplace_back();
        } else if (c == '\n') {
            // Opens the next record with one empty field, as the first one was. A carriage return
            // gets no special treatment and would stay in the field.
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    // The line break at the end of the last line has opened a record that nothing follows. Left
    // in, it would count as one more line of the table.
    if (records.back().size() == 1 && records.back()[0].empty())
        records.pop_back();
    return records;
}

// A CSV file as a spreadsheet opens it: the byte-order mark tells it UTF-8 and is no text.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path, char separator)
{
    std::ifstream in(path, std::ios::binary);
    // Three zero bytes that the read replaces. A file shorter than the mark leaves some of them,
    // and the comparison fails.
    std::string mark(3, '\0');
    in.read(&mark[0], 3);
    // A function that returns a value cannot use the ASSERT macros, so a wrong mark is reported
    // and the rest is parsed all the same.
    EXPECT_EQ(mark, "\xEF\xBB\xBF") << path;
    return ParseCsv(in, separator);
}

// Each row of a strike becomes one line that repeats the strike's own data. The strikes here have
// 3, 0 and 2 rows, so the header is followed by five lines and the strike without rows leaves no
// trace.
TEST_F(Projects, ExportedCsvHasANamedColumnPerNumberAndALinePerRow)
{
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("p.zelomar"), "Xylophon", error));
    for (std::size_t rows : {3u, 0u, 2u}) {
        // The name holds quotes and a comma, both of which have a meaning in CSV, and has to come
        // back from the parser unchanged.
        cStoredStrike s = Strike("Bar \"" + std::to_string(rows) + "\", 2", 0.1f, rows);
        // Store keeps a time that is already set. That makes the time column predictable, apart
        // from the zone of the machine, which LocalTime brings into the expected value as well.
        s.time = "2026-12-15T15:19:14Z";
        if (rows == 2)
            s.bar = "=SUMME(A1:A9)";  // a name is never a formula
        ASSERT_TRUE(project.Store(s, error));
    }
    ASSERT_TRUE(project.ExportCsv(Path("p.csv"), cCsvFormat{',', '.'}, error)) << error;
    const auto records = ReadCsv(Path("p.csv"), ',');
    ASSERT_EQ(records.size(), 1u + 3u + 2u);
    // The names and their order are both checked. Whoever adds a column to the export has to add
    // it at the same place here.
    const std::vector<std::string> header = {
        "Stab", "Länge (mm)", "Breite (mm)", "Zeit", "Abtastrate (Hz)", "FFT-Größe", "Fenster", "Kammerton (Hz)",
        "Sollton (Hz)", "Stimmziel", "Frequenz verfeinert", "Mindestpegel (dB)", "Zeile", "Note", "Frequenz (Hz)",
        "Cent", "Zielverhältnis", "Sollfrequenz (Hz)", "Abweichung (Cent)", "Abklingzeit (s)", "Pegel (dB)",
        "Unsicherheit (Cent)", "Schwebung (Hz)", "Temperatur (\u00b0C)", "Bezugstemperatur (\u00b0C)"};
    EXPECT_EQ(records[0], header);
    auto column = [&](const char* name) {
        // A name missing from the header gives the header's size, which is past the end of each
        // record, so only names from the list above may be asked for.
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    auto number = [](const std::string& text) {
        // strtod stops at the first character that does not fit, so the text is a number only if
        // the end pointer has reached its end. An empty text also stops there, hence the separate
        // check.
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        EXPECT_TRUE(!text.empty() && *end == '\0') << "\"" << text << "\" is no number";
        return value;
    };
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& record = records[r];
        ASSERT_EQ(record.size(), header.size()) << r;
        // These columns have a value in each of the five lines. A unit or a thousands separator
        // inside a cell would make the conversion stop early.
        for (const char* name : {"Abtastrate (Hz)", "FFT-Größe", "Kammerton (Hz)", "Mindestpegel (dB)", "Zeile",
                                 "Frequenz (Hz)", "Cent", "Zielverhältnis", "Sollfrequenz (Hz)",
                                 "Abweichung (Cent)", "Pegel (dB)"})
            number(record[column(name)]);
        EXPECT_EQ(record[column("Abklingzeit (s)")], "") << "none read";
        EXPECT_EQ(record[column("Stimmziel")], "1:4:10");
        EXPECT_EQ(record[column("Zeit")], cProject::LocalTime("2026-12-15T15:19:14Z"));
    }
    EXPECT_EQ(records[1][0], "Bar \"3\", 2");
    EXPECT_EQ(number(records[1][column("Frequenz (Hz)")]), 525.88);
    EXPECT_EQ(number(records[2][column("Pegel (dB)")]), -6.0);
    EXPECT_EQ(number(records[1][column("Kammerton (Hz)")]), 443.5);
    EXPECT_EQ(records[4][0], "'=SUMME(A1:A9)");
    EXPECT_FALSE(project.ExportCsv(Path("no/such/folder/p.csv"), cCsvFormat{',', '.'}, error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);
}

// Replace has to work out completely or leave the old file alone. The test first makes it fail for
// want of room and reads the old project again, then lets it succeed and looks for leftovers.
TEST_F(Projects, ReplacingAFileLosesNothingWhenItFails)
{
    std::string error;
    {
        cProject old;
        ASSERT_TRUE(old.Create(Path("m.zelomar"), "Marimba", error));
        cStoredStrike s = Strike("C5", 0.1f, 2);
        ASSERT_TRUE(old.Store(s, error));
    }
    {
        // No room for the new file beside it: the old one stays as it was.
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        // The limit applies to the whole process, so the old one is kept to be put back.
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        // A hundred bytes are less than the smallest page of an SQLite file, so the new project
        // cannot be written. With the signal ignored, the write fails with an error where it would
        // otherwise end the process. Only the soft limit is lowered, because an ordinary process
        // cannot raise its hard limit again.
        limit.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        cProject failed;
        const bool replaced = failed.Replace(Path("m.zelomar"), "m", error);
        // Limit and signal are restored before anything is checked, since a failing check may
        // itself write output.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, signal);
        EXPECT_FALSE(replaced);
        EXPECT_NE(error.find("bleibt, wie sie war"), std::string::npos) << error;
    }
    // Opening it again shows that the failed attempt left both the name and the stored strike in
    // the file.
    cProject kept;
    ASSERT_TRUE(kept.Open(Path("m.zelomar"), error)) << error;
    EXPECT_EQ(kept.m_name, "Marimba");
    EXPECT_EQ(kept.Strikes().size(), 1u);

    cProject fresh;
    ASSERT_TRUE(fresh.Replace(Path("m.zelomar"), "m", error)) << error;
    // The project goes by the path it was asked for, and it can store at once without being opened
    // anew.
    EXPECT_EQ(fresh.m_path, Path("m.zelomar"));
    EXPECT_TRUE(fresh.Strikes().empty());
    cStoredStrike s = Strike("D5", 0.2f, 1);
    EXPECT_TRUE(fresh.Store(s, error)) << error;
    std::size_t files = 0;
    // Counts each entry whose name begins with that of the project, which takes in a journal or a
    // temporary file named after it. The project itself is one of them, so 1 means it stands
    // alone, even while `fresh` is still open.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Path("m.zelomar")).parent_path()))
        files += entry.path().filename().string().rfind("m.zelomar", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u) << "nothing left beside it";
}

// The zone is a setting of the whole process, so the test changes it for each case and puts it
// back at the end.
TEST(ProjectTime, StoredTimesReadOnTheLocalClockWithTheirOffset)
{
    const char* zone = std::getenv("TZ");
    // Copied at once, because the pointer from getenv need not stay valid after setenv. Whether
    // there was a value at all is still told by `zone` being null.
    const std::string before = zone ? zone : "";
    // In a POSIX zone the sign counts hours west of Greenwich, opposite to the offset that is
    // printed: CET-1 gives +01:00. NST+3:30 lies three and a half hours behind, so 15:19:14
    // becomes 11:49:14-03:30.
    const std::pair<const char*, const char*> cases[] = {
        {"CET-1", "2026-12-15T16:19:14+01:00"}, {"UTC0", "2026-12-15T15:19:14+00:00"},
        {"NST+3:30", "2026-12-15T11:49:14-03:30"}};
    for (const auto& [tz, local] : cases) {
        setenv("TZ", tz, 1);
        // Makes the C library read the changed variable before the next conversion.
        tzset();
        EXPECT_EQ(cProject::LocalTime("2026-12-15T15:19:14Z"), local) << tz;
    }
    EXPECT_EQ(cProject::LocalTime("15.12.2026"), "15.12.2026") << "anything else as it is";
    // A variable that was not set is removed again. Setting it to an empty text would not be the
    // same, as that is a value of its own.
    zone ? setenv("TZ", before.c_str(), 1) : unsetenv("TZ");
    tzset();
}

// Makes one good project and several files that are wrong in one way each. Each refusal has to
// give its own reason and the path, and at the end the good project must still be as it was.
TEST_F(Projects, WhatIsNoProjectIsRefusedWithItsReason)
{
    std::string error;
    {
        cProject good;
        ASSERT_TRUE(good.Create(Path("good.zelomar"), "Gut", error));
        cStoredStrike s = Strike("C4", 0.2f, 2);
        // The same strike stored forty times makes forty strikes. Their samples alone take 40 x
        // 16384 bytes, so half the file cannot hold them.
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(good.Store(s, error));
    }
    // SQLite takes a file without any bytes for an empty database and opens it, so the refusal has
    // to come from the project's own checks.
    std::ofstream(Path("empty.zelomar")).close();
    std::ofstream(Path("text.zelomar")) << "Kein Projekt, nur ein Text.\n";
    {
        // A sound SQLite database that belongs to something else: opening it works, and only its
        // content tells that it is no project.
        sqlite3* db = nullptr;
        sqlite3_open(Path("other.zelomar").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::copy_file(Path("good.zelomar"), Path("newer.zelomar"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(Path("newer.zelomar").c_str(), &db);
        const std::string newer = "PRAGMA user_version = " + std::to_string(cProject::kSchemaVersion + 1);
        sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // No version of the program writes a schema version below 0; a damaged header can.
    fs::copy_file(Path("good.zelomar"), Path("negative.zelomar"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(Path("negative.zelomar").c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version = -16777215", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::copy_file(Path("good.zelomar"), Path("truncated.zelomar"));
    // The beginning of the file survives, and with it the header that marks a project. That is why
    // the expected reason is damage and not that it is no project.
    fs::resize_file(Path("truncated.zelomar"), fs::file_size(Path("good.zelomar")) / 2);
    fs::copy_file(Path("good.zelomar"), Path("readonly.zelomar"));
    // The content is a good copy, so the missing right to write is the only thing that can be
    // refused here.
    fs::permissions(Path("readonly.zelomar"), fs::perms::owner_read | fs::perms::group_read);

    // File names with a part of the reason expected for each. The last one is never created, which
    // covers a path with nothing behind it.
    const std::pair<const char*, const char*> refusals[] = {
        {"empty.zelomar", "kein Zelomar-Projekt"},
        {"text.zelomar", "kein Zelomar-Projekt"},
        {"other.zelomar", "kein Zelomar-Projekt"},
        {"newer.zelomar", "neueren Version"},
        {"negative.zelomar", "besch\u00e4digt"},
        {"truncated.zelomar", "besch\u00e4digt"},
        {"readonly.zelomar", "schreibgesch\u00fctzt"},
        {"missing.zelomar", "nicht gelesen"},
    };
    // `error` is shared by all cases, but each message has to contain the path of its own file, so
    // one left over from the case before would not pass.
    for (const auto& [name, reason] : refusals) {
        cProject project;
        EXPECT_FALSE(project.Open(Path(name), error)) << name;
        EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
        // After a refusal the object can still be asked and has nothing to give.
        EXPECT_TRUE(project.Strikes().empty());
    }
    // Create does not take over a file that exists. The forty strikes read afterwards show that
    // neither this attempt nor the copies made from the file changed it.
    cProject again;
    EXPECT_FALSE(again.Create(Path("good.zelomar"), "x", error)) << "an existing file";
    cProject good;
    EXPECT_TRUE(good.Open(Path("good.zelomar"), error)) << error;
    EXPECT_EQ(good.Strikes().size(), 40u);
}

// A bar that StoreBar accepts, as the starting point of most bar tests here. It names no preset,
// so its own density, modulus and E/G count. The tolerance is left at its default.
cBar Arched(const std::string& name)
{
    cBar bar;
    bar.name = name;
    bar.note = "F4";
    bar.ratios = {1.0, 4.0, 10.0};
    bar.length = 460.0;
    bar.width = 60.0;
    // A step at 100 mm: two points at one position.
    bar.profile = {{0.0, 23.5}, {60.0, 23.5}, {100.0, 20.0}, {100.0, 18.5}, {230.0, 8.0}, {400.0, 23.5}, {460.0, 23.5}};
    bar.density = 1082.0;
    bar.youngsModulus = 24.0;
    bar.eOverG = 6.0;
    return bar;
}

// Compares the fields a user enters, each bit for bit. The history, the tolerance and the measured
// E/G are left out, so a bar before and after an edit can be compared whatever steps it has; tests
// that care about those check them separately.
void ExpectSameBar(const cBar& a, const cBar& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.ratios, b.ratios);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.width, b.width);
    // Profiles of different length would be indexed past the end below, so the comparison stops
    // here.
    ASSERT_EQ(a.profile.size(), b.profile.size()) << a.name;
    for (std::size_t i = 0; i < a.profile.size(); ++i) {
        EXPECT_EQ(a.profile[i].position, b.profile[i].position) << a.name << " point " << i;
        EXPECT_EQ(a.profile[i].thickness, b.profile[i].thickness) << a.name << " point " << i;
    }
    EXPECT_EQ(a.preset, b.preset);
    EXPECT_EQ(a.density, b.density);
    EXPECT_EQ(a.youngsModulus, b.youngsModulus);
    EXPECT_EQ(a.eOverG, b.eOverG);
    EXPECT_EQ(a.centsPerDegree, b.centsPerDegree);
    EXPECT_EQ(a.tubeDiameter, b.tubeDiameter);
}

// Covers a bar with its own material, one that relies on a preset, one with an unknown modulus and
// one with little more than a name. All are stored in one session and compared in the next.
TEST_F(Projects, BarsComeBackAsTheyWereAfterReopening)
{
    std::vector<cBar> stored;
    stored.push_back(Arched("F4"));
    stored.back().centsPerDegree = -0.85;
    stored.back().tubeDiameter = 42.5;
    cBar preset = Arched("G4");
    // With a preset the bar's own material values may be zero. They come back as zero, and the
    // preset's values are not written in their place.
    preset.preset = "Padouk";
    // A diameter without a finite binary form, so a column that rounded it would be noticed.
    preset.tubeDiameter = 1.0 / 0.03;
    preset.note = "";
    preset.ratios = {1.0, 3.0};
    preset.density = preset.youngsModulus = preset.eOverG = 0.0;
    stored.push_back(preset);
    cBar unknownModulus = Arched("Robert'); DROP TABLE bar;--");
    unknownModulus.youngsModulus = 0.0;  // stored as none
    unknownModulus.length = 1.0 / 3.0;   // every bit of a double
    stored.push_back(unknownModulus);
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(Path("bars.zelomar"), "Marimba", error)) << error;
        for (const cBar& bar : stored)
            ASSERT_TRUE(project.StoreBar(bar, error)) << error;
        // Blanks around a name do not count, so a blank and a tab leave no name at all, and a bar
        // needs one.
        cBar nameless = Arched(" \t");
        EXPECT_FALSE(project.StoreBar(nameless, error));
        EXPECT_NE(error.find("Namen"), std::string::npos) << error;
        // A bar whose shape is not known yet is stored; one with a number that is none is not.
        cBar unknown;
        unknown.name = "A4";
        ASSERT_TRUE(project.StoreBar(unknown, error)) << error;
        stored.push_back(unknown);
        // Puts a NaN in turn into a point of the profile, the width and the third ratio. One bad
        // number refuses the bar whether it stands in a list or in a field of its own.
        for (int which = 0; which < 3; ++which) {
            cBar broken = Arched("B4");
            (which == 0 ? broken.profile[3].thickness : which == 1 ? broken.width : broken.ratios[2]) = NAN;
            EXPECT_FALSE(project.StoreBar(broken, error)) << which;
            EXPECT_NE(error.find("ungültige Zahl"), std::string::npos) << error;
        }
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(Path("bars.zelomar"), error)) << error;
    const std::vector<cBar> read = project.Bars();
    // The three bars stored first and A4. Neither the nameless bar nor the three broken ones may
    // turn up, and the bars come back in the order in which they were stored.
    ASSERT_EQ(read.size(), stored.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        ExpectSameBar(read[i], stored[i]);
    // The bar itself still has zeros here, so these numbers can only come from the preset. The
    // model counts in pascals, while the file's column is in gigapascals.
    EXPECT_EQ(read[1].Model().m_youngsModulus, 12e9) << "a preset's values are the ones used";
    EXPECT_EQ(read[1].Model().m_eOverG, 8.0);
}

// The lists of numbers in a project (targets, profiles, cuts) have a decimal point whatever
// the C library's locale: written under a German one, they come back the same anywhere.
TEST_F(Projects, NumbersComeBackTheSameUnderADecimalComma)
{
    const std::string path = Path("comma.zelomar");
    // The fractions are what this test is about: with a decimal comma in force, a ratio of 3.9
    // could be written as 3,9 and later be read as 3.
    cBar arched = Arched("F4");
    arched.ratios = {1.0, 3.9, 9.8};
    cBarStepMade step;
    // A cut is given by where it begins, where it ends, its depth and the depths at its two ends.
    // This one is deeper at its beginning, so exchanged ends would change the profile.
    step.cuts = {{200.5, 215.25, 0.5, 0.75, 0.25}};
    step.centsBefore = {-12.5, 3.75};
    cStoredStrike strike = Strike("F4", 0.3f, 1);
    strike.settings.targetRatios = {1.0, 2.756, 9.8125};
    std::string error;
    {
        zelomar::test::DecimalComma comma;
        // Without such a locale nothing could be shown, so the test is skipped and not passed.
        if (!comma.Set())
            GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef cannot make one";
        cProject project;
        ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
        ASSERT_TRUE(project.StoreBar(arched, error)) << error;
        ASSERT_TRUE(project.Store(strike, error)) << error;
        cBar read;
        // Read while the comma is still in force, so reading is tested under it as well as
        // writing.
        ASSERT_TRUE(project.FindBar("F4", read));
        ExpectSameBar(read, arched);
        ASSERT_TRUE(project.RecordStep("F4", step, error)) << error;
    }
    cProject project;
    // This second session lies outside the block in which the comma was set, so text written under
    // one locale is read under another.
    ASSERT_TRUE(project.Open(path, error)) << error;
    cBar bar;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.ratios, arched.ratios);
    cBarModel cut = arched.Model();
    // The expected shape comes from the model itself, cut with the end depths 0.75 and 0.25. The
    // depth of 0.5 in the step is not passed on, so a tapered step is cut by its two ends.
    cut.Cut(200.5, 215.25, 0.75, 0.25);
    ASSERT_EQ(bar.profile.size(), cut.m_profile.size());
    for (std::size_t i = 0; i < bar.profile.size(); ++i) {
        EXPECT_EQ(bar.profile[i].position, cut.m_profile[i].position) << i;
        EXPECT_EQ(bar.profile[i].thickness, cut.m_profile[i].thickness) << i;
    }
    ASSERT_EQ(bar.history.size(), 1u);
    ASSERT_EQ(bar.history[0].cuts.size(), 1u);
    EXPECT_EQ(bar.history[0].cuts[0].from, 200.5);
    EXPECT_EQ(bar.history[0].cuts[0].to, 215.25);
    EXPECT_EQ(bar.history[0].cuts[0].depthFrom, 0.75);
    EXPECT_EQ(bar.history[0].centsBefore, step.centsBefore);
    // Undo runs in another session than the step, and the shape from before, which it reads from
    // the file, has to survive the comma too.
    ASSERT_TRUE(project.UndoStep("F4", error)) << error;
    ASSERT_TRUE(project.FindBar("F4", bar));
    ExpectSameBar(bar, arched);
    cStoredStrike stored;
    ASSERT_TRUE(project.Load(strike.id, stored));
    ExpectSame(stored, strike);
}

// A bar and its strikes are linked by name alone, without regard to blanks around it or to the
// case of ASCII letters. The strikes keep the spelling they were stored with, and only the
// comparison evens it out.
TEST_F(Projects, ABarIsItsNameTrimmedWithoutCaseAndOwnsTheStrikesStoredUnderIt)
{
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("names.zelomar"), "Xylophon", error)) << error;
    ASSERT_TRUE(project.StoreBar(Arched("c5 "), error)) << error;
    // Besides two spellings of C5 there are names that share its beginning, or only part of it. A
    // comparison by prefix would wrongly collect C50 or C.
    for (const char* bar : {"C5", " c5\t", "C50", "C", "\u00c45", "D5"}) {
        cStoredStrike s = Strike(bar, 0.1f, 1);
        ASSERT_TRUE(project.Store(s, error)) << error;
    }
    cBar found;
    ASSERT_TRUE(project.FindBar("  C5", found));
    EXPECT_EQ(found.name, "c5") << "stored trimmed";
    EXPECT_FALSE(project.FindBar("C50", found));
    // An empty name finds nothing and raises no error of its own.
    EXPECT_FALSE(project.FindBar("", found));

    // Storing under another spelling replaces the bar, named as given now.
    cBar wider = Arched("C5");
    // The changed width shows that the second storing replaced the values and did more than rename
    // the bar.
    wider.width = 65.0;
    ASSERT_TRUE(project.StoreBar(wider, error)) << error;
    ASSERT_EQ(project.Bars().size(), 1u);
    EXPECT_EQ(project.Bars()[0].name, "C5");
    EXPECT_EQ(project.Bars()[0].width, 65.0);

    // Each name with the strikes it should find, in the order they were stored. The C50 strike is
    // found although no bar of that name exists, so the lookup does not need a stored bar.
    const struct
    {
        const char* name;
        std::vector<std::string> strikes;
    } cases[] = {
        {"C5", {"C5", " c5\t"}},
        {"c5", {"C5", " c5\t"}},
        {"C50", {"C50"}},
        {"\u00c45", {"\u00c45"}},
        {"\u00e45", {}},  // letters beyond ASCII keep their case
        {"E5", {}},
        {" ", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> bars;
        for (const cStoredStrike& s : project.StrikesOf(c.name))
            bars.push_back(s.bar);
        EXPECT_EQ(bars, c.strikes) << c.name;
    }
    // The second argument asks for the samples as well; without it they are not the subject of
    // this check.
    EXPECT_EQ(project.StrikesOf("C5", true)[0].samples.size(), 4096u);
}

// Records two steps, edits the bar afterwards and reads it all in a new session. The stored
// profile has to be the one the model gives for the same cuts and trims.
TEST_F(Projects, AStepMadeIsCutIntoTheProfileAndKeptInTheHistory)
{
    const std::string path = Path("steps.zelomar");
    cBarStepMade first;
    // A time given with the step is kept. The second step has none and gets the current one.
    first.time = "2026-03-01T10:00:00Z";
    // Only the depth is given here and no depths at the ends, which makes the cut equally deep
    // from beginning to end.
    first.cuts = {{200.0, 215.0, 0.5}, {245.0, 260.0, 0.5}};
    cBarStepMade second;
    second.trimEachEnd = 1.5;
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
        ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
        ASSERT_TRUE(project.RecordStep("f4", first, error)) << error;
        ASSERT_TRUE(project.RecordStep("F4", second, error)) << error;
        // A step needs its bar to exist; the message names the one that was not found.
        EXPECT_FALSE(project.RecordStep("G4", first, error));
        EXPECT_NE(error.find("G4"), std::string::npos) << error;
        // Editing the bar keeps what was done to it.
        cBar edited;
        ASSERT_TRUE(project.FindBar("F4", edited));
        edited.note = "Fis4";
        // The copy is stored without any history, yet both steps are found later. Storing a bar
        // writes its fields and leaves its recorded steps alone.
        edited.history.clear();
        ASSERT_TRUE(project.StoreBar(edited, error)) << error;
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;
    cBar bar;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.note, "Fis4");

    // Built from the untouched bar by the same operations in the same order: first both cuts, then
    // the trim. Since 1.5 mm go at each end, the length is 460 - 2 x 1.5 = 457 mm.
    cBarModel expected = Arched("F4").Model();
    expected.Cut(200.0, 215.0, 0.5);
    expected.Cut(245.0, 260.0, 0.5);
    expected.TrimEnds(1.5);
    EXPECT_EQ(bar.length, 457.0);
    ASSERT_EQ(bar.profile.size(), expected.m_profile.size());
    for (std::size_t i = 0; i < bar.profile.size(); ++i) {
        EXPECT_EQ(bar.profile[i].position, expected.m_profile[i].position) << i;
        EXPECT_EQ(bar.profile[i].thickness, expected.m_profile[i].thickness) << i;
    }
    // In the order they were made, each with its own data: the cuts only in the first step and the
    // trim only in the second.
    ASSERT_EQ(bar.history.size(), 2u);
    EXPECT_EQ(bar.history[0].time, first.time);
    ASSERT_EQ(bar.history[0].cuts.size(), 2u);
    EXPECT_EQ(bar.history[0].cuts[1].from, 245.0);
    EXPECT_EQ(bar.history[0].cuts[1].to, 260.0);
    EXPECT_EQ(bar.history[0].cuts[1].depth, 0.5);
    EXPECT_EQ(bar.history[0].trimEachEnd, 0.0);
    EXPECT_EQ(bar.history[1].trimEachEnd, 1.5);
    EXPECT_TRUE(bar.history[1].cuts.empty());
    // The form 2026-03-01T10:00:00Z has 20 characters. The moment itself cannot be foreseen, so
    // only its length is checked.
    EXPECT_EQ(bar.history[1].time.size(), 20u) << "now, as the strikes' times: " << bar.history[1].time;
}


// The first column of the first row a statement gives on the file at `path`; -1 for none.
int IntInFile(const std::string& path, const char* sql)
{
    // Goes through a connection of its own, past the project's code, to see what the file really
    // holds. A statement that cannot be prepared gives -1 as well, because stepping a null
    // statement is no row. A NULL in the column reads as 0, so ask for NULLs with a count.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// A decay of zero stands for none read, and so does one that is no number. In the file both are
// NULL, which keeps them apart from a measured value.
TEST_F(Projects, ARowsDecayIsStoredAndNoneIsNull)
{
    const std::string path = Path("decay.zelomar");
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Vibraphon", error)) << error;
        cStoredStrike s = Strike("A4", 0.2f, 4);
        // Row 2 is left at its default and row 3 is set to NaN, so two of the four rows have no
        // decay. The third part of a second needs all bits of a double to come back equal.
        s.rows[0].decaySeconds = 2.75;
        s.rows[1].decaySeconds = 1.0 / 3.0;
        s.rows[3].decaySeconds = NAN;
        ASSERT_TRUE(project.Store(s, error)) << error;
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredRow> rows = project.Strikes()[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].decaySeconds, 2.75);
    EXPECT_EQ(rows[1].decaySeconds, 1.0 / 3.0);
    EXPECT_EQ(rows[2].decaySeconds, 0.0);
    EXPECT_EQ(rows[3].decaySeconds, 0.0);

    // Reading back 0 could also mean that a 0 was stored, so the column itself is asked.
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM row WHERE decay_seconds IS NULL"), 2);
}

// A project as the first version wrote it, with the statements of that version.
TEST_F(Projects, AVersionOneProjectOpensWithItsStrikesAndTakesBars)
{
    // Builds the file with plain SQL, as the program today would write the current schema. These
    // statements are a record of the old layout and must not follow later changes to the tables.
    const std::string path = Path("old.zelomar");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* const statements =
            "PRAGMA application_id = 1514490959;"
            "CREATE TABLE project (name TEXT NOT NULL);"
            "CREATE TABLE strike (id INTEGER PRIMARY KEY, time TEXT NOT NULL, bar TEXT NOT NULL,"
            " samples BLOB NOT NULL, sample_rate INTEGER NOT NULL, fft_size INTEGER NOT NULL,"
            " window INTEGER NOT NULL, reference_pitch REAL NOT NULL, target_ratios TEXT NOT NULL,"
            " fine_frequency INTEGER NOT NULL, level_floor REAL);"
            "CREATE TABLE row (strike INTEGER NOT NULL REFERENCES strike(id) ON DELETE CASCADE,"
            " position INTEGER NOT NULL, note TEXT, frequency TEXT, cent TEXT, target TEXT,"
            " target_frequency TEXT, deviation TEXT, frequency_hz REAL, cents REAL, target_ratio REAL,"
            " target_cents REAL, PRIMARY KEY (strike, position));"
            "PRAGMA user_version = 1;"
            "INSERT INTO project (name) VALUES ('Alt');"
            "INSERT INTO strike VALUES (7, '2025-11-02T08:30:00Z', 'C5', x'0000803f000000bf', 44100,"
            " 4096, 1, 440.0, '1 4 10', 1, NULL);"
            "INSERT INTO row VALUES (7, 0, 'C5', '523.34 Hz', '+0.30 Cent', '1\u00d7', '523.25 Hz',"
            " '+0.30 Cent', 523.34, 0.3, 1.0, 0.3);"
            "INSERT INTO row VALUES (7, 1, 'C7', '2094.09 Hz', '+0.90 Cent', '4\u00d7', '2093.00 Hz',"
            " '+0.90 Cent', 2094.09, 0.9, 4.0, 0.9);";
        // One call runs the whole list and stops at the first statement that fails. Without this
        // check a mistake in the SQL would look like a project that cannot be opened.
        ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Open(path, error)) << error;
        EXPECT_EQ(project.m_name, "Alt");
        const std::vector<cStoredStrike> strikes = project.Strikes(true);
        ASSERT_EQ(strikes.size(), 1u);
        const cStoredStrike& s = strikes[0];
        // The ids survive the upgrade, so whatever refers to a strike by its id still finds it.
        EXPECT_EQ(s.id, 7);
        EXPECT_EQ(s.time, "2025-11-02T08:30:00Z");
        EXPECT_EQ(s.bar, "C5");
        // The eight bytes of the blob are two 32-bit floats with the lowest byte first.
        EXPECT_EQ(s.samples, (std::vector<float>{1.0f, -0.5f}));
        EXPECT_EQ(s.settings.sampleRate, 44100u);
        EXPECT_EQ(s.settings.referencePitch, 440.0);
        EXPECT_EQ(s.settings.targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
        // A NULL floor in the file means that there was none, which the settings express as
        // infinity.
        EXPECT_EQ(s.settings.levelFloor, HUGE_VAL);
        ASSERT_EQ(s.rows.size(), 2u);
        EXPECT_EQ(s.rows[1].note, "C7");
        EXPECT_EQ(s.rows[1].deviation, "+0.90 Cent");
        EXPECT_EQ(s.rows[1].frequencyHz, 2094.09);
        // The old table had no column for the decay, so the row reads as one without any.
        EXPECT_EQ(s.rows[1].decaySeconds, 0.0);
        EXPECT_TRUE(project.Bars().empty());
        // The upgraded file has to take what its version did not know. A strike named C5 then
        // belongs to the bar c5, though it was stored long before the bar.
        ASSERT_TRUE(project.StoreBar(Arched("c5"), error)) << error;
        EXPECT_EQ(project.StrikesOf("c5").size(), 1u) << "the old strike belongs to the new bar";
    }
    cProject project;
    std::string error;
    // The first opening brought the file up to the current version. This one shows that the result
    // opens like any other project and that nothing was lost or doubled on the way.
    ASSERT_TRUE(project.Open(path, error)) << error;
    EXPECT_EQ(project.Bars().size(), 1u);
    EXPECT_EQ(project.Strikes().size(), 1u);
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);
}

// A child process stores strikes without pause and reports each finished one through a pipe until
// it is killed. Whatever it reported must be in the file, and nothing may be there in part.
TEST_F(Projects, KilledWhileStoringKeepsEveryStoreThatReturned)
{
    // The project is created and closed before the fork, because an SQLite connection must not be
    // carried into a child process.
    const std::string path = Path("kill.zelomar");
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Kill", error));
    }
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit in each case. Returning would run the rest of the test, and
    // the test program's own clean-up, a second time. The codes tell apart which of its steps
    // failed.
    if (child == 0) {
        close(channel[0]);
        cProject project;
        std::string error;
        if (!project.Open(path, error))
            _exit(2);
        cStoredStrike s = Strike("C4", 0.3f, 3);
        // 65536 floats are 256 KiB for each strike, so a store takes many pages and the kill is
        // more likely to fall in the middle of one.
        s.samples.resize(65536, 0.25f);
        for (;;) {
            if (!project.Store(s, error))
                _exit(3);
            // Written only after Store has returned, so a byte in the pipe stands for a strike
            // that the project has confirmed.
            const char stored = 1;
            if (write(channel[1], &stored, 1) != 1)
                _exit(4);
        }
    }
    // As long as the parent holds a writing end, reading would never come to an end, and the
    // second loop would wait for ever.
    close(channel[1]);
    long returned = 0;
    char byte = 0;
    // Waits for 25 confirmed stores, so the kill meets a child at work and not one still opening
    // the file. The loop also ends if the child gives up early.
    while (returned < 25 && read(channel[0], &byte, 1) == 1)
        ++returned;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Between the last byte read and the kill the child may have gone on. Bytes still in the pipe
    // are confirmed stores too and have to be counted before comparing.
    while (read(channel[0], &byte, 1) == 1)
        ++returned;
    close(channel[0]);
    // Ending by _exit would mean that the child had failed by itself and the kill had tested
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(status));

    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;  // passes SQLite's own check of the file
    const auto strikes = project.Strikes(true);
    // At most one more than reported: the kill can fall after a strike is in the file and before
    // its byte is sent. With 27 bytes read, the file may hold 27 or 28.
    EXPECT_GE(static_cast<long>(strikes.size()), returned);
    EXPECT_LE(static_cast<long>(strikes.size()), returned + 1);
    for (const cStoredStrike& s : strikes) {
        // A strike and its rows belong together, so each one found must have all samples and all
        // three rows.
        EXPECT_EQ(s.samples.size(), 65536u);
        EXPECT_EQ(s.rows.size(), 3u);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* check = nullptr;
    // Asks SQLite itself, on a separate connection, whether the structure of the file is sound.
    // Its answer is a single row with ok.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

// What a bar's row holds of its shape, as SQLite keeps it: its profile as text and its
// length's bits.
struct RawShape
{
    std::string profile;
    // Kept as bytes, because comparing doubles would call 0.0 and -0.0 equal. Undo promises the
    // same bits, not only the same value.
    std::vector<unsigned char> length;
    bool operator==(const RawShape& other) const { return profile == other.profile && length == other.length; }
};

// The key is the bar's name as the project compares it, trimmed and in small letters: F4 is found
// as f4. If there is no such row, both parts stay empty.
RawShape ShapeInFile(const std::string& path, const std::string& key)
{
    RawShape shape;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT thickness_mm, length_mm FROM bar WHERE key = ?", -1, &select, nullptr);
    // TRANSIENT makes SQLite take its own copy of the text, so the binding does not depend on how
    // long `key` lives.
    sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(select) == SQLITE_ROW) {
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // into the shape before.
        shape.profile = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const double length = sqlite3_column_double(select, 1);
        shape.length.resize(sizeof length);
        std::memcpy(shape.length.data(), &length, sizeof length);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return shape;
}

// Changes a file behind the project's back, through a connection that is closed again at the end.
// It takes several statements in one text. A failure is recorded for the test, but the caller goes
// on.
void ExecRaw(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A project as the second version wrote it, with the statements of that version.
TEST_F(Projects, AVersionTwoProjectOpensWithItsBarsAndStepsAndTakesTheNewFields)
{
    const std::string path = Path("two.zelomar");
    // The three columns added to `row` come last, behind the primary key's table definition, so
    // the insert gives decay, target frequency and level at the end. The bar has no tolerance yet,
    // and its step has neither the end depths of the cuts nor the shape before it.
    ExecRaw(path,
            "PRAGMA application_id = 1514490959;"
            "CREATE TABLE project (name TEXT NOT NULL);"
            "CREATE TABLE strike (id INTEGER PRIMARY KEY, time TEXT NOT NULL, bar TEXT NOT NULL,"
            " samples BLOB NOT NULL, sample_rate INTEGER NOT NULL, fft_size INTEGER NOT NULL,"
            " window INTEGER NOT NULL, reference_pitch REAL NOT NULL, target_ratios TEXT NOT NULL,"
            " fine_frequency INTEGER NOT NULL, level_floor REAL);"
            "CREATE TABLE row (strike INTEGER NOT NULL REFERENCES strike(id) ON DELETE CASCADE,"
            " position INTEGER NOT NULL, note TEXT, frequency TEXT, cent TEXT, target TEXT,"
            " target_frequency TEXT, deviation TEXT, frequency_hz REAL, cents REAL, target_ratio REAL,"
            " target_cents REAL, PRIMARY KEY (strike, position));"
            "ALTER TABLE row ADD COLUMN decay_seconds REAL;"
            "ALTER TABLE row ADD COLUMN target_frequency_hz REAL;"
            "ALTER TABLE row ADD COLUMN level_db REAL;"
            "CREATE TABLE bar (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
            " note TEXT NOT NULL, target_ratios TEXT NOT NULL, length_mm REAL NOT NULL,"
            " width_mm REAL NOT NULL, thickness_mm TEXT NOT NULL, preset TEXT NOT NULL,"
            " density_kg_m3 REAL NOT NULL, youngs_gpa REAL, e_over_g REAL NOT NULL);"
            "CREATE TABLE bar_step (id INTEGER PRIMARY KEY,"
            " bar INTEGER NOT NULL REFERENCES bar(id) ON DELETE CASCADE, time TEXT NOT NULL,"
            " cuts_mm TEXT NOT NULL, trim_mm_each_end REAL NOT NULL);"
            "PRAGMA user_version = 2;"
            "INSERT INTO project (name) VALUES ('Zwei');"
            "INSERT INTO strike VALUES (3, '2026-01-05T09:00:00Z', 'F4', x'0000803f', 48000, 4096, 1, 442.0,"
            " '1 4 10', 0, 40.0);"
            "INSERT INTO row VALUES (3, 0, 'F4', '349.50 Hz', '+1.00 Cent', '1\u00d7', '349.23 Hz',"
            " '+1.34 Cent', 349.5, 1.0, 1.0, 1.34, 2.5, 349.23, 0.0);"
            "INSERT INTO bar VALUES (1, 'f4', 'F4', 'F4', '1 4 10', 458, 60, '0 23.5 229 8 458 23.5', '',"
            " 1082, 24, 6);"
            "INSERT INTO bar_step VALUES (1, 1, '2026-01-05T09:10:00Z', '200 215 0.5 243 258 0.5', 1);");
    std::string error;
    RawShape before;
    {
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        EXPECT_EQ(project.m_name, "Zwei");
        EXPECT_EQ(project.Bench(), "");
        const std::vector<cStoredStrike> strikes = project.Strikes();
        ASSERT_EQ(strikes.size(), 1u);
        // Fields that came later read as their neutral values: no intended note, a tolerance of 1
        // cent and no bar on the bench.
        EXPECT_EQ(strikes[0].settings.intendedNote, 0.0) << "none known";
        EXPECT_EQ(strikes[0].settings.levelFloor, 40.0);
        EXPECT_EQ(strikes[0].rows[0].decaySeconds, 2.5);
        cBar bar;
        ASSERT_TRUE(project.FindBar("F4", bar));
        EXPECT_EQ(bar.tolerance, 1.0);
        EXPECT_EQ(bar.length, 458.0);
        ASSERT_EQ(bar.history.size(), 1u);
        const cBarStepMade& old = bar.history[0];
        // The old step recorded what was cut but not the profile and length before it, and undo
        // gives those back. It is therefore kept as history and cannot be taken back.
        EXPECT_FALSE(old.undoable);
        EXPECT_TRUE(old.centsBefore.empty());
        EXPECT_EQ(old.trimEachEnd, 1.0);
        // The old text has three numbers for a cut, so the six in the step are two cuts: 200 to
        // 215 and 243 to 258, each 0.5 mm deep.
        ASSERT_EQ(old.cuts.size(), 2u);
        EXPECT_EQ(old.cuts[1].from, 243.0);
        EXPECT_EQ(old.cuts[1].depth, 0.5);
        EXPECT_EQ(old.cuts[1].depthFrom, 0.5) << "an old cut is as deep at both ends";
        EXPECT_EQ(old.cuts[1].depthTo, 0.5);

        // Taken from the file just before the attempt. A refused undo has to leave the text of the
        // profile and the bits of the length as they are.
        before = ShapeInFile(path, "f4");
        EXPECT_FALSE(project.UndoStep("F4", error));
        EXPECT_NE(error.find("l\u00e4sst sich nicht zur\u00fccknehmen"), std::string::npos) << error;
        EXPECT_EQ(ShapeInFile(path, "f4"), before);
        ASSERT_TRUE(project.FindBar("F4", bar));
        EXPECT_EQ(bar.history.size(), 1u) << "the old step stays";

        // A step made now can be taken back, down to the old one.
        cBarStepMade now;
        // Takes the bar from 458 to 456.5 mm, and the undo has to give back the shape noted above.
        now.trimEachEnd = 0.75;
        now.centsBefore = {6.0};
        ASSERT_TRUE(project.RecordStep("F4", now, error)) << error;
        ASSERT_TRUE(project.UndoStep("f4", error)) << error;
        EXPECT_EQ(ShapeInFile(path, "f4"), before);
        // With the new step gone the old one is the last again, and it is refused as before.
        EXPECT_FALSE(project.UndoStep("F4", error));
    }
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);
}

// What fine frequency read of each row comes back as it was stored; nothing read is NULL in
// the file and 0 in the row.
TEST_F(Projects, ARowsUncertaintyBeatAndGlideAreStoredAndNoneIsNull)
{
    // One row as it is put in, with what should come back beside it, so each case can be read in
    // one line.
    struct Read
    {
        double uncertainty, beat, glide;
        double back[3];  // as read back
    };
    // The cases mix values and gaps: all three read, only one of them, and none that is a finite
    // number. The beat is infinite in the last row, and that counts as none just like NaN. A glide
    // may be negative.
    const Read rows[] = {
        {0.034, 1.256, -2.5, {0.034, 1.256, -2.5}},
        {1.0 / 3.0, 0.0, 0.0, {1.0 / 3.0, 0.0, 0.0}},
        {0.0, 0.0, 7.0, {0.0, 0.0, 7.0}},
        {NAN, HUGE_VAL, NAN, {0.0, 0.0, 0.0}},
    };
    const std::string path = Path("read.zelomar");
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
        cStoredStrike s = Strike("A4", 0.2f, std::size(rows));
        for (std::size_t k = 0; k < std::size(rows); ++k) {
            s.rows[k].uncertaintyCents = rows[k].uncertainty;
            s.rows[k].beatHz = rows[k].beat;
            s.rows[k].glideCents = rows[k].glide;
        }
        ASSERT_TRUE(project.Store(s, error)) << error;
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredRow> back = project.Strikes()[0].rows;
    ASSERT_EQ(back.size(), std::size(rows));
    for (std::size_t k = 0; k < back.size(); ++k) {
        EXPECT_EQ(back[k].uncertaintyCents, rows[k].back[0]) << k;
        EXPECT_EQ(back[k].beatHz, rows[k].back[1]) << k;
        EXPECT_EQ(back[k].glideCents, rows[k].back[2]) << k;
        // The level is checked along with them, as three more columns could shift the others when
        // a row is written or read.
        EXPECT_EQ(back[k].levelDb, -6.0 * static_cast<double>(k)) << "the other numbers stay where they were";
    }
    // From the table above: the uncertainty is missing in rows 2 and 3, the beat in rows 1, 2 and
    // 3, the glide in rows 1 and 3.
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM row WHERE uncertainty_cents IS NULL"), 2);
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM row WHERE beat_hz IS NULL"), 3);
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM row WHERE glide_cents IS NULL"), 2);
}

// The tables as the third version of the schema made them, with one project row.
const char* const kVersionThree =
    "PRAGMA application_id = 1514490959;"
    "CREATE TABLE project (name TEXT NOT NULL, bench TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE strike (id INTEGER PRIMARY KEY, time TEXT NOT NULL, bar TEXT NOT NULL,"
    " samples BLOB NOT NULL, sample_rate INTEGER NOT NULL, fft_size INTEGER NOT NULL,"
    " window INTEGER NOT NULL, reference_pitch REAL NOT NULL, target_ratios TEXT NOT NULL,"
    " fine_frequency INTEGER NOT NULL, level_floor REAL, intended_note_hz REAL, bar_steps INTEGER);"
    "CREATE TABLE row (strike INTEGER NOT NULL REFERENCES strike(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, note TEXT, frequency TEXT, cent TEXT, target TEXT,"
    " target_frequency TEXT, deviation TEXT, frequency_hz REAL, cents REAL, target_ratio REAL,"
    " target_cents REAL, decay_seconds REAL, target_frequency_hz REAL, level_db REAL,"
    " PRIMARY KEY (strike, position));"
    "CREATE TABLE bar (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " note TEXT NOT NULL, target_ratios TEXT NOT NULL, length_mm REAL NOT NULL,"
    " width_mm REAL NOT NULL, thickness_mm TEXT NOT NULL, preset TEXT NOT NULL,"
    " density_kg_m3 REAL NOT NULL, youngs_gpa REAL, e_over_g REAL NOT NULL,"
    " tolerance_cents REAL NOT NULL DEFAULT 1);"
    "CREATE TABLE bar_step (id INTEGER PRIMARY KEY,"
    " bar INTEGER NOT NULL REFERENCES bar(id) ON DELETE CASCADE, time TEXT NOT NULL,"
    " cuts_mm TEXT NOT NULL, trim_mm_each_end REAL NOT NULL, cut_end_depths_mm TEXT,"
    " cents_before TEXT NOT NULL DEFAULT '', thickness_mm_before TEXT, length_mm_before REAL);"
    "PRAGMA user_version = 3;"
    "INSERT INTO project (name) VALUES ('Drei');";

// A project as the third version wrote it: its rows read nothing of uncertainty, beat or
// glide, and new rows keep them.
TEST_F(Projects, AVersionThreeProjectOpensWithItsRowsAndTakesWhatFineFrequencyReads)
{
    const std::string path = Path("three.zelomar");
    // The base schema is run first and the rows follow in the same call, so the values have to
    // match the columns of version three in their order, down to the intended note and the number
    // of steps.
    ExecRaw(path, std::string(kVersionThree) +
            "INSERT INTO strike VALUES (4, '2026-02-01T10:00:00Z', 'F4', x'0000803f', 48000, 4096, 1, 442.0,"
            " '1 4 10', 1, NULL, 349.23, 2);"
            "INSERT INTO row VALUES (4, 0, 'F4', '349.50 Hz', '+1.00 Cent', '1\u00d7', '349.23 Hz',"
            " '+1.34 Cent', 349.5, 1.0, 1.0, 1.34, 2.5, 349.23, 0.0);");
    std::string error;
    {
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        EXPECT_EQ(project.m_name, "Drei");
        const std::vector<cStoredStrike> strikes = project.Strikes();
        ASSERT_EQ(strikes.size(), 1u);
        EXPECT_EQ(strikes[0].barSteps, 2);
        ASSERT_EQ(strikes[0].rows.size(), 1u);
        const cStoredRow& old = strikes[0].rows[0];
        EXPECT_EQ(old.decaySeconds, 2.5);
        // The level of 0 dB was really stored, while the zeros below stand for columns the old
        // file did not have.
        EXPECT_EQ(old.levelDb, 0.0);
        EXPECT_EQ(old.uncertaintyCents, 0.0);
        EXPECT_EQ(old.beatHz, 0.0);
        EXPECT_EQ(old.glideCents, 0.0);
        // Stored in the same session that brought the file up to date, so the new columns have to
        // be usable at once.
        cStoredStrike s = Strike("F4", 0.3f, 1);
        s.rows[0].uncertaintyCents = 0.25;
        s.rows[0].beatHz = 0.5;
        s.rows[0].glideCents = -1.5;
        ASSERT_TRUE(project.Store(s, error)) << error;
    }
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);
    cProject project;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredStrike> strikes = project.Strikes();
    // The old strike comes first and the new one after it; the checks below look at the new one.
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[1].rows[0].uncertaintyCents, 0.25);
    EXPECT_EQ(strikes[1].rows[0].beatHz, 0.5);
    EXPECT_EQ(strikes[1].rows[0].glideCents, -1.5);
}

// The uncertainty and the beat in the user's own decimal format, empty where none was read.
TEST_F(Projects, ExportedCsvHasTheUncertaintyAndTheBeatOfEachRow)
{
    // Exports the same three rows in two formats. One row has only the uncertainty, one only the
    // beat and one has both, so an empty cell has to stay in its own column.
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("p.zelomar"), "Marimba", error)) << error;
    cStoredStrike s = Strike("F4", 0.1f, 3);
    // More digits than the export gives: 0.0344 is shown as 0.034 and 1.2564 as 1.256. A value
    // with fewer, like 12.5, is filled up to three places.
    s.rows[0].uncertaintyCents = 0.0344;
    s.rows[1].beatHz = 1.2564;
    s.rows[2].uncertaintyCents = 12.5;
    s.rows[2].beatHz = 0.75;
    ASSERT_TRUE(project.Store(s, error)) << error;
    const struct
    {
        cCsvFormat format;
        std::vector<std::pair<std::string, std::string>> cells;  // uncertainty, beat of each row
    } cases[] = {
        {{';', ','}, {{"0,034", ""}, {"", "1,256"}, {"12,500", "0,750"}}},
        {{',', '.'}, {{"0.034", ""}, {"", "1.256"}, {"12.500", "0.750"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.separator);
        // Both formats go to the same path, so the second export also has to replace the first one
        // completely.
        const std::string path = Path("p.csv");
        ASSERT_TRUE(project.ExportCsv(path, c.format, error)) << error;
        const auto records = ReadCsv(path, c.format.separator);
        ASSERT_EQ(records.size(), 1u + 3u);
        const std::vector<std::string>& header = records[0];
        // Positions are looked up by name, and an unknown name would give the header's size. The
        // check on the beat's position keeps the records from being read past their end.
        const auto uncertainty = std::find(header.begin(), header.end(), "Unsicherheit (Cent)") - header.begin();
        const auto beat = std::find(header.begin(), header.end(), "Schwebung (Hz)") - header.begin();
        ASSERT_LT(static_cast<std::size_t>(beat), header.size());
        EXPECT_EQ(beat, uncertainty + 1) << "the beat after the uncertainty";
        for (std::size_t r = 0; r < 3; ++r) {
            ASSERT_EQ(records[r + 1].size(), header.size());
            EXPECT_EQ(records[r + 1][uncertainty], c.cells[r].first) << r;
            EXPECT_EQ(records[r + 1][beat], c.cells[r].second) << r;
        }
    }
}

// A project as the third version wrote it: its strikes were read uncorrected, and each new
// one keeps the clock correction it was read with.
TEST_F(Projects, AVersionThreeProjectReadsItsStrikesUncorrectedAndKeepsEachStrikesClock)
{
    const std::string path = Path("three.zelomar");
    // Version three had no column for the clock, so the strike is inserted without one.
    ExecRaw(path, std::string(kVersionThree) +
            "INSERT INTO strike VALUES (5, '2026-03-05T09:00:00Z', 'F4', x'0000803f', 48000, 4096, 1, 442.0,"
            " '1 4 10', 1, NULL, 349.2282314330039, 2);");
    std::string error;
    {
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        cStoredStrike old;
        ASSERT_TRUE(project.Load(5, old));
        EXPECT_EQ(old.settings.clockPpm, 0.0) << "read before any clock was corrected";
        // Check gives an empty text when it has no objection. The value filled in for old strikes
        // must be one that it accepts.
        EXPECT_EQ(old.settings.Check(), "");
        EXPECT_EQ(old.settings.intendedNote, 349.2282314330039);
        EXPECT_EQ(old.barSteps, 2);
        // A correction in each direction and one that needs all bits of a double.
        for (const double ppm : {300.0, -1999.5, 1.0 / 3.0}) {
            cStoredStrike s = Strike("F4", 0.2f, 1);
            s.settings.clockPpm = ppm;
            ASSERT_TRUE(project.Store(s, error)) << error;
        }
    }
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);
    // Only the old strike has a 0 here. It was given by the upgrade, since the three stored after
    // it each have a correction of their own.
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM strike WHERE clock_ppm = 0"), 1);

    cProject project;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredStrike> strikes = project.Strikes();
    ASSERT_EQ(strikes.size(), 4u);
    EXPECT_EQ(strikes[0].settings.clockPpm, 0.0);
    EXPECT_EQ(strikes[1].settings.clockPpm, 300.0);
    EXPECT_EQ(strikes[2].settings.clockPpm, -1999.5);
    EXPECT_EQ(strikes[3].settings.clockPpm, 1.0 / 3.0);

    // Outside input: a number no clock can be off by is refused before anything reads it.
    for (const char* spoil : {"UPDATE strike SET clock_ppm = 2500 WHERE id = 5",
                              "UPDATE strike SET clock_ppm = -1e308 * 10 WHERE id = 5"}) {
        // The project stays open while another connection changes the row, so Load has to read the
        // file again. It delivers the spoilt strike, and Check is where the number is refused.
        // Multiplying -1e308 by 10 overflows to minus infinity.
        ExecRaw(path, spoil);
        cStoredStrike spoilt;
        ASSERT_TRUE(project.Load(5, spoilt));
        EXPECT_NE(spoilt.settings.Check().find("Uhrkorrektur"), std::string::npos) << spoil;
    }
}

// A project as the fourth version wrote it: its bars have no measured E/G and its strikes
// were read without the modes of their bar; both come back with what is stored now, and a
// file's modes that are none are refused before anything reads them.
TEST_F(Projects, AVersionFourProjectOpensAndKeepsMeasuredEOverGAndTheModesAStrikeWasReadWith)
{
    const std::string path = Path("four.zelomar");
    // Turns the third version into the fourth with the columns that came in between. The strike
    // then needs one value more at its end, the clock, while the bar is still as version three had
    // it.
    ExecRaw(path, std::string(kVersionThree) +
            "ALTER TABLE row ADD COLUMN uncertainty_cents REAL;"
            "ALTER TABLE row ADD COLUMN beat_hz REAL;"
            "ALTER TABLE row ADD COLUMN glide_cents REAL;"
            "ALTER TABLE strike ADD COLUMN clock_ppm REAL NOT NULL DEFAULT 0;"
            "PRAGMA user_version = 4;"
            "INSERT INTO strike VALUES (6, '2026-04-01T09:00:00Z', 'F4', x'0000803f', 48000, 4096, 1, 442.0,"
            " '1 4 10', 1, NULL, 349.2282314330039, 0, 0);"
            "INSERT INTO bar VALUES (1, 'f4', 'F4', 'F4', '1 4 10', 460, 60, '0 23.5 230 8 460 23.5', 'Palisander',"
            " 0, NULL, 0, 1);");
    // Bending, torsion and lateral modes mixed, in the order of their ratios. One ratio has 17
    // digits, which come back equal only if the stored text keeps enough of them.
    const std::vector<cBarMode> modes = {{cBarMode::Bending, 1, 1.0}, {cBarMode::Torsion, 1, 1.8471234567891234},
                                         {cBarMode::Bending, 2, 3.9}, {cBarMode::Lateral, 1, 5.5}};
    std::string error;
    {
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        cBar bar;
        ASSERT_TRUE(project.FindBar("F4", bar));
        // Zero means that nothing was measured, and the model then takes the value of the preset.
        EXPECT_EQ(bar.eOverGMeasured, 0.0);
        EXPECT_EQ(bar.Model().m_eOverG, 6.0) << "the preset's";
        cStoredStrike old;
        ASSERT_TRUE(project.Load(6, old));
        EXPECT_TRUE(old.settings.barModes.empty());
        EXPECT_FALSE(old.settings.barEOverGMeasured);
        EXPECT_EQ(old.settings.Check(), "");

        // The accepted value is stored before the impossible one is tried. The session after this
        // one has to find 11.25, which shows that the refusal left the row alone.
        bar.eOverGMeasured = 11.25;
        ASSERT_TRUE(project.StoreBar(bar, error)) << error;
        cStoredStrike s = Strike("F4", 0.4f, 1);
        s.settings.barModes = modes;
        s.settings.barEOverGMeasured = true;
        ASSERT_TRUE(project.Store(s, error)) << error;
        bar.eOverGMeasured = 0.5;
        EXPECT_FALSE(project.StoreBar(bar, error)) << "no material has it";
    }
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);

    cProject project;
    ASSERT_TRUE(project.Open(path, error)) << error;
    cBar bar;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.eOverGMeasured, 11.25);
    // The order of choice is the measured value first, then the preset. The bar still names
    // Palisander, whose 6.0 is now passed over.
    EXPECT_EQ(bar.Model().m_eOverG, 11.25) << "the measured one before the preset's";
    const std::vector<cStoredStrike> strikes = project.Strikes();
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[1].settings.barModes, modes);
    EXPECT_TRUE(strikes[1].settings.barEOverGMeasured);
    EXPECT_EQ(strikes[1].settings.Check(), "");

    // The modes are stored as text with three numbers each: kind, order and ratio. The first case
    // has five numbers and so an incomplete mode; the others have a kind of 7, an order of 1.5 and
    // a negative ratio.
    for (const char* spoil : {"UPDATE strike SET bar_modes = '1 1 1 2 1' WHERE id = 6",
                              "UPDATE strike SET bar_modes = '7 1 1' WHERE id = 6",
                              "UPDATE strike SET bar_modes = '2 1.5 1.8' WHERE id = 6",
                              "UPDATE strike SET bar_modes = '2 1 -1.8' WHERE id = 6"}) {
        ExecRaw(path, spoil);
        cStoredStrike spoilt;
        // Loading works even so, and the settings must still show that something was wrong: spoilt
        // modes may not simply turn into no modes.
        ASSERT_TRUE(project.Load(6, spoilt));
        EXPECT_NE(spoilt.settings.Check(), "") << spoil;
    }
    // Here the bar stays readable, and the impossible value counts as not measured. An invalid
    // tolerance is treated more strictly and keeps the project from opening.
    ExecRaw(path, "UPDATE bar SET e_over_g_measured = 1e300");
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.eOverGMeasured, 0.0);
}

TEST_F(Projects, IntendedNotesTolerancesAndStepDetailsComeBackAfterReopening)
{
    const std::string path = Path("fields.zelomar");
    // None, a note with its full digits, and a number that is no exact decimal.
    const std::vector<double> notes = {0.0, 349.2282314330039, 1.0 / 3.0};
    cBarStepMade tapered;
    tapered.time = "2026-02-01T12:00:00Z";
    // Tapered towards its end, tapered towards its beginning, and even. All five numbers of a cut
    // are compared after reopening, so exchanged depths would be found.
    tapered.cuts = {{150.0, 180.0, 0.4, 0.1, 0.4}, {280.0, 310.0, 0.4, 0.4, 0.1}, {200.0, 260.0, 0.3, 0.3, 0.3}};
    tapered.centsBefore = {14.25, -3.0 / 7.0, 41.0};
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            cStoredStrike s = Strike("F4", 0.1f, 1);
            s.settings.intendedNote = notes[i];
            // Gives -1, 0 and 1. The cast comes before the subtraction, because an unsigned 0
            // minus 1 would wrap round to a huge number.
            s.barSteps = static_cast<int64_t>(i) - 1;
            ASSERT_TRUE(project.Store(s, error)) << error;
        }
        // Takes the tolerances from the program's own list, so one added there is tested here
        // without a change.
        for (std::size_t i = 0; i < cBarHint::kTolerances.size(); ++i) {
            cBar bar = Arched("T" + std::to_string(i));
            bar.tolerance = cBarHint::kTolerances[i];
            ASSERT_TRUE(project.StoreBar(bar, error)) << error;
        }
        // Only values from the list are accepted, so a plausible 1.5 is refused as well as zero, a
        // negative number, NaN and 10. T0 exists already, and its tolerance is compared again
        // after reopening: a refusal must not change the stored bar.
        for (const double wrong : {1.5, 0.0, -1.0, double(NAN), 10.0}) {
            cBar bar = Arched("T0");
            bar.tolerance = wrong;
            EXPECT_FALSE(project.StoreBar(bar, error)) << wrong;
            EXPECT_NE(error.find("Toleranz"), std::string::npos) << error;
        }
        ASSERT_TRUE(project.RecordStep("T1", tapered, error)) << error;
        // One bad number among the deviations refuses the whole step. The history read later has a
        // single entry, so nothing of this one was kept.
        cBarStepMade broken = tapered;
        broken.centsBefore[1] = NAN;
        EXPECT_FALSE(project.RecordStep("T1", broken, error));
        EXPECT_NE(error.find("ungültige Zahl"), std::string::npos) << error;
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredStrike> strikes = project.Strikes();
    ASSERT_EQ(strikes.size(), 3u);
    for (std::size_t i = 0; i < strikes.size(); ++i) {
        EXPECT_EQ(strikes[i].settings.intendedNote, notes[i]) << i;
        EXPECT_EQ(strikes[i].barSteps, static_cast<int64_t>(i) - 1) << i;
    }
    const std::vector<cBar> bars = project.Bars();
    ASSERT_EQ(bars.size(), cBarHint::kTolerances.size());
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ(bars[i].tolerance, cBarHint::kTolerances[i]) << bars[i].name;
    ASSERT_EQ(bars[1].history.size(), 1u);
    const cBarStepMade& read = bars[1].history[0];
    EXPECT_TRUE(read.undoable);
    EXPECT_EQ(read.centsBefore, tapered.centsBefore);
    ASSERT_EQ(read.cuts.size(), tapered.cuts.size());
    for (std::size_t k = 0; k < read.cuts.size(); ++k) {
        EXPECT_EQ(read.cuts[k].from, tapered.cuts[k].from) << k;
        EXPECT_EQ(read.cuts[k].to, tapered.cuts[k].to) << k;
        EXPECT_EQ(read.cuts[k].depth, tapered.cuts[k].depth) << k;
        EXPECT_EQ(read.cuts[k].depthFrom, tapered.cuts[k].depthFrom) << k;
        EXPECT_EQ(read.cuts[k].depthTo, tapered.cuts[k].depthTo) << k;
    }
}

// The same rule as on storing, applied to a file that was changed from outside. Opening fails
// altogether, and the message has to name the bar and the field.
TEST_F(Projects, AToleranceNoBenchOffersIsRefusedFromTheFile)
{
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(Path("good.zelomar"), "Marimba", error)) << error;
        ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
        ASSERT_TRUE(project.StoreBar(Arched("G\u00e44"), error)) << error;
    }
    // These values go into the SQL as they stand. The quoted one is text, which SQLite stores even
    // in a column declared REAL, so the type cannot be relied on either.
    for (const char* value : {"1.5", "0", "-2", "'eins'", "1e308"}) {
        const std::string name = std::string("t") + value + ".zelomar";
        fs::copy_file(Path("good.zelomar"), Path(name));
        // Only the second bar is spoilt, so a message that just named the first one would be
        // wrong. Its key keeps the umlaut and has only the G in small letters.
        ExecRaw(Path(name), std::string("UPDATE bar SET tolerance_cents = ") + value + " WHERE key = 'g\u00e44'");
        cProject project;
        std::string error;
        EXPECT_FALSE(project.Open(Path(name), error)) << value;
        EXPECT_NE(error.find("\u201eG\u00e44\u201c"), std::string::npos) << error;
        EXPECT_NE(error.find("Toleranz"), std::string::npos) << error;
    }
}

// Undo gives back what was stored before the step and does not calculate the step backwards, which
// would not return the same bits. The test compares the file's own text and bytes after one step
// and after two.
TEST_F(Projects, UndoingStepsGivesBackTheProfileAndLengthBitForBit)
{
    cBarStepMade first;
    // Thirds and sevenths have no finite binary form, so rounding anywhere on the way would show.
    first.cuts = {{190.0 + 1.0 / 3.0, 215.0, 0.45, 0.45, 0.45}, {245.0, 270.0 - 1.0 / 3.0, 0.45, 0.45, 0.45}};
    first.trimEachEnd = 0.7;
    first.centsBefore = {20.0, -5.0, 33.0};
    cBarStepMade second;
    second.cuts = {{100.0, 140.0, 0.2, 0.05, 0.2}};
    second.trimEachEnd = 1.0 / 3.0;
    second.centsBefore = {8.0, -2.0, 12.0};
    for (const std::size_t steps : {1u, 2u}) {
        const std::string path = Path("undo" + std::to_string(steps) + ".zelomar");
        std::vector<RawShape> shapes;
        std::vector<cBar> bars;
        {
            cProject project;
            std::string error;
            ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
            cBar arched = Arched("F4");
            arched.profile[2].thickness = 20.0 + 1.0 / 7.0;  // every bit of a double
            arched.length = 460.0 - 1e-9;
            // The profile ends where the bar ends, so its last point moves with the length.
            arched.profile.back().position = arched.length;
            ASSERT_TRUE(project.StoreBar(arched, error)) << error;
            // The first round records nothing and notes the untouched bar. After that, entry n
            // holds the bar as it was after n steps, which is what the undo loop below counts back
            // through.
            for (std::size_t n = 0; n <= steps; ++n) {
                if (n > 0) {
                    ASSERT_TRUE(project.RecordStep("F4", n == 1 ? first : second, error)) << error;
                }
                shapes.push_back(ShapeInFile(path, "f4"));
                bars.emplace_back();
                ASSERT_TRUE(project.FindBar("F4", bars.back()));
            }
            // If the step had left the profile alone, getting it back would prove nothing.
            ASSERT_NE(shapes[1].profile, shapes[0].profile) << "the step changed the bar";
        }
        // Each taken back in its own session: nothing but the file carries what undo needs.
        for (std::size_t n = steps; n > 0; --n) {
            cProject project;
            std::string error;
            ASSERT_TRUE(project.Open(path, error)) << error;
            ASSERT_TRUE(project.UndoStep("f4", error)) << steps << " steps, undo " << n << ": " << error;
            // Taking back step n leads to the state after n - 1 steps. With two steps the
            // comparisons are with entry 1 and then entry 0.
            EXPECT_EQ(ShapeInFile(path, "f4"), shapes[n - 1]) << steps << " steps, undo " << n;
            cBar bar;
            ASSERT_TRUE(project.FindBar("F4", bar));
            EXPECT_EQ(bar.history.size(), n - 1);
            ExpectSameBar(bar, bars[n - 1]);
        }
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Open(path, error)) << error;
        // A bar whose steps are all taken back refuses another undo, and so does a bar that does
        // not exist.
        EXPECT_FALSE(project.UndoStep("F4", error)) << "nothing left to take back";
        EXPECT_NE(error.find("F4"), std::string::npos) << error;
        EXPECT_FALSE(project.UndoStep("G4", error)) << "no such bar";
    }
}

// The project remembers one bar as being on the bench. It must follow that bar through a renaming,
// survive reopening and be possible to clear.
TEST_F(Projects, TheBarOnTheBenchIsRememberedAcrossReopening)
{
    const std::string path = Path("bench.zelomar");
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
        EXPECT_EQ(project.Bench(), "");
        ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
        ASSERT_TRUE(project.StoreBar(Arched("G4"), error)) << error;
        // The name is matched like any bar name, and Bench gives back the spelling of the stored
        // bar, not the one used here.
        ASSERT_TRUE(project.SetBench(" f4", error)) << error;
        EXPECT_EQ(project.Bench(), "F4");
        // A bar that is not stored cannot be put on the bench, and the one already there stays.
        EXPECT_FALSE(project.SetBench("A4", error)) << "no such bar";
        EXPECT_NE(error.find("A4"), std::string::npos) << error;
        EXPECT_EQ(project.Bench(), "F4");
    }
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Open(path, error)) << error;
        EXPECT_EQ(project.Bench(), "F4");
        // Stored again under another spelling, it is still the one on the bench.
        ASSERT_TRUE(project.StoreBar(Arched("f4"), error)) << error;
        // The bar was replaced under a new spelling, and the bench shows the new name without
        // being set again.
        EXPECT_EQ(project.Bench(), "f4");
        ASSERT_TRUE(project.SetBench("G4", error)) << error;
    }
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Open(path, error)) << error;
        EXPECT_EQ(project.Bench(), "G4");
        // An empty name is no mistake here: it clears the bench, and that is kept in the file too.
        ASSERT_TRUE(project.SetBench("", error)) << error;
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;
    EXPECT_EQ(project.Bench(), "");
}

TEST_F(Projects, ExportedCsvOpensInTheUsersSpreadsheet)
{
    // What the cells should read in each format. The number of places depends on the column: two
    // for a length, four for a frequency. The ratios in the target use the same decimal sign and
    // drop zeros they do not need.
    const struct
    {
        cCsvFormat format;
        const char* length;
        const char* intended;
        const char* target;
        const char* frequency;
    } cases[] = {
        {{';', ','}, "460,50", "349,2282", "1:3,9:10", "525,8800"},
        {{',', '.'}, "460.50", "349.2282", "1:3.9:10", "525.8800"},
    };
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("p.zelomar"), "Xylophon", error)) << error;
    cBar bar = Arched("F4");
    bar.length = 460.5;
    bar.profile.back().position = bar.length;
    ASSERT_TRUE(project.StoreBar(bar, error)) << error;
    // Stored as f4 while the bar is F4, so the length and width in the lines of this strike come
    // from a lookup by the evened-out name.
    cStoredStrike tuned = Strike("f4", 0.1f, 2);
    tuned.settings.intendedNote = 349.2282314330039;
    tuned.settings.targetRatios = {1.0, 3.9, 10.0};
    ASSERT_TRUE(project.Store(tuned, error)) << error;
    // Holds both separators, quotes and a line break, so it has to be quoted in either format.
    const std::string awkward = "Stab; \"links\", 3\nneu";
    cStoredStrike loose = Strike(awkward, 0.2f, 1);
    ASSERT_TRUE(project.Store(loose, error)) << error;

    for (const auto& c : cases) {
        const std::string path = Path(std::string("p") + c.format.separator + ".csv");
        ASSERT_TRUE(project.ExportCsv(path, c.format, error)) << error;
        const auto records = ReadCsv(path, c.format.separator);
        ASSERT_EQ(records.size(), 1u + 2u + 1u) << c.format.separator;
        const std::vector<std::string>& header = records[0];
        // Looks a cell up by the name of its column. The lambda returns a value and so cannot use
        // ASSERT; an unknown column is reported and gives an empty text, and nothing is read past
        // the end.
        auto cell = [&](std::size_t record, const char* name) {
            const auto at = std::find(header.begin(), header.end(), name);
            EXPECT_NE(at, header.end()) << name;
            return at == header.end() ? std::string() : records[record][at - header.begin()];
        };
        for (std::size_t r = 1; r < records.size(); ++r)
            ASSERT_EQ(records[r].size(), header.size()) << c.format.separator << r;
        EXPECT_EQ(cell(1, "Stab"), "f4");
        EXPECT_EQ(cell(1, "Länge (mm)"), c.length);
        EXPECT_EQ(cell(1, "Breite (mm)"), std::string("60") + c.format.decimal + "00");
        EXPECT_EQ(cell(1, "Sollton (Hz)"), c.intended);
        EXPECT_EQ(cell(1, "Stimmziel"), c.target);
        EXPECT_EQ(cell(1, "Frequenz (Hz)"), c.frequency);
        EXPECT_EQ(cell(2, "Pegel (dB)"), std::string("-6") + c.format.decimal + "0");
        EXPECT_EQ(cell(3, "Stab"), awkward) << "quoted, it stays one cell";
        EXPECT_EQ(cell(3, "Länge (mm)"), "") << "no bar stored under that name";
        EXPECT_EQ(cell(3, "Sollton (Hz)"), "") << "none";
        // Cells quoted only where they must be, as a spreadsheet writes them itself.
        std::ifstream in(path, std::ios::binary);
        // The parser has taken the quotes away by now, so the raw text is needed to see where they
        // were.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string sep(1, c.format.separator);
        // The length has to stand directly between two separators. A decimal comma needs no quotes
        // when the cells are separated by semicolons.
        EXPECT_NE(text.find(sep + c.length + sep), std::string::npos) << text;
        EXPECT_NE(text.find("\"Stab; \"\"links\"\", 3\nneu\""), std::string::npos) << text;
        // No numeric column may contain the other format's decimal sign, neither as a mix of both
        // nor as a thousands separator.
        const char other = c.format.decimal == ',' ? '.' : ',';
        for (std::size_t r = 1; r < records.size(); ++r)
            for (const char* name : {"Länge (mm)", "Kammerton (Hz)", "Frequenz (Hz)", "Cent", "Pegel (dB)"})
                EXPECT_EQ(cell(r, name).find(other), std::string::npos) << name << ": " << cell(r, name);
    }
}

TEST_F(Projects, StepsAreExportedBesideTheStrikes)
{
    // The name of the second file comes from the first: an ending .csv is taken off in either
    // case, and a path without one just gets the addition.
    EXPECT_EQ(cProject::StepsCsvPath("/home/a/Marimba.csv"), "/home/a/Marimba-Schritte.csv");
    EXPECT_EQ(cProject::StepsCsvPath("Marimba.CSV"), "Marimba-Schritte.csv");
    EXPECT_EQ(cProject::StepsCsvPath("Marimba"), "Marimba-Schritte.csv");

    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("s.zelomar"), "Marimba", error)) << error;
    ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
    ASSERT_TRUE(project.StoreBar(Arched("G4"), error)) << error;
    // This bar gets no step and must not appear in the table of steps.
    ASSERT_TRUE(project.StoreBar(Arched("A4"), error)) << error;
    cBarStepMade cut;
    cut.time = "2026-12-15T15:19:14Z";
    // The depths at the two ends differ and are mirrored between the cuts, so the columns for
    // beginning and end cannot be exchanged unnoticed.
    cut.cuts = {{150.0, 180.0, 0.4, 0.125, 0.4}, {280.0, 310.0, 0.4, 0.4, 0.125}};
    cut.centsBefore = {14.25, -3.5, 41.0};
    cBarStepMade trim;
    trim.time = "2026-12-15T15:30:00Z";
    trim.trimEachEnd = 1.25;
    // Recorded alternately for two bars. The export sorts by bar, in the order the bars were
    // stored, and numbers the steps of each bar from 1.
    ASSERT_TRUE(project.RecordStep("G4", cut, error)) << error;
    ASSERT_TRUE(project.RecordStep("F4", trim, error)) << error;
    ASSERT_TRUE(project.RecordStep("G4", trim, error)) << error;
    // One call writes both files. Only the path of the strikes is given, and the steps go beside
    // it.
    ASSERT_TRUE(project.ExportCsv(Path("s.csv"), cCsvFormat{';', ','}, error)) << error;

    const auto records = ReadCsv(Path("s-Schritte.csv"), ';');
    // The step with the most deviations and cuts sets the width of the table. Here that is three
    // deviations and two cuts of four columns each, which with the first four columns makes 15.
    const std::vector<std::string> header = {
        "Stab", "Zeit", "Schritt", "Kürzung je Ende (mm)", "Abweichung Teilton 1 vorher (Cent)",
        "Abweichung Teilton 2 vorher (Cent)", "Abweichung Teilton 3 vorher (Cent)", "Schnitt 1 von (mm)",
        "Schnitt 1 bis (mm)", "Schnitt 1 Tiefe am Anfang (mm)", "Schnitt 1 Tiefe am Ende (mm)", "Schnitt 2 von (mm)",
        "Schnitt 2 bis (mm)", "Schnitt 2 Tiefe am Anfang (mm)", "Schnitt 2 Tiefe am Ende (mm)"};
    const std::string local = cProject::LocalTime("2026-12-15T15:30:00Z");
    // A step without deviations or cuts leaves those cells empty, while a trim of zero is written
    // as 0,000. Each line has the full number of cells.
    const std::vector<std::vector<std::string>> expected = {
        header,
        {"F4", local, "1", "1,250", "", "", "", "", "", "", "", "", "", "", ""},
        {"G4", cProject::LocalTime(cut.time), "1", "0,000", "14,250", "-3,500", "41,000", "150,000", "180,000",
         "0,125", "0,400", "280,000", "310,000", "0,400", "0,125"},
        {"G4", local, "2", "1,250", "", "", "", "", "", "", "", "", "", "", ""},
    };
    EXPECT_EQ(records, expected);

    ASSERT_TRUE(project.ExportCsv(Path("p.csv"), cCsvFormat{',', '.'}, error)) << error;
    const auto points = ReadCsv(Path("p-Schritte.csv"), ',');
    ASSERT_EQ(points.size(), expected.size());
    // Column 9 is the depth at the beginning of the first cut and column 5 the second deviation,
    // so the table of steps follows the chosen decimal sign as well.
    EXPECT_EQ(points[2][9], "0.125");
    EXPECT_EQ(points[2][5], "-3.500");

    // Nowhere to write the steps: the export says so.
    fs::create_directory(Path("t-Schritte.csv"));
    // A folder that already has the name of the second file stops it from being written. The
    // export as a whole then counts as failed and names the file it could not write.
    EXPECT_FALSE(project.ExportCsv(Path("t.csv"), cCsvFormat{}, error));
    EXPECT_NE(error.find("t-Schritte.csv"), std::string::npos) << error;
}

// The user's locale as the C library finds it: real locales compiled from the system's
// sources into a folder of the test's own, as few systems have them installed.
class CsvLocales : public ::testing::Test
{
protected:
    // Compiling locales takes time, so it is done once for all tests of this class, and its result
    // is kept in static members.
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/zelomar-locales.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        s_folder = folder;
        for (const char* name : {"de_DE", "en_US"}) {
            const std::string make = std::string("localedef -i ") + name + " -f UTF-8 " + s_folder + "/" + name +
                                     ".UTF-8 >/dev/null 2>&1";
            // The command is run for both locales whatever the first one gave, and a single
            // failure leaves the flag false for good.
            s_made = std::system(make.c_str()) == 0 && s_made;
        }
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_folder, ignored);
    }
    void SetUp() override
    {
        // A skipped test still goes through TearDown. Nothing has been saved by then, so the loop
        // there has nothing to restore.
        if (!s_made)
            GTEST_SKIP() << "localedef could not compile de_DE and en_US";
        for (const char* variable : kVariables) {
            const char* value = std::getenv(variable);
            // Keeps apart a variable that was not set and one that was set to nothing, because the
            // two have to be restored differently.
            m_saved.emplace_back(value != nullptr, value ? value : "");
        }
        // Tells the C library to look for locales in the test's folder, where the two were
        // compiled.
        setenv("LOCPATH", s_folder.c_str(), 1);
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            m_saved[i].first ? setenv(kVariables[i], m_saved[i].second.c_str(), 1) : unsetenv(kVariables[i]);
    }

    // The first three stand in the order in which the test below lists its values, so the order
    // matters to it. LOCPATH comes last, as it is saved and restored but is not part of the cases.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};
    static inline std::string s_folder;
    static inline bool s_made = true;
    std::vector<std::pair<bool, std::string>> m_saved;
};

TEST_F(CsvLocales, TheDecimalPointOnlyWhereARealLocaleUsesIt)
{
    // The first of LC_ALL, LC_NUMERIC and LANG that is set and not empty decides. With en_US in
    // LC_ALL, C in LC_NUMERIC and de_DE in LANG the result is a comma as separator. C and POSIX
    // name no user's locale and lead to the semicolon, as does a locale that is not installed.
    const struct
    {
        const char* all;
        const char* numeric;
        const char* lang;
        char separator;
    } cases[] = {
        {nullptr, nullptr, nullptr, ';'},
        {nullptr, nullptr, "C", ';'},
        {nullptr, nullptr, "POSIX", ';'},
        {nullptr, nullptr, "C.UTF-8", ';'},
        {nullptr, nullptr, "de_DE.UTF-8", ';'},
        {nullptr, nullptr, "en_US.UTF-8", ','},
        {"", "", "en_US.UTF-8", ','},  // set but empty: as if unset
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", ','},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", ';'},
        {nullptr, "C", "en_US.UTF-8", ';'},
        {"de_DE.UTF-8", nullptr, "en_US.UTF-8", ';'},
        {"en_US.UTF-8", "C", "de_DE.UTF-8", ','},
        {nullptr, nullptr, "xx_YY.UTF-8", ';'},  // not installed
        {nullptr, "en_US.UTF-8", "xx_YY.UTF-8", ';'},
    };
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.numeric, c.lang};
        // A null in the table removes the variable. Otherwise a value from the case before, or
        // from the user's own environment, would take part in the choice.
        for (int i = 0; i < 3; ++i)
            values[i] ? setenv(kVariables[i], values[i], 1) : unsetenv(kVariables[i]);
        const cCsvFormat format = cCsvFormat::ForLocale();
        const std::string name = std::string(c.all ? c.all : "-") + " " + (c.numeric ? c.numeric : "-") + " " +
                                 (c.lang ? c.lang : "-");
        EXPECT_EQ(format.separator, c.separator) << name;
        // Separator and decimal sign go together: the semicolon with the decimal comma, the comma
        // with the decimal point. The two can therefore never be the same character.
        EXPECT_EQ(format.decimal, c.separator == ';' ? ',' : '.') << name;
    }
}

} // namespace

namespace {

// A project as the fourth version wrote it: the third's tables with what fine frequency reads
// and each strike's clock.
std::string VersionFour()
{
    // Puts the later columns where the third version sets its number, so they are in place before
    // the project's row is inserted. If that text were ever changed in the constant, replace would
    // throw, as the position would not be found.
    std::string sql = kVersionThree;
    const std::string three = "PRAGMA user_version = 3;";
    sql.replace(sql.find(three), three.size(),
                "ALTER TABLE row ADD COLUMN uncertainty_cents REAL;"
                "ALTER TABLE row ADD COLUMN beat_hz REAL;"
                "ALTER TABLE row ADD COLUMN glide_cents REAL;"
                "ALTER TABLE strike ADD COLUMN clock_ppm REAL NOT NULL DEFAULT 0;"
                "PRAGMA user_version = 4;");
    return sql;
}

// A project of the fourth version: its strikes were read at no temperature given and its
// bars have no coefficient and no tube; what is stored now keeps both temperatures, the
// coefficient, and each bar's coefficient and tube.
TEST_F(Projects, AVersionFourProjectOpensAndKeepsEachStrikesTemperatures)
{
    const std::string path = Path("four.zelomar");
    // The strike is inserted without column names and has to give all its values in order, with
    // the clock of 12.5 at the end. The bar names its columns and leaves its tolerance to the
    // default.
    ExecRaw(path, VersionFour() +
            "INSERT INTO strike VALUES (7, '2026-04-01T08:00:00Z', 'F4', x'0000803f', 48000, 4096, 1, 442.0,"
            " '1 4 10', 1, NULL, 349.2282314330039, 0, 12.5);"
            "INSERT INTO bar (key, name, note, target_ratios, length_mm, width_mm, thickness_mm, preset,"
            " density_kg_m3, youngs_gpa, e_over_g) VALUES ('f4', 'F4', 'F4', '1 4 10', 460, 60, '0 23.5 460 23.5',"
            " 'Palisander', 0, NULL, 0);");
    std::string error;
    std::vector<cStoredStrike> stored;
    {
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        cStoredStrike old;
        ASSERT_TRUE(project.Load(7, old));
        EXPECT_EQ(old.settings.Check(), "");
        EXPECT_EQ(old.settings.clockPpm, 12.5);
        // An old strike counts as read at an unknown temperature, and the reference and
        // coefficient it gets are ones that Check accepts.
        EXPECT_EQ(old.settings.temperature, cReadingSettings::kNoTemperature) << "read before any was given";
        EXPECT_EQ(old.settings.referenceTemperature, 20.0);
        EXPECT_EQ(old.settings.centsPerDegree, 0.0);
        cBar bar;
        ASSERT_TRUE(project.FindBar("F4", bar));
        EXPECT_EQ(bar.centsPerDegree, 0.0);
        // The fields are the bar's own and hold nothing yet; the method of the same name as the
        // coefficient falls back on the preset.
        EXPECT_EQ(bar.tubeDiameter, 0.0);
        EXPECT_EQ(bar.CentsPerDegree(), -0.9) << "its preset's";

        // Warmer and colder than the reference, the far values of -20 and 50 degrees without a
        // coefficient, and one strike without a temperature.
        const struct
        {
            double measured, reference, coefficient;
        } temperatures[] = {{30.0, 20.0, -0.9}, {17.25, 25.0, -0.42}, {-20.0, 50.0, 0.0},
                            {cReadingSettings::kNoTemperature, 20.0, -0.9}};
        for (const auto& t : temperatures) {
            cStoredStrike s = Strike("F4", 0.2f, 1);
            s.settings.temperature = t.measured;
            s.settings.referenceTemperature = t.reference;
            s.settings.centsPerDegree = t.coefficient;
            ASSERT_TRUE(project.Store(s, error)) << error;
            // Kept only after Store, because that fills in the id, which is compared later.
            stored.push_back(s);
        }
        // With the preset gone the bar needs a density and an E/G of its own, and its coefficient
        // can no longer come from the preset.
        bar.preset.clear();
        bar.density = 800.0;
        bar.eOverG = 7.0;
        bar.centsPerDegree = -1.0 / 3.0;
        bar.tubeDiameter = 38.25;
        ASSERT_TRUE(project.StoreBar(bar, error)) << error;
    }
    EXPECT_EQ(IntInFile(path, "PRAGMA user_version"), cProject::kSchemaVersion);
    // The old strike and the last of the four new ones.
    EXPECT_EQ(IntInFile(path, "SELECT count(*) FROM strike WHERE temperature_c IS NULL"), 2);

    cProject project;
    ASSERT_TRUE(project.Open(path, error)) << error;
    const std::vector<cStoredStrike> strikes = project.Strikes(true);
    // The strike from the old file is the first of the five, so the stored ones are found one
    // place further on.
    ASSERT_EQ(strikes.size(), 5u);
    for (std::size_t k = 0; k < stored.size(); ++k)
        ExpectSame(strikes[k + 1], stored[k]);
    cBar bar;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.centsPerDegree, -1.0 / 3.0);
    EXPECT_EQ(bar.tubeDiameter, 38.25);
    EXPECT_EQ(bar.CentsPerDegree(), -1.0 / 3.0) << "its own";
}

// Outside input: a temperature or a coefficient no reading takes is refused before anything
// reads the strike, and a bar's that no reading could take keeps the project from opening.
TEST_F(Projects, ATemperatureOrCoefficientOutOfRangeIsRefusedFromTheFile)
{
    const std::string good = Path("good.zelomar");
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(good, "Marimba", error)) << error;
        // The strike and the bar in this file are valid. Each case below copies the file and
        // spoils one column, so a refusal can only be due to that.
        cStoredStrike s = Strike("F4", 0.2f, 1);
        s.settings.temperature = 30.0;
        s.settings.centsPerDegree = -0.9;
        ASSERT_TRUE(project.Store(s, error)) << error;
        ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
        cBar bar = Arched("G4");
        // Beyond the range on both sides, and NaN, which would slip through a check written only
        // with smaller and greater.
        for (const double c : {-5.5, 6.0, std::nan("")}) {
            bar.centsPerDegree = c;
            EXPECT_FALSE(project.StoreBar(bar, error)) << c;
        }
        // Set back to a valid value, so that from here on the diameter is the only thing wrong
        // with the bar.
        bar.centsPerDegree = 0.0;
        // Just below and just above what is accepted, and a negative one. Zero is not among them,
        // as it means that there is no tube.
        for (const double d : {4.9, 301.0, -40.0}) {
            bar.tubeDiameter = d;
            EXPECT_FALSE(project.StoreBar(bar, error)) << d;
            EXPECT_NE(error.find("Rohrdurchmesser"), std::string::npos) << error;
        }
        // None of the six attempts may have left a bar behind.
        EXPECT_FALSE(project.FindBar("G4", bar));
    }
    const struct
    {
        const char* spoil;
        const char* named;
    } strikes[] = {
        {"UPDATE strike SET temperature_c = 50.5", "Raumtemperatur"},
        {"UPDATE strike SET reference_temperature_c = -1e308 * 10", "Bezugstemperatur"},
        {"UPDATE strike SET cents_per_degree = 7", "Temperaturbeiwert"},
    };
    for (const auto& c : strikes) {
        const std::string path = Path("strike.zelomar");
        // copy_file does not overwrite, so the copy spoilt in the case before has to go first.
        fs::remove(path);
        fs::copy_file(good, path);
        ExecRaw(path, c.spoil);
        cProject project;
        std::string error;
        // A spoilt strike does not keep the project closed. It is read, and its settings report
        // the field that is wrong.
        ASSERT_TRUE(project.Open(path, error)) << error;
        const std::vector<cStoredStrike> read = project.Strikes();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_NE(read[0].settings.Check().find(c.named), std::string::npos) << c.spoil;
    }
    const struct
    {
        const char* spoil;
        const char* named;
    } bars[] = {
        {"UPDATE bar SET cents_per_degree = -5.5", "Temperaturbeiwert"},
        {"UPDATE bar SET tube_diameter_mm = 1000", "Rohrdurchmesser"},
        {"UPDATE bar SET tube_diameter_mm = 0.5", "Rohrdurchmesser"},
    };
    for (const auto& c : bars) {
        const std::string path = Path("bar.zelomar");
        fs::remove(path);
        fs::copy_file(good, path);
        ExecRaw(path, c.spoil);
        cProject project;
        std::string error;
        // A bar's values are checked on opening, and one wrong value refuses the whole project.
        // The message has to name the bar as well as the field.
        EXPECT_FALSE(project.Open(path, error)) << c.spoil;
        EXPECT_NE(error.find("\u201eF4\u201c"), std::string::npos) << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

// Both temperatures beside each row; the reference only where the reading was converted to it.
TEST_F(Projects, ExportedCsvHasTheTemperaturesOfEachStrike)
{
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("p.zelomar"), "Marimba", error)) << error;
    // The reference appears only where a temperature and a coefficient are both given. At 28
    // degrees with a coefficient of zero nothing was converted, so the temperature is shown and
    // the reference is left empty.
    const struct
    {
        double measured, reference, coefficient;
        const char* cells[2];
    } cases[] = {
        {cReadingSettings::kNoTemperature, 20.0, 0.0, {"", ""}},
        {17.5, 20.0, -0.9, {"17,5", "20,0"}},
        {-3.0, 25.0, -0.42, {"-3,0", "25,0"}},
        {28.0, 20.0, 0.0, {"28,0", ""}},
    };
    for (const auto& c : cases) {
        // One row per strike, so line r + 1 of the table belongs to case r.
        cStoredStrike s = Strike("F4", 0.1f, 1);
        s.settings.temperature = c.measured;
        s.settings.referenceTemperature = c.reference;
        s.settings.centsPerDegree = c.coefficient;
        ASSERT_TRUE(project.Store(s, error)) << error;
    }
    ASSERT_TRUE(project.ExportCsv(Path("p.csv"), cCsvFormat{';', ','}, error)) << error;
    const auto records = ReadCsv(Path("p.csv"), ';');
    ASSERT_EQ(records.size(), 1u + 4u);
    const std::vector<std::string>& header = records[0];
    const auto measured = std::find(header.begin(), header.end(), "Temperatur (\u00b0C)") - header.begin();
    const auto reference = std::find(header.begin(), header.end(), "Bezugstemperatur (\u00b0C)") - header.begin();
    // The reference is the column looked up last and the one checked against the header's size
    // before its position is used.
    ASSERT_LT(static_cast<std::size_t>(reference), header.size());
    for (std::size_t r = 0; r < 4; ++r) {
        ASSERT_EQ(records[r + 1].size(), header.size());
        EXPECT_EQ(records[r + 1][measured], cases[r].cells[0]) << r;
        EXPECT_EQ(records[r + 1][reference], cases[r].cells[1]) << r;
    }
}

}  // namespace
