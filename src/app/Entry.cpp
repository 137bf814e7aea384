#include "app/App.h"
#include "app/CommandLine.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

// The command line is decided before the toolkit starts: it needs no display.
int main(int argc, char** argv)
{
    // Under a file-size limit a write beyond it would end the program with SIGXFSZ, losing
    // what is shown; ignored, the write fails and each writer reports it.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (cCommandLine::Wanted(args))
        return cCommandLine::Run(args, std::cout, std::cerr);
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}

wxIMPLEMENT_APP_NO_MAIN(cApp);
