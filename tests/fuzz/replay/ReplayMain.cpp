// Replays saved inputs through the fuzz target linked into this program, as the ordinary test run does
// with each target's corpus and the faults it once found: the target aborts on a fault, and so this
// program does too, after naming the input on standard output.
//
// Usage: PROGRAM CORPUS_FOLDER [FINDINGS_FOLDER]
//   every file of the corpus folder, which must hold at least one, then every file of the findings
//   folder when there is one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The regular files of a folder, in the order of their names; none when the folder cannot be listed.
std::vector<fs::path> InputsIn(const fs::path& folder, std::error_code& error)
{
    std::vector<fs::path> inputs;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file())
            inputs.push_back(entry->path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Feeds one file to the target; returns false when the file cannot be read.
bool Replay(const fs::path& input)
{
    std::printf("%s\n", input.string().c_str());
    std::fflush(stdout);
    std::ifstream file(input, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return false;
    // An exact copy, so that a read past the input's end is one past its buffer; never a null pointer.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(data.empty() ? &none : data.data(), data.size());
    return true;
}

// Feeds every file of the folder to the target; returns the number fed, or -1 when one cannot be read.
long ReplayFolder(const fs::path& folder)
{
    std::error_code error;
    const std::vector<fs::path> inputs = InputsIn(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot list %s: %s\n", folder.string().c_str(), error.message().c_str());
        return -1;
    }
    for (const fs::path& input : inputs) {
        if (!Replay(input)) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return -1;
        }
    }
    return static_cast<long>(inputs.size());
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2 || argumentCount > 3) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [FINDINGS_FOLDER]\n", arguments[0]);
        return 2;
    }
    const long corpusInputs = ReplayFolder(arguments[1]);
    if (corpusInputs < 0)
        return 1;
    if (corpusInputs == 0) {
        std::fprintf(stderr, "the corpus %s holds no input\n", arguments[1]);
        return 1;
    }
    long findingInputs = 0;
    std::error_code error;
    if (argumentCount == 3 && fs::exists(arguments[2], error)) {
        findingInputs = ReplayFolder(arguments[2]);
        if (findingInputs < 0)
            return 1;
    }
    std::printf("replayed %ld corpus inputs and %ld findings without a fault\n", corpusInputs, findingInputs);
    return 0;
}
