/*
 * Shows the user guide as one fixed text in a resizable window. The constructor puts kText into a
 * read-only field above a close button, and wxDialog's own handling closes the window, so no event
 * is bound here. The text is plain: its headings, numbered steps and indents are made by the line
 * breaks and blanks in the literal alone.
 */
#include "app/DlgGuide.h"

#include <wx/button.h>
#include <wx/sizer.h>

const wchar_t cDlgGuide::kText[] =
    L"Stimmen mit Zelomar\n"
    L"\n"
    L"1. Unter \u201eEinstellungen\u201c \u2192 \u201eEingabegerät\u201c Mikrofon und Abtastrate wählen.\n"
    L"2. Den Stab anschlagen. Der Anschlag wird aufgenommen, sobald das Signal den Auslösepegel\n"
    L"   erreicht (die graue Linie in der Wellenform); Wellenform, Spektrum und Teiltontabelle\n"
    L"   folgen.\n"
    L"3. Den tiefsten Teilton in der großen Anzeige ablesen, die anderen in der Tabelle, jeden\n"
    L"   mit Note und Abweichung in Cent. Grün heißt: innerhalb von 5 Cent.\n"
    L"4. Werden Anschläge verpasst, den Regler \u201eLevel\u201c senken; löst Lärm aus, ihn anheben.\n"
    L"   Die Pegelanzeige neben dem Regler wird grün, wenn der Eingang den Auslösepegel erreicht,\n"
    L"   und rot, wenn er übersteuert: dann leiser anschlagen oder das Mikrofon weiter weg stellen.\n"
    L"\n"
    L"Wie genau eine Ablesung ist\n"
    L"\n"
    L"Ohne \u201eFrequenz verfeinern\u201c wird jeder Teilton in der Mitte seines FFT-Bins gelesen;\n"
    L"bei 65536 Punkten und 48 kHz sind das an A4 fast 3 Cent. Mit \u201eEinstellungen\u201c \u2192\n"
    L"\u201eFrequenz verfeinern\u201c wird zwischen den Bins gelesen, auf Hundertstel Cent genau: zum\n"
    L"Stimmen eingeschaltet lassen. Eine größere \u201eFFT Größe\u201c sieht tiefere Teiltöne, braucht\n"
    L"aber länger für die Aufnahme (die Statuszeile nennt, welche Teiltöne sie sieht).\n"
    L"\u201eSofortanzeige\u201c zeigt dabei schon eine Drittelsekunde nach dem Anschlag eine vorläufige\n"
    L"Ablesung, kaum ungenauer als die endgültige (\u201eVorläufig \u2013 Aufnahme läuft\u201c); gespeichert\n"
    L"wird erst der ganze Anschlag.\n"
    L"\n"
    L"\u201eMindestpegel\u201c lässt Spitzen weg, die 60, 40 oder 20 dB unter dem stärksten Teilton\n"
    L"liegen: gegen Brummen, Resonanzen des Gestells und Rauschen.\n"
    L"\n"
    L"Einen Stab auf sein Stimmziel bringen\n"
    L"\n"
    L"\u201eKammerton …\u201c stellt A4 ein (400 bis 480 Hz). \u201eStimmziel\u201c wählt die Verhältnisse der\n"
    L"Teiltöne: \u201eMarimba, Vibraphon 1 : 4 : 10\u201c, \u201eXylophon 1 : 3 : 6\u201c oder eigene. Die Tabelle\n"
    L"zeigt dann zu jedem Teilton sein Ziel, die Sollfrequenz und die Abweichung; neben der\n"
    L"großen Note stehen die Abweichungen der Obertöne.\n"
    L"\n"
    L"Vorgehen, Anschlag für Anschlag:\n"
    L"1. Zuerst den Grundton, bis die große Anzeige grün ist.\n"
    L"2. Dann den ersten Oberton: \u201e+\u201c heißt zu hoch, \u201e-\u201c zu tief. Jeder Schnitt bewegt\n"
    L"   alle Teiltöne ein wenig; die anderen im Blick behalten.\n"
    L"3. Dann den zweiten Oberton, und zum Schluss noch einmal den Grundton.\n"
    L"4. Ein Strich statt einer Abweichung: kein Teilton nahe diesem Ziel. Fester anschlagen oder\n"
    L"   die Lagerung prüfen.\n"
    L"Schleifen erwärmt den Stab und drückt die Ablesung für Minuten nach unten: vor dem\n"
    L"nächsten Anschlag abkühlen lassen.\n"
    L"\n"
    L"Stimmprojekte\n"
    L"\n"
    L"\u201eDatei\u201c \u2192 \u201eNeu\u201c legt ein Stimmprojekt an, \u201eSpeichern\u201c (Strg+S) legt den gezeigten\n"
    L"Anschlag unter dem Namen seines Stabs darin ab. Die Projektansicht zeigt jeden Stab mit\n"
    L"seinem letzten Anschlag und das ganze Instrument im Überblick; \u201eExportieren …\u201c schreibt\n"
    L"alle Anschläge als CSV-Datei.\n"
    L"\n"
    L"Ein Stab auf der Werkbank\n"
    L"\n"
    L"\u201eNeuer Stab \u2026\u201c legt einen Stab mit Sollton, Stimmziel, Maßen, Dickenprofil und Material\n"
    L"an, \u201eStab \u2026\u201c bearbeitet ihn. Ein so angelegter oder in der Projektansicht gewählter\n"
    L"Stab liegt auf der Werkbank: Seine Ziele hängen an seinem Sollton, und die Ansicht\n"
    L"\u201eStimmhilfe\u201c zeigt nach jedem Anschlag den nächsten Schritt (wo und wie tief an der\n"
    L"Unterseite abtragen, oder wie viel an beiden Enden kürzen), in Maßen, die sich von Hand\n"
    L"schneiden lassen: Tiefen in Schritten von 0,05 mm, Stellen auf ganze Millimeter. Nach dem\n"
    L"Schnitt \u201eSchnitt ausgeführt\u201c drücken, im Fenster eintragen, was wirklich abgetragen wurde,\n"
    L"mit \u201eOk\u201c bestätigen und erneut anschlagen, bis \u201eStimmung erreicht\u201c erscheint (jeder\n"
    L"Teilton innerhalb der Toleranz unter \u201eEinstellungen\u201c \u2192 \u201eToleranz \u2026\u201c).\n"
    L"\u201eLetzten Schnitt zurücknehmen\u201c stellt Profil und Länge wie vor dem letzten Schnitt her.\n"
    L"\n"
    L"Einen Schritt gibt es nur zum neuesten Anschlag des Stabs auf der Werkbank nach seinem\n"
    L"letzten Schnitt, mit \u201eFrequenz verfeinern\u201c. Zu einem älteren Anschlag, einer Aufnahme\n"
    L"aus einer Datei oder einem Anschlag eines anderen Stabs zeigt die Stimmhilfe nur die\n"
    L"Abweichungen und sagt, warum. Ebenso, wenn die Messung nicht taugt: ein zweiter Ton nah\n"
    L"am Grundton (klingt ein Nachbarstab mit?), Netzbrummen, ein Ton weit weg vom Sollton\n"
    L"(anderer Stab?) oder ein übersteuerter Anschlag \u2013 die Statuszeile sagt es.\n"
    L"\n"
    L"Tasten: Strg+N neu, Strg+O öffnen, Strg+S Anschlag speichern, Strg+E exportieren,\n"
    L"Strg+Q beenden, F1 diese Hilfe.\n";

// Takes no data and leaves no result to read: the opener only has to show it. The resize border is
// there for the long text, which the first size shows only in part.
cDlgGuide::cDlgGuide(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Zelomar \u2013 Hilfe", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Read-only still lets the user scroll, select and copy. wxTE_DONTWRAP keeps the indented
    // lines under their numbers when the window is narrow; a line too long for it is reached by
    // scrolling sideways. The size is scaled for the display and is what the fit below starts
    // from.
    m_text = new wxTextCtrl(this, wxID_ANY, kText, wxDefaultPosition, FromDIP(wxSize(640, 480)),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The proportion of 1 gives all the height gained by resizing to the text, while the button
    // row, with 0, keeps its own.
    sizer->Add(m_text, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxCLOSE), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Besides fitting the window this sets its smallest size, so the button cannot be pushed out
    // of view by shrinking it.
    SetSizerAndFit(sizer);
    // Esc and the window's close box now act like the close button. The dialog has no Cancel
    // button, which wxDialog would look for by default.
    SetEscapeId(wxID_CLOSE);
}
