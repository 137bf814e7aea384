#pragma once

// Files of the build folder, found from the test program that runs. A path compiled in would
// name the folder of one clone, and every file holding it would miss the compiler cache in
// the next; CMake hands the tests paths relative to their own folder instead.

#include <string>
#include <unistd.h>

namespace zelomar::test {

// `relative` to the folder of the running test program.
inline std::string BesideTestProgram(const std::string& relative)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + relative;
}

} // namespace zelomar::test
