// Drives the engine's recovery sets for the bench: makes a set for files of the current folder, or
// repairs the files of a set, and prints the bytes it read.
//
// Usage: recovery create STEM PERCENT MEMORY-MIB FILE...
//        recovery repair SET-FILE MEMORY-MIB
#include "engine/recovery/RecoverySetReader.h"
#include "engine/recovery/RecoverySetWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace zandrel;
    const std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    if (command == "create" && argc >= 6) {
        CRecoverySetOptions options;
        options.redundancyPercent = static_cast<std::uint32_t>(std::atoi(argv[3]));
        options.memoryLimit = static_cast<std::size_t>(std::atoll(argv[4])) << 20;
        CRecoverySetWriter writer(".", std::vector<std::string>(argv + 5, argv + argc), argv[2], options);
        if (!writer.Write(error)) {
            std::fprintf(stderr, "recovery: %s\n", error.c_str());
            return 1;
        }
        std::printf("slice %llu bytes, %u recovery slices, %llu bytes read\n",
                    static_cast<unsigned long long>(writer.SliceSize()), writer.RecoverySliceCount(),
                    static_cast<unsigned long long>(writer.BytesRead()));
        return 0;
    }
    if (command == "repair" && argc == 4) {
        CRecoverySetReader reader(argv[2], static_cast<std::size_t>(std::atoll(argv[3])) << 20);
        CRecoveryCheck check;
        std::vector<std::string> rebuilt;
        if (!reader.Load(error) || !reader.Check(check, error) || !reader.Repair(check, rebuilt, error)) {
            std::fprintf(stderr, "recovery: %s\n", error.c_str());
            return 1;
        }
        std::printf("%zu files rebuilt, %llu bytes read\n", rebuilt.size(),
                    static_cast<unsigned long long>(reader.BytesRead()));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: recovery create STEM PERCENT MEMORY-MIB FILE... | recovery repair SET-FILE MEMORY-MIB\n");
    return 2;
}
