// Any bytes as the settings file: every value is taken or reset, never a crash; and what
// was taken, written again, is read back whole.
#include "FuzzFolder.h"

#include "app/SettingsStore.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>

namespace {

bool Same(const cSettings& a, const cSettings& b)
{
    cReadingSettings readingA = a.reading, readingB = b.reading;
    // The file keeps the concert pitch to a tenth of a hertz, the steps the dialog offers.
    if (std::fabs(readingA.referencePitch - readingB.referencePitch) > 0.05 + 1e-9)
        return false;
    readingA.referencePitch = readingB.referencePitch;
    return readingA == readingB && a.device == b.device && a.level == b.level &&
           a.retriggerAfterTail == b.retriggerAfterTail && a.viewLiveAudio == b.viewLiveAudio &&
           a.viewFft == b.viewFft && a.viewWaterfall == b.viewWaterfall &&
           a.viewProject == b.viewProject && a.customRatios == b.customRatios &&
           a.lastProject == b.lastProject && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    if (!toolkit.IsOk())
        std::abort();
    // The reader is quiet about damaged lines by itself; anything else logged is noise here.
    wxLog::EnableLogging(false);
    // As in the shipped program (wxDISABLE_DEBUG_SUPPORT in Entry.cpp): the toolkit's own
    // assertions about a damaged file, such as a line without a key, are not ours to judge.
    wxSetAssertHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const wxString path = FuzzPath("zelomar.conf");
    static const wxString again = FuzzPath("again.conf");
    WriteBytes(path.utf8_string(), data, size);
    std::vector<wxString> reset;
    const cSettings settings = cSettingsStore::Load(path, reset);
    if (!settings.reading.Check().empty())
        std::abort();
    if (!cSettingsStore::Save(again, settings))
        std::abort();
    std::vector<wxString> resetAgain;
    const cSettings read = cSettingsStore::Load(again, resetAgain);
    if (!resetAgain.empty() || !Same(settings, read)) {
        for (const wxString& name : resetAgain)
            std::fprintf(stderr, "reset when read again: %s\n", name.utf8_str().data());
        std::abort();
    }
    return 0;
}
