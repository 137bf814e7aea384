#pragma once

// The main window of the tests in tests/app/Main*Test.cpp, opened as on a first run, and what
// several of them drive it with. GTK and GDK may warn of nothing while it is open.

#include "app/DlgInputDevice.h"
#include "app/DlgReferencePitch.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "dsp/Signals.h"
#include "support/BuildFolder.h"
#include "support/MainDriver.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace zelomar::test {

// What GTK and GDK warn of from now on, in this process; the writer can be set only once.
// Others stay out: dconf warns that it cannot store the file dialog's state without a
// session bus, which says nothing of the window.
inline std::vector<std::string>& GtkWarnings()
{
    static std::vector<std::string> warnings;
    static const bool listening = [] {
        g_log_set_writer_func(
            [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
                std::string domain;
                std::string message;
                for (gsize f = 0; f < count; ++f) {
                    const std::string key = fields[f].key;
                    if (key == "GLIB_DOMAIN")
                        domain = static_cast<const char*>(fields[f].value);
                    else if (key == "MESSAGE")
                        message = static_cast<const char*>(fields[f].value);
                }
                if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) && (domain == "Gtk" || domain == "Gdk"))
                    warnings.push_back(domain + ": " + message);
                return g_log_writer_default(level, fields, count, nullptr);
            },
            nullptr, nullptr);
        return true;
    }();
    (void)listening;
    return warnings;
}

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GtkWarnings().clear();
        // Every window here starts as on a first run.
        wxRemoveFile(cMain::SettingsPath());
        m_main = new cMain();
        m_main->Show();
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    }

    void TearDown() override
    {
        EXPECT_TRUE(DestroyAndWait(m_main));
        // At no size and in no state a test tries may GTK warn: it does where the layout
        // gives a widget less than it needs.
        EXPECT_EQ(GtkWarnings(), std::vector<std::string>());
    }

    bool Strike(const std::vector<double>& capture) { return zelomar::test::HandOver(*m_main, capture); }

    std::vector<std::vector<wxString>> Rows() const
    {
        std::vector<std::vector<wxString>> rows;
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
            rows.emplace_back();
            for (unsigned c = 0; c < 3; ++c)
                rows.back().push_back(m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c));
        }
        return rows;
    }

    void Command(int id) { zelomar::test::SendMenu(*m_main, id); }

    // What the toolkit does when the user picks a check item.
    void Toggle(int id)
    {
        m_main->m_menuBar->Check(id, !m_main->m_menuBar->IsChecked(id));
        Command(id);
    }

    void MoveSlider(int value) { zelomar::test::MoveSlider(*m_main, value); }

    int GroupHeight(wxStaticBoxSizer* group) const
    {
        return group->GetStaticBox()->GetSize().GetHeight();
    }

    cMain* m_main = nullptr;
};

inline std::vector<wxString> Texts(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

// Decaying partials at the centres of bins b, 4 b and 10 b of 65536, as a bar with the
// partials of a marimba bar gives; with b = 600 at 48 kHz, a bar at A4 - 10 cents.
inline std::vector<double> BarCapture(std::size_t n = 65536, double bin = 600.0)
{
    std::vector<double> x(n);
    const double bins[] = {bin, 4.0 * bin, 10.0 * bin};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        double v = 0.0;
        for (int p = 0; p < 3; ++p)
            v += std::exp(-t * (1.0 + p)) * std::sin(2.0 * M_PI * bins[p] * static_cast<double>(i) / 65536.0) / (p + 1);
        x[i] = std::round(0.5 * v * 32768.0) / 32768.0;
    }
    return x;
}

inline void SaveScreenshot(wxWindow* window, const char* name)
{
    // The pixels as the X server has them now: a blit from a screen DC came from a copy of
    // the screen kept since the process's first picture.
    const wxRect rect = window->GetScreenRect();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    ASSERT_NE(pixels, nullptr);
    const wxString path = wxString::FromUTF8(BesideTestProgram(ZELOMAR_BUILD_FROM_TESTS "/") + name);
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.utf8_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(pixels);
}

// Presses a dialog's button as the user does.
inline void Press(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Typing into the pitch field as a user does: GTK's own entry text, a key at a time, which
// GTK reads itself when focus leaves the field or Enter is pressed (gtk_spin_button_update).
inline void TypePitch(cDlgReferencePitch& dialog, const char* text, bool focusLeaves)
{
    GtkWidget* field = dialog.m_pitchField->GetHandle();
    gtk_editable_delete_text(GTK_EDITABLE(field), 0, -1);
    gint position = 0;
    for (const char* key = text; *key; ++key)
        gtk_editable_insert_text(GTK_EDITABLE(field), key, 1, &position);
    if (focusLeaves)
        gtk_spin_button_update(GTK_SPIN_BUTTON(field));
}

// Picks a sample rate in the input-device dialog and presses "Ok".
inline void ChooseRate(cMain& main, const wxString& rate)
{
    AnswerNextModal([rate](wxDialog& shown) {
        auto& dialog = static_cast<cDlgInputDevice&>(shown);
        dialog.m_sampleRateBox->SetStringSelection(rate);
        wxCommandEvent choose(wxEVT_COMBOBOX, dialog.m_sampleRateBox->GetId());
        choose.SetEventObject(dialog.m_sampleRateBox);
        dialog.m_sampleRateBox->ProcessWindowEvent(choose);
        Press(dialog.m_okButton);
    });
    zelomar::test::SendMenu(main, MenuInputDevice);
}

// A new main window, as at the next start of the program.
inline cMain* Restart(cMain*& main)
{
    EXPECT_TRUE(DestroyAndWait(main));
    main = new cMain();
    main->Show();
    EXPECT_TRUE(zelomar::test::PumpUntilDrawn(*main));
    return main;
}

// A folder of the test's own for project files.
inline std::string ProjectFolder()
{
    char folder[] = "/tmp/zelomar-window-projects.XXXXXX";
    return mkdtemp(folder) ? folder : "";
}

inline std::vector<std::vector<wxString>> AllRows(wxDataViewListCtrl* list)
{
    std::vector<std::vector<wxString>> rows;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        rows.emplace_back();
        for (unsigned c = 0; c < list->GetColumnCount(); ++c)
            rows.back().push_back(list->GetTextValue(static_cast<unsigned>(r), c));
    }
    return rows;
}

// Runs the event loop until the window is where the toolkit says it is, on the X server and
// laid out by GTK to its width: the toolkit reports a new size and place at once, the server
// and GTK take them a little later.
inline bool PumpUntilPlaced(cMain* main, const wxRect& rect)
{
    return PumpUntil([&] {
        GdkWindow* gdk = gtk_widget_get_window(main->GetHandle());
        int x = -1, y = -1;
        gdk_window_get_origin(gdk, &x, &y);
        return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk)) == rect &&
               gtk_widget_get_allocated_width(main->m_statusBar->GetHandle()) == rect.width;
    });
}

// A strike of a bar with these partials: the first one loudest, each dying faster than the last.
inline std::vector<double> BarStrike(const std::vector<double>& frequencies, uint32_t seed)
{
    std::vector<signals::Partial> partials;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        partials.push_back({frequencies[i], 0.5 / static_cast<double>(i + 1), 1.5 * static_cast<double>(i + 1)});
    return signals::Strike(partials, 65536, 70.0, seed);
}

inline double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

} // namespace zelomar::test
