#include "app/App.h"

#include "app/Main.h"

cApp::cApp() = default;

cApp::~cApp() = default;

bool cApp::OnInit()
{
    // The base class's OnInit would parse the command line, which the program does not use.
    m_mainWindow = new cMain();
    m_mainWindow->Show(true);
    return true;
}
