#pragma once

#include "dsp/Analysis.h"
#include "dsp/ReadingSettings.h"

#include <iosfwd>
#include <string>
#include <vector>

// `zelomar --analyze FILE [options]`: the first strike of a sound file analysed as the
// window would analyse it, printed as the peak table. `zelomar --bar-modes BAR.json`: the
// bending modes of a bar file's bar; `zelomar --hint BAR.json ...`: the next step of tuning
// it from its measured partials. It runs before the toolkit starts and needs neither a
// display nor a sound server.
class cCommandLine
{
public:
    enum Status { Done = 0, NoStrike = 1, Failed = 2 };

    // Whether these arguments ask for the command line instead of the window: any option
    // but the toolkit's own does.
    static bool Wanted(const std::vector<std::string>& args);
    // The arguments after the program's name; returns the exit status.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    // The whole text as a finite number, with a decimal point or one decimal comma: how every
    // number on the command line is read.
    static bool Number(const std::string& text, double& value);
    // Partials read under `reading` as --analyze prints them: a line of tab-separated cells
    // each, as the window's table shows them (`decay`: with the decay time last) ...
    static void PrintTable(std::ostream& out, const cReadingSettings& reading, bool decay,
                           const std::vector<cPartial>& partials);
    // ... and with --json, the array "rows": each row with the texts and the numbers behind
    // them; with fine frequency what it read, null where it read nothing.
    static void PrintJsonRows(std::ostream& out, const cReadingSettings& reading,
                              const std::vector<cPartial>& partials);

    static const char kUsage[];
    static const char kVersion[];
};
