// Any bytes as a project file: opened and read, or refused with a message.
#include "ProjectReading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::string path = FuzzPath("project.zelomar");
    RemoveProject(path);
    WriteBytes(path, data, size);
    OpenAndReadEveryStrike(path);
    return 0;
}
