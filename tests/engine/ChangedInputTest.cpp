#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <unistd.h>

#include <string>

namespace zandrel::testing {
namespace {

// The input that changes once the run is under way, a split's source or a merge's picked piece, and the
// length it is cut short or grown to.
struct ChangedInputCase {
    const char* name;
    bool splits;
    off_t newLength;
};

void PrintTo(const ChangedInputCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const ChangedInputCase kChangedInputCases[] = {
    {"SplitSourceCutShort", true, off_t{5 * 1024 * 1024}},
    {"SplitSourceGrown", true, off_t{30 * 1024 * 1024}},
    {"MergedPieceCutShort", false, off_t{1024 * 1024}},
    {"MergedPieceGrown", false, off_t{20 * 1024 * 1024}},
};

// An input that changes while a run reads it is a read error: the bytes written match neither its old
// nor its new ones.
class ChangedInputTest : public CFolderFixture, public ::testing::WithParamInterface<ChangedInputCase> {};

TEST_P(ChangedInputTest, AnInputThatChangesWhileItIsReadIsAReadError)
{
    const ChangedInputCase& testCase = GetParam();
    const std::string changed = PathOf(testCase.splits ? "growing.log" : "report.000");
    if (testCase.splits) {
        WriteFile(changed, MakeBytes(20 * 1024 * 1024));
    } else {
        const std::string bytes = MakeBytes(16 * 1024 * 1024);
        WriteFile(PathOf("report.000"), bytes);
        WriteFile(PathOf("report.001"), bytes);
    }
    CRecordingMonitor monitor;
    monitor.ActAtFirstReport([&changed, &testCase] { ASSERT_EQ(::truncate(changed.c_str(), testCase.newLength), 0); });
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    if (testCase.splits) {
        EXPECT_FALSE(RunSplit({.source = {changed}, .sizes = CPieceLengths::OfSize(4096 * 1024)}, log, settings));
        EXPECT_TRUE(log.Text().ends_with("\u00BB\r\n" + ErrorReading(changed, "The file changed while it was read") +
                                         kErrorReadingInput))
            << log.Text();
    } else {
        EXPECT_FALSE(RunMerge({.piecePath = changed, .target = {PathOf("joined")}}, log, settings));
        EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {changed}) +
                                  ErrorReading(changed, "The file changed while it was read") + kErrorReadingInput);
    }
}

INSTANTIATE_TEST_SUITE_P(ChangedInput, ChangedInputTest, ::testing::ValuesIn(kChangedInputCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
