#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The readers under test take paths, not bytes: each input is written to a file in a
// folder of this process's own, removed when the run ends normally (a crash keeps it, with
// the file that caused it).
inline const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelomar-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        static std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return pattern;
    }();
    return folder;
}

inline std::string FuzzPath(const std::string& name)
{
    return FuzzFolder() + "/" + name;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
}
