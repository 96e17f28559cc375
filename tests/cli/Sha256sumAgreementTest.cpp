#include "engine/Sha256.h"
#include "engine/VisibleName.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestBytes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

// One listed file: its name and its digest in lower-case hexadecimal.
struct CListedFile {
    std::string name;
    std::string digest;
};

// What a file's line of sha256sum -c says of it, worst first where a name has several lines.
enum class Verdict { Ok, Failed, FailedOpenOrRead };

std::ostream& operator<<(std::ostream& stream, Verdict verdict)
{
    return stream << (verdict == Verdict::Ok ? "OK" : verdict == Verdict::Failed ? "FAILED" : "FAILED open or read");
}

std::string Sha256Of(const std::string& bytes)
{
    CSha256 digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Finish();
}

// A name as sha256sum writes it on a line, and whether the line must start with a backslash for it.
std::string EscapedName(const std::string& name, bool& escaped)
{
    escaped = false;
    std::string text;
    for (const char character : name) {
        const bool special = character == '\\' || character == '\n' || character == '\r';
        escaped = escaped || special;
        text += !special ? std::string(1, character) : character == '\\' ? "\\\\" : character == '\n' ? "\\n" : "\\r";
    }
    return text;
}

std::string GnuLine(const CListedFile& file, const std::string& mode = " ", const std::string& prefix = "")
{
    bool escaped = false;
    const std::string name = EscapedName(prefix + file.name, escaped);
    return (escaped ? "\\" : "") + file.digest + " " + mode + name + "\n";
}

std::string TagLine(const CListedFile& file)
{
    bool escaped = false;
    const std::string name = EscapedName(file.name, escaped);
    return (escaped ? "\\" : "") + std::string("SHA256 (") + name + ") = " + file.digest + "\n";
}

std::string Lines(const std::vector<CListedFile>& files, const std::function<std::string(const CListedFile&)>& line)
{
    std::string text;
    for (const CListedFile& file : files)
        text += line(file);
    return text;
}

std::string UpperCase(std::string text)
{
    for (char& character : text)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return text;
}

// A form of a series' checksum file: the stem of the series, how the file is written from the lines of
// the pieces and, last, of the whole file, and what befalls the series after it is written.
struct ChecksumFormCase {
    const char* name;
    std::string stem;
    std::function<std::string(const std::vector<CListedFile>& pieces, const CListedFile& whole)> write;
    std::function<void(const fs::path& folder, const std::string& stem)> damage;
};

