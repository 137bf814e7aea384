// What a project does on its SQLite file beside other writers: the statements it runs, in
// which transaction, and what it leaves beside the file.
#include "project/Project.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProjectConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/zelomar-connection.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

// The statements each connection opened while it lives starts, as SQLite traces them; as each
// starts, `before` may act as another program would at that moment.
class Statements
{
public:
    Statements()
    {
        s_current = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Attach));
    }
    ~Statements()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Attach));
        s_current = nullptr;
    }

    std::vector<std::string> m_started;
    std::function<void(const std::string&)> m_before;

private:
    static int Attach(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Trace, nullptr);
        return SQLITE_OK;
    }
    static int Trace(unsigned, void*, void*, void* text)
    {
        const std::string sql = static_cast<const char*>(text);
        // A trigger's program, inside a statement already counted.
        if (!s_current || sql.rfind("--", 0) == 0)
            return 0;
        s_current->m_started.push_back(sql);
        if (s_current->m_before)
            s_current->m_before(sql);
        return 0;
    }

    static inline Statements* s_current = nullptr;
};

cBar Arched(const std::string& name, double length = 460.0)
{
    cBar bar;
    bar.name = name;
    bar.note = "F4";
    bar.ratios = {1.0, 4.0, 10.0};
    bar.length = length;
    bar.width = 60.0;
    bar.profile = {{0.0, 23.5}, {60.0, 23.5}, {100.0, 20.0}, {230.0, 8.0}, {length - 60.0, 23.5}, {length, 23.5}};
    bar.density = 1082.0;
    bar.youngsModulus = 24.0;
    bar.eOverG = 6.0;
    return bar;
}

TEST_F(ProjectConnection, AStepIsCutIntoTheBarAsItIsWhenTheStepIsWritten)
{
    std::string error;
    cProject project;
    ASSERT_TRUE(project.Create(Path("m.zelomar"), "Marimba", error)) << error;
    ASSERT_TRUE(project.StoreBar(Arched("F4"), error)) << error;
    cProject other;
    ASSERT_TRUE(other.Open(Path("m.zelomar"), error)) << error;
    // Another window on the same file shortens the bar just as this one writes a step.
    const cBar shortened = Arched("F4", 440.0);

    cBarStepMade step;
    step.cuts = {{200.0, 215.0, 0.5}};
    step.trimEachEnd = 1.0;
    {
        cProject writer;
        Statements statements;
        ASSERT_TRUE(writer.Open(Path("m.zelomar"), error)) << error;
        bool shortenedYet = false;
        statements.m_before = [&](const std::string& sql) {
            if (sql == "BEGIN IMMEDIATE" && !shortenedYet) {
                shortenedYet = true;
                std::string why;
                EXPECT_TRUE(other.StoreBar(shortened, why)) << why;
            }
        };
        ASSERT_TRUE(writer.RecordStep("F4", step, error)) << error;
        ASSERT_TRUE(shortenedYet);
    }

    cBarModel expected = shortened.Model();
    expected.Cut(200.0, 215.0, 0.5);
    expected.TrimEnds(1.0);
    cBar bar;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.length, 438.0);
    ASSERT_EQ(bar.profile.size(), expected.m_profile.size());
    for (std::size_t i = 0; i < bar.profile.size(); ++i) {
        EXPECT_EQ(bar.profile[i].position, expected.m_profile[i].position) << i;
        EXPECT_EQ(bar.profile[i].thickness, expected.m_profile[i].thickness) << i;
    }
    // Taken back, it is the bar the other window left.
    ASSERT_TRUE(project.UndoStep("F4", error)) << error;
    ASSERT_TRUE(project.FindBar("F4", bar));
    EXPECT_EQ(bar.length, 440.0);
    EXPECT_EQ(bar.profile.size(), shortened.profile.size());
}

TEST_F(ProjectConnection, TheBarsComeInOneQueryWhateverTheirNumber)
{
    std::string error;
    std::vector<std::size_t> queries;
    for (const int count : {1, 12}) {
        SCOPED_TRACE(count);
        const std::string path = Path("bars" + std::to_string(count) + ".zelomar");
        {
            cProject project;
            ASSERT_TRUE(project.Create(path, "Marimba", error)) << error;
            for (int k = 0; k < count; ++k) {
                ASSERT_TRUE(project.StoreBar(Arched("Stab " + std::to_string(k)), error)) << error;
                // Steps on every other bar, one more on each: bars with none between them.
                for (int n = 0; n < (k % 2 ? k : 0); ++n) {
                    cBarStepMade step;
                    step.cuts = {{200.0 + n, 210.0 + n, 0.1, 0.1, 0.2}};
                    step.centsBefore = {1.0 * n, -2.5};
                    ASSERT_TRUE(project.RecordStep("Stab " + std::to_string(k), step, error)) << error;
                }
            }
        }
        Statements statements;
        cProject project;
        ASSERT_TRUE(project.Open(path, error)) << error;
        const std::size_t before = statements.m_started.size();
        const std::vector<cBar> bars = project.Bars();
        queries.push_back(statements.m_started.size() - before);
        ASSERT_EQ(bars.size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(bars[k].name, "Stab " + std::to_string(k));
            EXPECT_EQ(bars[k].length, 460.0);
            ASSERT_EQ(bars[k].history.size(), static_cast<std::size_t>(k % 2 ? k : 0));
            for (std::size_t n = 0; n < bars[k].history.size(); ++n) {
                const double shift = static_cast<double>(n);
                EXPECT_EQ(bars[k].history[n].cuts[0].from, 200.0 + shift);
                EXPECT_EQ(bars[k].history[n].cuts[0].depthTo, 0.2);
                EXPECT_EQ(bars[k].history[n].centsBefore, (std::vector<double>{shift, -2.5}));
                EXPECT_TRUE(bars[k].history[n].undoable);
            }
        }
    }
    EXPECT_EQ(queries, (std::vector<std::size_t>{1, 1}));
}

// A program that dies in the middle of a transaction on the file at `path`, with pages of it
// already written: it leaves a hot journal beside the file.
bool DieWhileWriting(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // The schema first, on the file's first page; a small cache then spills the changed
        // pages to the file before the commit.
        sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; CREATE TABLE scratch (x); UPDATE project SET name = 'halb';"
                         " UPDATE strike SET samples = zeroblob(length(samples));",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && fs::exists(path + "-journal");
}

TEST_F(ProjectConnection, AFileReplacedKeepsNoJournalOfTheOldOne)
{
    const std::string path = Path("m.zelomar");
    std::string error;
    {
        cProject old;
        ASSERT_TRUE(old.Create(path, "Alt", error)) << error;
        for (int k = 0; k < 8; ++k) {
            cStoredStrike strike;
            strike.bar = "C5";
            strike.samples.assign(48000, 0.25f * static_cast<float>(k + 1));
            strike.settings.fftSize = 4096;
            ASSERT_TRUE(old.Store(strike, error)) << error;
        }
    }
    ASSERT_TRUE(DieWhileWriting(path));

    cProject fresh;
    ASSERT_TRUE(fresh.Replace(path, "Neu", error)) << error;
    for (const char* companion : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(path + companion)) << companion;
    EXPECT_EQ(fresh.m_name, "Neu");
    EXPECT_TRUE(fresh.Strikes().empty());
    cProject reopened;
    ASSERT_TRUE(reopened.Open(path, error)) << error;
    EXPECT_EQ(reopened.m_name, "Neu");
    EXPECT_TRUE(reopened.Strikes().empty());
    EXPECT_TRUE(reopened.Bars().empty());
}

} // namespace
