#pragma once

#include "FuzzFolder.h"

#include "dsp/Reader.h"
#include "project/Project.h"
#include "project/ProjectSummary.h"

#include <cstdio>

// Opens the file at `path` as the window does and, if it opens, reads everything in it the
// way the window uses it: the project view's summary, every strike analysed again when its
// settings and samples pass the window's own test, and the CSV export.
inline void OpenAndReadEveryStrike(const std::string& path)
{
    cProject project;
    std::string error;
    if (!project.Open(path, error)) {
        if (error.empty())
            std::abort();
        return;
    }
    const std::vector<cStoredStrike> strikes = project.Strikes();
    cProjectSummary::Bars(strikes);
    for (const cStoredStrike& listed : strikes) {
        cStoredStrike strike;
        if (!project.Load(listed.id, strike))
            continue;
        if (!strike.settings.Check().empty() || strike.samples.size() < strike.settings.fftSize)
            continue;
        cReader reader(strike.settings);
        reader.Read(std::vector<double>(strike.samples.begin(), strike.samples.end()));
    }
    static const std::string csv = FuzzPath("export.csv");
    project.ExportCsv(csv, cCsvFormat{}, error);
}

// A file and what SQLite may have left beside it.
inline void RemoveProject(const std::string& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}