void PrintTo(const ChecksumFormCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

std::string AsASplitWrites(const std::vector<CListedFile>& pieces, const CListedFile& whole)
{
    return Lines(pieces, [](const CListedFile& file) { return GnuLine(file); }) + GnuLine(whole);
}

void FlipAByteOfPiece(const fs::path& folder, const std::string& pieceName)
{
    std::string bytes = ReadFile((folder / pieceName).string());
    bytes[100] ^= 0x01;
    WriteFile((folder / pieceName).string(), bytes);
}

const ChecksumFormCase kChecksumFormCases[] = {
    {"AsASplitWritesIt", "s", AsASplitWrites, {}},
    {"BinaryMarks",
     "s",
     [](const auto& pieces, const auto& whole) {
         return Lines(pieces, [](const CListedFile& file) { return GnuLine(file, "*"); }) + GnuLine(whole, "*");
     },
     {}},
    {"TagLines",
     "s",
     [](const auto& pieces, const auto& whole) { return Lines(pieces, TagLine) + TagLine(whole); },
     {}},
    {"TagAndGnuLinesMixed",
     "s",
     [](const auto& pieces, const auto& whole) {
         return GnuLine(pieces[0]) + TagLine(pieces[1]) + GnuLine(pieces[2], "*") + TagLine(pieces[3]) + GnuLine(whole);
     },
     {}},
    {"NamesAfterTheCurrentFolder",
     "s",
     [](const auto& pieces, const auto& whole) {
         return Lines(pieces, [](const CListedFile& file) { return GnuLine(file, " ", "./"); }) +
                GnuLine(whole, " ", "./");
     },
     {}},
    {"NamesAfterTheCurrentFolderWithADamagedPiece", "s",
     [](const auto& pieces, const auto& whole) {
         return Lines(pieces, [](const CListedFile& file) { return GnuLine(file, " ", "./"); }) +
                GnuLine(whole, " ", "./");
     },
     [](const fs::path& folder, const std::string& stem) { FlipAByteOfPiece(folder, stem + ".001"); }},
    {"CarriageReturnsAndLineFeeds",
     "s",
     [](const auto& pieces, const auto& whole) {
         std::string text;
         for (const char character : AsASplitWrites(pieces, whole))
             text += character == '\n' ? std::string("\r\n") : std::string(1, character);
         return text;
     },
     {}},
    // sha256sum takes the mark for part of the first line, which it then does not read.
    {"ByteOrderMark",
     "s",
     [](const auto& pieces, const auto& whole) { return "\xEF\xBB\xBF" + AsASplitWrites(pieces, whole); },
     {}},
    {"DigestsInUpperCase",
     "s",
     [](const auto& pieces, const auto& whole) {
         return Lines(pieces,
                      [](const CListedFile& file) {
                          return GnuLine({file.name, UpperCase(file.digest)});
                      }) +
                GnuLine(whole);
     },
     {}},
    {"CommentsAndBlankLines",
     "s",
     [](const auto& pieces, const auto& whole) {
         return "# made by hand\n\n" + AsASplitWrites(pieces, whole) + "\n#\n";
     },
     {}},
    {"NoLineForTheWholeFile",
     "s",
     [](const auto& pieces, const auto&) {
         return Lines(pieces, [](const CListedFile& file) { return GnuLine(file); });
     },
     {}},
    {"NoLineForTheWholeFileWithADamagedPiece", "s",
     [](const auto& pieces, const auto&) {
         return Lines(pieces, [](const CListedFile& file) { return GnuLine(file); });
     },
     [](const fs::path& folder, const std::string& stem) { FlipAByteOfPiece(folder, stem + ".003"); }},
    {"WholeFileLineFirst",
     "s",
     [](const auto& pieces, const auto& whole) {
         return GnuLine(whole) + Lines(pieces, [](const CListedFile& file) { return GnuLine(file); });
     },
     {}},
    {"SpacesInTheNames", " my movie ", AsASplitWrites, {}},
    {"NamesThatAreNotAscii", "caf\xC3\xA9 \xE2\x98\x95", AsASplitWrites, {}},
    {"BackslashesInTheNames", "a\\b\\", AsASplitWrites, {}},
    {"BackslashesInTagLines",
     "a\\b",
     [](const auto& pieces, const auto& whole) { return Lines(pieces, TagLine) + TagLine(whole); },
     {}},
    {"LineFeedsAndCarriageReturnsInTheNames", "line\nfeed\rreturn", AsASplitWrites, {}},
    {"ALineTwiceAlike",
     "s",
     [](const auto& pieces, const auto& whole) { return GnuLine(pieces[1]) + AsASplitWrites(pieces, whole); },
     {}},
    {"ALineTwiceWithAnotherDigestBefore",
     "s",
     [](const auto& pieces, const auto& whole) {
         return GnuLine({pieces[1].name, pieces[2].digest}) + AsASplitWrites(pieces, whole);
     },
     {}},
    {"ALineTwiceWithAnotherDigestAfter",
     "s",
     [](const auto& pieces, const auto& whole) {
         return AsASplitWrites(pieces, whole) + TagLine({pieces[2].name, pieces[0].digest});
     },
     {}},
    {"ADamagedPiece", "s", AsASplitWrites,
     [](const fs::path& folder, const std::string& stem) { FlipAByteOfPiece(folder, stem + ".002"); }},
    {"AMissingPiece", "s", AsASplitWrites,
     [](const fs::path& folder, const std::string& stem) { fs::remove(folder / (stem + ".001")); }},
    {"AFolderInPlaceOfAPiece", "s", AsASplitWrites,
     [](const fs::path& folder, const std::string& stem) {
         fs::remove(folder / (stem + ".003"));
         fs::create_directory(folder / (stem + ".003"));
     }},
};

// The verdict of each name in the lines of a check, as names are shown in the log; a name with several
// lines has the worst of them.
std::map<std::string, Verdict> ReadVerdicts(const std::string& output, bool fromSha256sum)
{
    std::map<std::string, Verdict> verdicts;
    const std::pair<const char*, Verdict> endings[] = {
        {": FAILED open or read", Verdict::FailedOpenOrRead}, {": FAILED", Verdict::Failed}, {": OK", Verdict::Ok}};
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        std::string line = output.substr(start, end - start);
        start = end + 1;
        for (const auto& [ending, verdict] : endings) {
            if (!line.ends_with(ending))
                continue;
            std::string name = line.substr(0, line.size() - std::string(ending).size());
            // sha256sum escapes a name with a backslash, line feed or carriage return, as in its lines.
            if (fromSha256sum && name.starts_with('\\')) {
                std::string unescaped;
                for (std::size_t at = 1; at < name.size(); ++at) {
                    if (name[at] == '\\' && at + 1 < name.size()) {
                        const char next = name[++at];
                        unescaped += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
                        continue;
                    }
                    unescaped += name[at];
                }
                name = unescaped;
            }
            if (fromSha256sum) {
                while (name.starts_with("./"))
                    name.erase(0, 2);
                name = MakeVisibleName(name);
            }
            const auto [known, added] = verdicts.emplace(name, verdict);
            if (!added && verdict > known->second)
                known->second = verdict;
            break;
        }
    }
    return verdicts;
}

