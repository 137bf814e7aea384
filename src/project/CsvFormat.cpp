#include "project/CsvFormat.h"

#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

namespace {

// The name the C library resolves the numeric category from, as it does.
std::string NumericLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "";
}

} // namespace

cCsvFormat cCsvFormat::ForLocale()
{
    const cCsvFormat german;
    const std::string name = NumericLocaleName();
    // C.UTF-8 is what a bare system or a container sets, not a choice of the user's.
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0)
        return german;
    try {
        const std::locale user("");
        if (std::use_facet<std::numpunct<char>>(user).decimal_point() == '.')
            return {',', '.'};
    } catch (const std::runtime_error&) {
        // A locale that is not installed: as if none were set.
    }
    return german;
}
