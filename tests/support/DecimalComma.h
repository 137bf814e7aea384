#pragma once

// The C library's numbers as a German desktop has them ("2,5"), for a scope: LC_NUMERIC set to
// de_DE.UTF-8 as installed, or else as localedef compiles it into a folder of its own. Set()
// is false where neither works; the locale before comes back at the end of the scope.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace zelomar::test {

class DecimalComma
{
public:
    DecimalComma()
    {
        m_before = std::setlocale(LC_NUMERIC, nullptr);
        m_set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (m_set)
            return;
        char folder[] = "/tmp/zelomar-decimal-comma.XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string make = "localedef -i de_DE -f UTF-8 " + m_folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        const char* path = std::getenv("LOCPATH");
        m_hadPath = path != nullptr;
        m_path = path ? path : "";
        setenv("LOCPATH", m_folder.c_str(), 1);
        m_set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalComma()
    {
        std::setlocale(LC_NUMERIC, m_before.c_str());
        if (m_folder.empty())
            return;
        m_hadPath ? setenv("LOCPATH", m_path.c_str(), 1) : unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    DecimalComma(const DecimalComma&) = delete;
    DecimalComma& operator=(const DecimalComma&) = delete;

    bool Set() const { return m_set; }

private:
    std::string m_before;
    std::string m_folder;
    std::string m_path;
    bool m_hadPath = false;
    bool m_set = false;
};

} // namespace zelomar::test
