#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

// A short guide for tuners, in German, in a window of its own that can stay open beside the
// main window while the user works.
class cDlgGuide : public wxDialog
{
public:
    static const wchar_t kText[];

    explicit cDlgGuide(wxWindow* parent);

    wxTextCtrl* m_text = nullptr;
};
