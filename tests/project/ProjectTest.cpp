// Projects against real SQLite files in a folder of the test's own.
#include "project/Project.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Projects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/zelomar-projects.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, ignored);
        fs::remove_all(m_folder, ignored);
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

cStoredStrike Strike(const std::string& bar, float seed, std::size_t rows)
{
    cStoredStrike s;
    s.bar = bar;
    for (int i = 0; i < 4096; ++i)
        s.samples.push_back(std::sin(seed * static_cast<float>(i)) * 0.5f);
    s.settings.sampleRate = 48000;
    s.settings.fftSize = 4096;
    s.settings.window = 2;
    s.settings.referencePitch = 443.5;
    s.settings.targetRatios = {1.0, 4.0, 10.0};
    s.settings.fineFrequency = true;
    s.settings.levelFloor = 40.0;
    for (std::size_t k = 0; k < rows; ++k) {
        s.rows.push_back({"C5", "525.88 Hz", "+0.82 Cent", "1\u00d7", "525.63 Hz", "+0.82 Cent",
                          525.88 + static_cast<double>(k), 0.82, 1.0, 0.82});
    }
    return s;
}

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
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t k = 0; k < a.rows.size(); ++k) {
        EXPECT_EQ(a.rows[k].note, b.rows[k].note);
        EXPECT_EQ(a.rows[k].target, b.rows[k].target);
        EXPECT_EQ(a.rows[k].frequencyHz, b.rows[k].frequencyHz);
    }
}

TEST_F(Projects, StoredStrikesComeBackAsTheyWereAfterReopening)
{
    std::vector<cStoredStrike> stored;
    {
        cProject project;
        std::string error;
        ASSERT_TRUE(project.Create(Path("Marimba.zelomar"), "Marimba", error)) << error;
        // Names are data: quotes and SQL in them are stored as they are.
        for (const char* bar : {"C4", "D4", "C4", "Robert'); DROP TABLE strike;--", "\u00c4\u00d6\u00dc"}) {
            stored.push_back(Strike(bar, static_cast<float>(stored.size() + 1) * 0.01f, stored.size() % 3));
            ASSERT_TRUE(project.Store(stored.back(), error)) << error;
            EXPECT_GT(stored.back().id, 0);
        }
        stored[1].settings.levelFloor = HUGE_VAL;  // none
        ASSERT_TRUE(project.Store(stored[1], error));
        stored.push_back(stored[1]);
        stored.erase(stored.begin() + 1);
    }
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(Path("Marimba.zelomar"), error)) << error;
    EXPECT_EQ(project.m_name, "Marimba");
    const std::vector<cStoredStrike> read = project.Strikes(true);
    ASSERT_EQ(read.size(), 6u);
    // Oldest first; the second stored D4 strike was moved to the end above.
    std::vector<cStoredStrike> expected = {stored[0]};
    cStoredStrike d4 = stored.back();
    d4.id = read[1].id;
    expected.push_back(read[1]);  // the first D4 with its floor of 40 dB
    EXPECT_EQ(read[1].bar, "D4");
    EXPECT_EQ(read[1].settings.levelFloor, 40.0);
    EXPECT_EQ(read[5].settings.levelFloor, HUGE_VAL);
    ExpectSame(read[0], stored[0]);
    ExpectSame(read[2], stored[1]);
    ExpectSame(read[3], stored[2]);
    ExpectSame(read[4], stored[3]);
    EXPECT_EQ(read[3].bar, "Robert'); DROP TABLE strike;--");
    EXPECT_TRUE(project.Strikes(false)[0].samples.empty());

    ASSERT_TRUE(project.Delete(read[0].id, error)) << error;
    EXPECT_EQ(project.Strikes().size(), 5u);
    cStoredStrike gone;
    EXPECT_FALSE(project.Load(read[0].id, gone));
}

TEST_F(Projects, ExportedCsvHasALinePerRow)
{
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(Path("p.zelomar"), "Xylophon", error));
    for (std::size_t rows : {3u, 0u, 2u}) {
        cStoredStrike s = Strike("Bar \"" + std::to_string(rows) + "\"", 0.1f, rows);
        ASSERT_TRUE(project.Store(s, error));
    }
    ASSERT_TRUE(project.ExportCsv(Path("p.csv"), error)) << error;
    std::ifstream in(Path("p.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u + 3u + 2u);
    EXPECT_EQ(lines[0].substr(0, 10), "Stab,Zeit,");
    EXPECT_EQ(lines[1].substr(0, 12), "\"Bar \"\"3\"\"\",");
    EXPECT_NE(lines[1].find(",48000,4096,\"Hamming\",443.5,\"1 4 10\",1,40,1,\"C5\",\"525.88 Hz\""),
              std::string::npos) << lines[1];
    EXPECT_EQ(lines[5].substr(0, 12), "\"Bar \"\"2\"\"\",");
    EXPECT_FALSE(project.ExportCsv(Path("no/such/folder/p.csv"), error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);
}

TEST_F(Projects, WhatIsNoProjectIsRefusedWithItsReason)
{
    std::string error;
    {
        cProject good;
        ASSERT_TRUE(good.Create(Path("good.zelomar"), "Gut", error));
        cStoredStrike s = Strike("C4", 0.2f, 2);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(good.Store(s, error));
    }
    std::ofstream(Path("empty.zelomar")).close();
    std::ofstream(Path("text.zelomar")) << "Kein Projekt, nur ein Text.\n";
    {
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
        sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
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
    fs::resize_file(Path("truncated.zelomar"), fs::file_size(Path("good.zelomar")) / 2);
    fs::copy_file(Path("good.zelomar"), Path("readonly.zelomar"));
    fs::permissions(Path("readonly.zelomar"), fs::perms::owner_read | fs::perms::group_read);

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
    for (const auto& [name, reason] : refusals) {
        cProject project;
        EXPECT_FALSE(project.Open(Path(name), error)) << name;
        EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
        EXPECT_TRUE(project.Strikes().empty());
    }
    cProject again;
    EXPECT_FALSE(again.Create(Path("good.zelomar"), "x", error)) << "an existing file";
    cProject good;
    EXPECT_TRUE(good.Open(Path("good.zelomar"), error)) << error;
    EXPECT_EQ(good.Strikes().size(), 40u);
}

TEST_F(Projects, KilledWhileStoringKeepsEveryStoreThatReturned)
{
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
    if (child == 0) {
        close(channel[0]);
        cProject project;
        std::string error;
        if (!project.Open(path, error))
            _exit(2);
        cStoredStrike s = Strike("C4", 0.3f, 3);
        s.samples.resize(65536, 0.25f);
        for (;;) {
            if (!project.Store(s, error))
                _exit(3);
            const char stored = 1;
            if (write(channel[1], &stored, 1) != 1)
                _exit(4);
        }
    }
    close(channel[1]);
    long returned = 0;
    char byte = 0;
    while (returned < 25 && read(channel[0], &byte, 1) == 1)
        ++returned;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(channel[0], &byte, 1) == 1)
        ++returned;
    close(channel[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    cProject project;
    std::string error;
    ASSERT_TRUE(project.Open(path, error)) << error;  // passes SQLite's own check of the file
    const auto strikes = project.Strikes(true);
    EXPECT_GE(static_cast<long>(strikes.size()), returned);
    EXPECT_LE(static_cast<long>(strikes.size()), returned + 1);
    for (const cStoredStrike& s : strikes) {
        EXPECT_EQ(s.samples.size(), 65536u);
        EXPECT_EQ(s.rows.size(), 3u);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

} // namespace
