/*
 * Checks how failed splits and merges explain themselves, both in the log text and in the failure
 * record the log keeps. A table of failing runs drives one parameterized test, which rebuilds the
 * same small folder for each row, runs a split or a merge and compares the whole log with the
 * expected one. Two further tests cover a run told not to explain its failures and a run that
 * succeeds. The last table calls the too-many-pieces wording directly with sizes and name limits,
 * so it needs no large files.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/RunFailure.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zandrel::testing {
namespace {

// One failed run in a folder holding part.000 (1024 bytes), part.001 (10 bytes) and the folder sub.
struct FailureCase {
    const char* name;
    // True runs a split of the file, false a merge that starts from it; a split ignores the
    // target.
    bool splits;
    std::string file;    // the source or the picked piece, in the folder
    std::string target;  // for a merge, in the folder
    FailedAction action;
    std::string failedFile;  // the file the failure names, in the folder
    // A function rather than a string, so the text is produced when the test runs, not while the
    // static table is being built.
    std::function<std::string()> reason;
    const char* errorLine;
};

// In PieceIsTheSource the first piece of part.000 would itself be named part.000, so the split
// would overwrite its own input. TargetIsAPiece picks part.000 but writes to part.001, the next
// piece the merge would read.
const FailureCase kFailureCases[] = {
    {"MissingSource", true, "missing.doc", "", FailedAction::OpeningForReading, "missing.doc", MissingFileReason,
     kErrorOpeningInput},
    {"SourceInMissingFolder", true, "none/report.doc", "", FailedAction::OpeningForReading, "none/report.doc",
     MissingFileReason, kErrorOpeningInput},
    {"FolderAsSource", true, "sub", "", FailedAction::OpeningForReading, "sub",
     [] { return std::string("Is a folder"); }, kErrorOpeningInput},
    {"PieceIsTheSource", true, "part.000", "", FailedAction::OpeningForWriting, "part.000",
     [] { return std::string("Is a file this run reads"); }, kErrorOutputIsInput},
    {"MissingPiece", false, "other.000", "joined", FailedAction::OpeningForReading, "other.000", MissingFileReason,
     kErrorOpeningInput},
    {"TargetInMissingFolder", false, "part.000", "none/joined", FailedAction::OpeningForWriting, "none/joined",
     MissingFileReason, kErrorOpeningOutput},
    {"FolderAsTarget", false, "part.000", "sub", FailedAction::OpeningForWriting, "sub",
     [] { return std::string("Is a folder"); }, kErrorOpeningOutput},
    {"TargetIsAPiece", false, "part.000", "part.001", FailedAction::OpeningForWriting, "part.001",
     [] { return std::string("Is a file this run reads"); }, kErrorOutputIsInput},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; without it a failing case would be shown as raw bytes.
void PrintTo(const FailureCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class FailureReasonTest : public CFolderFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureReasonTest, TheLineBeforeTheErrorLineNamesTheFileAndTheReason)
{
    const FailureCase& failure = GetParam();
    WriteFile(PathOf("part.000"), MakeBytes(1024, 1));
    WriteFile(PathOf("part.001"), MakeBytes(10, 2));
    std::filesystem::create_directory(PathOf("sub"));
    const std::string file = PathOf(failure.file);

    CTextResultsLog log;
    const bool succeeded = failure.splits ? RunSplit({.source = {file}, .sizes = CPieceLengths::OfSize(1024)}, log)
                                          : RunMerge({.piecePath = file, .target = {PathOf(failure.target)}}, log);

    EXPECT_FALSE(succeeded);
    // The piece lists are empty because each of these runs must fail before it logs a piece line.
    const std::string opening = failure.splits ? SplitLogStart(file, {}) : MergeLogStart(PathOf(failure.target), {});
    std::string beforeName;
    std::string afterName;
    // Fills in the words that go before and after the file name in the failure line.
    DescribeFailedAction(failure.action, beforeName, afterName);
    EXPECT_EQ(log.Text(), opening + FailureLine(beforeName, PathOf(failure.failedFile), afterName, failure.reason()) +
                              failure.errorLine);
    // Stops the test here when no failure was recorded, since the lines below dereference the
    // optional.
    ASSERT_TRUE(log.Failure().has_value());
    EXPECT_EQ(log.Failure()->action, failure.action);
    EXPECT_EQ(log.Failure()->path, PathOf(failure.failedFile));
    EXPECT_EQ(log.Failure()->reason, failure.reason());
}

INSTANTIATE_TEST_SUITE_P(Engine, FailureReasonTest, ::testing::ValuesIn(kFailureCases), kCaseName);

class FailureNoteTest : public CFolderFixture {};

TEST_F(FailureNoteTest, AFailureExplainedElsewhereLeavesTheLogAsItWas)
{
    CTextResultsLog log;
    CRunSettings settings;
    // Only the explaining line drops out of the log; the error line stays, and the reason can
    // still be read from the recorded failure.
    settings.explainFailures = false;
    EXPECT_FALSE(RunSplit({.source = {PathOf("missing.doc")}, .sizes = CPieceLengths::OfSize(1024)}, log, settings));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("missing.doc"), {}) + kErrorOpeningInput);
    ASSERT_TRUE(log.Failure().has_value());
    EXPECT_EQ(log.Failure()->reason, MissingFileReason());
}

TEST_F(FailureNoteTest, ASuccessfulRunNotesNoFailure)
{
    WriteFile(PathOf("report.doc"), MakeBytes(2500, 1));
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {PathOf("report.doc")}, .sizes = CPieceLengths::OfSize(1024)}, log));
    EXPECT_FALSE(log.Failure().has_value());
}

// The smallest size that fits, for sources around the limit of 7,900 names (1,000 on Windows).
struct TooManyCase {
    const char* name;
    // 0 stands for a length not known, as with a stream; the reason then suggests no size.
    std::uint64_t sourceBytes;
    // Passed in as a plain number, so the Windows limit is checked on other systems too.
    std::uint64_t names;
    const char* reason;
};

// The suggested size is the source divided by the names, rounded up to a whole K. One byte over
// 7900 K gives just over 1 K a piece, hence 2 K; exactly 15800 K gives 2 K with nothing to round;
// one byte over 1500000 K across 1000 names gives 1501 K.
const TooManyCase kTooManyCases[] = {
    {"OneByteOver", 7900 * 1024 + 1, 7900, "it needs more than 7900 pieces; the smallest size that fits is 2 K"},
    {"ExactlyTwiceOver", 2 * 7900 * 1024, 7900, "it needs more than 7900 pieces; the smallest size that fits is 2 K"},
    {"LargeFileOnWindows", 1500ull * 1000 * 1024 + 1, 1000,
     "it needs more than 1000 pieces; the smallest size that fits is 1501 K"},
    {"StreamOfUnknownLength", 0, 7900, "it needs more than 7900 pieces at this size"},
};

void PrintTo(const TooManyCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class TooManyPiecesReasonTest : public ::testing::TestWithParam<TooManyCase> {};

TEST_P(TooManyPiecesReasonTest, NamesTheSmallestSizeThatFits)
{
    const TooManyCase& tooMany = GetParam();
    const std::string reason = MakeTooManyPiecesReason(tooMany.sourceBytes, tooMany.names);
    EXPECT_EQ(reason, tooMany.reason);
}

INSTANTIATE_TEST_SUITE_P(Engine, TooManyPiecesReasonTest, ::testing::ValuesIn(kTooManyCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
