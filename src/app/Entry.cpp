#include "app/App.h"
#include "app/CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

// The command line is decided before the toolkit starts: it needs no display.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (cCommandLine::Wanted(args))
        return cCommandLine::Run(args, std::cout, std::cerr);
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}

wxIMPLEMENT_APP_NO_MAIN(cApp);