class Sha256sumAgreementTest : public ::testing::TestWithParam<ChecksumFormCase> {
protected:
    CTemporaryFolder m_folder;
};

// verify reads a checksum file as sha256sum -c reads it: over every form of the file, and the damage a
// series meets, both give each name they check the same verdict and end with the same exit status.
TEST_P(Sha256sumAgreementTest, VerifyAndSha256sumAgreeOnEveryNameAndTheExitStatus)
{
    const ChecksumFormCase& testCase = GetParam();
    const fs::path folder = m_folder.Path() / "series";
    fs::create_directory(folder);
    const std::string bytes = MakeBytes(3 * 2048 + 1356, 5);
    std::vector<CListedFile> pieces;
    for (std::size_t index = 0; index < 4; ++index) {
        const std::string name = testCase.stem + ".00" + std::to_string(index);
        const std::string pieceBytes = bytes.substr(index * 2048, 2048);
        WriteFile((folder / name).string(), pieceBytes);
        pieces.push_back({name, Sha256Of(pieceBytes)});
    }
    const CListedFile whole{testCase.stem + ".bin", Sha256Of(bytes)};
    const std::string checksumFile = testCase.stem + ".sha256";
    WriteFile((folder / checksumFile).string(), testCase.write(pieces, whole));
    if (testCase.damage)
        testCase.damage(folder, testCase.stem);
    // The whole file beside the series is what the series' pieces join into, as sha256sum reads it.
    std::string joined;
    for (const CListedFile& piece : pieces) {
        if (fs::is_regular_file(folder / piece.name))
            joined += ReadFile((folder / piece.name).string());
    }
    WriteFile((folder / whole.name).string(), joined);

    // The names go to the shell through the environment, whatever bytes they hold.
    ASSERT_EQ(::setenv("ZANDREL_CHECKSUM_FILE", checksumFile.c_str(), 1), 0);
    const fs::path sha256sumOutput = m_folder.Path() / "sha256sum.out";
    const std::string command = "cd '" + folder.string() +
                                "' && LC_ALL=C sha256sum -c -- \"$ZANDREL_CHECKSUM_FILE\" > '" +
                                sha256sumOutput.string() + "' 2>/dev/null";
    const int sha256sumWait = std::system(command.c_str());
    ::unsetenv("ZANDREL_CHECKSUM_FILE");
    ASSERT_TRUE(WIFEXITED(sha256sumWait));
    const int sha256sumStatus = WEXITSTATUS(sha256sumWait);
    const std::map<std::string, Verdict> expected = ReadVerdicts(ReadFile(sha256sumOutput.string()), true);
    ASSERT_FALSE(expected.empty()) << "sha256sum checked nothing";

    const CliResult verify = RunCli({"verify", pieces[0].name}, folder, m_folder.Path());
    const std::map<std::string, Verdict> verdicts = ReadVerdicts(verify.out, false);

    EXPECT_EQ(verify.status == 0, sha256sumStatus == 0) << "verify: " << verify.status << "\n"
                                                        << verify.out << verify.err << "sha256sum: " << sha256sumStatus;
    EXPECT_EQ(verify.status == 0 ? 0 : 1, verify.status) << verify.err;
    for (const auto& [name, verdict] : expected) {
        const auto found = verdicts.find(name);
        // The whole file's line is left out where a missing piece keeps verify from working it out.
        if (found == verdicts.end() && name == MakeVisibleName(whole.name) &&
            verify.out.find(name + ": not checked, since ") != std::string::npos)
            continue;
        ASSERT_NE(found, verdicts.end()) << "verify gives no verdict for " << name << ":\n" << verify.out;
        EXPECT_EQ(found->second, verdict) << name << "\n" << verify.out;
    }
    // verify checks no file that sha256sum does not, but for the first line behind a byte-order mark.
    for (const auto& [name, verdict] : verdicts) {
        if (!expected.contains(name)) {
            EXPECT_TRUE(testCase.write(pieces, whole).starts_with("\xEF\xBB\xBF")) << name << "\n" << verify.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, Sha256sumAgreementTest, ::testing::ValuesIn(kChecksumFormCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
