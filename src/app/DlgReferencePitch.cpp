#include "app/DlgReferencePitch.h"

#include "app/DlgBar.h"

#include <wx/sizer.h>

#include <cmath>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

#ifdef __WXGTK__
// GTK reads the field's text itself, with strtod, whenever focus leaves the field, Enter is
// pressed or its value is asked for (the toolkit asks at every change of the text), and
// clamps it to the range: "441,5" became 441.0 and "500" 480.0 before "Ok" could see them.
// Answering its "input" signal reads the text here instead; a refused text leaves the value
// as it was.
gint OnInput(GtkSpinButton* field, gdouble* value, gpointer data)
{
    auto* dialog = static_cast<cDlgReferencePitch*>(data);
    double pitch = 0.0;
    wxString refusal;
    const bool taken =
        cDlgReferencePitch::Parse(wxString::FromUTF8(gtk_entry_get_text(GTK_ENTRY(field))), pitch, refusal);
    *value = taken ? pitch : gtk_spin_button_get_value(field);
    dialog->TextRead(taken, *value, refusal);
    return TRUE;
}

// After reading on leaving the field or at Enter, GTK writes the value back as text: for a
// refused text that would put the old value in its place, and the user would no longer see
// what was refused. A new value, from the arrows, is written as GTK writes it.
gboolean OnOutput(GtkSpinButton* field, gpointer data)
{
    return static_cast<cDlgReferencePitch*>(data)->TextLeft(gtk_spin_button_get_value(field));
}
#endif

} // namespace

cDlgReferencePitch::cDlgReferencePitch(double pitch)
    : wxDialog(nullptr, wxID_ANY, "Kammerton", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
    , m_pitch(pitch)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "A4 ="), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_pitchField = new wxSpinCtrlDouble(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS, kLowest, kHighest, pitch, 0.1);
    m_pitchField->SetDigits(1);
    row->Add(m_pitchField, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(new wxStaticText(this, wxID_ANY, "Hz"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    m_message = new wxStaticText(this, wxID_ANY, "");
    m_message->SetForegroundColour(wxColour(200, 0, 0));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 0, wxEXPAND | wxALL, 5);
    main->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &cDlgReferencePitch::OnOk, this);
#ifdef __WXGTK__
    // The toolkit lets the field take digits and the C locale's point only, and drops a
    // comma typed: the text is read here, and what cannot be read is said.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(m_pitchField->GetHandle()), FALSE);
    g_signal_connect(m_pitchField->GetHandle(), "input", G_CALLBACK(OnInput), this);
    g_signal_connect(m_pitchField->GetHandle(), "output", G_CALLBACK(OnOutput), this);
#endif
}

cDlgReferencePitch::~cDlgReferencePitch()
{
#ifdef __WXGTK__
    // The field outlives this object by a moment; GTK may still read it on losing focus.
    g_signal_handlers_disconnect_by_data(m_pitchField->GetHandle(), this);
#endif
}

double cDlgReferencePitch::Rounded(double fieldValue)
{
    return std::round(fieldValue * 10.0) / 10.0;
}

bool cDlgReferencePitch::Parse(const wxString& typed, double& pitch, wxString& refusal)
{
    const wxString text = wxString(typed).Strip(wxString::both);
    const wxString range = wxString::Format(L"%.1f \u2013 %.1f Hz", kLowest, kHighest);
    double value = 0.0;
    if (!cDlgBar::ParseNumber(text, value)) {
        refusal = L"\u201e" + text + L"\u201c ist keine Zahl. Bitte einen Kammerton von " + range + " eingeben.";
        return false;
    }
    if (!(value >= kLowest && value <= kHighest)) {
        refusal = L"\u201e" + text + L"\u201c liegt au\u00dferhalb von " + range + ".";
        return false;
    }
    pitch = Rounded(value);
    return true;
}

void cDlgReferencePitch::TextRead(bool taken, double value, const wxString& refusal)
{
    m_refused = !taken;
    m_refusal = refusal;
    m_valueRead = value;
    // A refusal waits until the text is left or "Ok" is pressed: half a number typed is none.
    if (taken)
        ShowRefusal(wxString());
}

bool cDlgReferencePitch::TextLeft(double value)
{
    const bool keep = m_refused && value == m_valueRead;
    ShowRefusal(keep ? m_refusal : wxString());
    return keep;
}

void cDlgReferencePitch::ShowRefusal(const wxString& refusal)
{
    if (m_message->GetLabel() == refusal)
        return;
    m_message->SetLabel(refusal);
    GetSizer()->SetSizeHints(this);
}

void cDlgReferencePitch::OnOk(wxCommandEvent&)
{
    // Asking for the value reads the text as typed, if it has not been read since.
    const double value = m_pitchField->GetValue();
    if (m_refused) {
        ShowRefusal(m_refusal);
        return;
    }
    m_pitch = Rounded(value);
    EndModal(wxID_OK);
}
