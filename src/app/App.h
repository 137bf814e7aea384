#pragma once

#include <wx/app.h>

class cMain;

class cApp : public wxApp
{
public:
    cApp();
    ~cApp() override;

    bool OnInit() override;

    // Not owned: the toolkit destroys top-level windows.
    cMain* m_mainWindow = nullptr;
};
