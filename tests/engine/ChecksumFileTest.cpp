/*
 * Checks how CChecksumFile reads, searches and writes lists of SHA-256 digests, holding it to what
 * sha256sum does. Sample texts with short marks go through Expand into Parse, and the result is
 * compared with a listing built through Add and Text. The tables of accepted, refused and empty
 * samples and of awkward names each serve two tests: one asks CChecksumFile alone, the other runs
 * the machine's own sha256sum on the same samples, except on Windows. Further tests ask which
 * listed name is the source of a numbered series of pieces and which names count as its pieces.
 */
#include "engine/ChecksumFile.h"
#include "engine/PieceName.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::testing {
namespace {

using namespace std::string_literals;

// The digests of the contents "hello" and "world", the files the sample lines list.
const std::string kHello = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
const std::string kWorld = "486ea46224d1bb4fb680f34f7c9ad96a8f24ec88be73ea8e5a6c65260e9cb8a7";

using Listing = std::vector<std::pair<std::string, std::string>>;

// A sample text with {H} for the digest of "hello", {U} for it in upper case and {W} for that of "world".
std::string Expand(std::string text)
{
    // The upper-case digest is written out so that {U} differs from {H} only in the case of its
    // letters: a reader that folds case must give kHello for both.
    const std::pair<std::string, std::string> marks[] = {
        {"{H}", kHello}, {"{U}", "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824"}, {"{W}", kWorld}};
    for (const auto& [mark, digest] : marks) {
        // The search starts again from the front after each replacement, so a mark used several
        // times is replaced everywhere: "{H}  a\n{H}  c\n" takes two rounds. It ends because a
        // digest holds no brace and so can never bring a mark back. Working on std::string also
        // keeps NUL bytes in the sample.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), digest);
    }
    return text;
}

// The text that a file listing these names and digests, in this order, gives back.
std::string TextOf(const Listing& listing)
{
    // The expected text comes from the class's own writer, so a comparison with it shows what
    // Parse understood and not whether the format is right. The format itself is pinned by
    // WritesLinesAsSha256sumDoes and by the test that compares with sha256sum's output.
    CChecksumFile file;
    for (const auto& [name, digest] : listing)
        file.Add(name, digest);
    return file.Text();
}

// One sample for both the reading test and the sha256sum test. In the second the listing also says
// which files to create, so its digests must be kHello or kWorld, the only contents
// WriteListedFiles can make.
struct AcceptedCase {
    const char* what;
    std::string text;  // with the marks of Expand
    Listing listing;   // the names and digests it must give, in order
};

// Every form here is one that sha256sum -c reads; Sha256sumReadsEveryAcceptedFormAsZandrelDoes proves it.
const std::vector<AcceptedCase>& AcceptedCases()
{
    // Built on the first call and kept, so the reference stays valid. The first digest line can
    // settle the form for the whole text: after "{H} a", with one blank, the line "{W}  b" names "
    // b" and "{H} *c" names "*c". After a line with two blanks, or a blank and "*", the second
    // character is the mode and no part of the name. With only one character after the first
    // blank, that character is the name, as in "{H} *".
    static const std::vector<AcceptedCase> cases = {
        {"text mode", "{H}  a\n{W}  b\n", {{"a", kHello}, {"b", kWorld}}},
        {"binary mode", "{H} *a\n", {{"a", kHello}}},
        {"a digest in upper case", "{U}  a\n", {{"a", kHello}}},
        {"one blank", "{H} a\n{W} b\n", {{"a", kHello}, {"b", kWorld}}},
        {"a tab for the blank", "{H}\ta\n", {{"a", kHello}}},
        {"a tab before the mode", "{H}\t*a\n", {{"a", kHello}}},
        {"one blank first: a later space or \"*\" is the name's",
         "{H} a\n{W}  b\n{H} *c\n",
         {{"a", kHello}, {" b", kWorld}, {"*c", kHello}}},
        {"a one-character name after one blank", "{H} *\n", {{"*", kHello}}},
        {"a name that is one space", "{H}  \n", {{" ", kHello}}},
        {"spaces around a name", "{H}   a b \n", {{" a b ", kHello}}},
        {"a name with a folder in it", "{H}  a.b/movie.mkv\n", {{"a.b/movie.mkv", kHello}}},
        {"a name that is not UTF-8", "{H}  \xFF\xFE\x80\n", {{"\xFF\xFE\x80", kHello}}},
        {"a backslash in a line that is not escaped", "{H}  a\\nb\n", {{"a\\nb", kHello}}},
        {"a tag line", "SHA256 (a) = {H}\n", {{"a", kHello}}},
        {"a tag line with an upper-case digest", "SHA256 (a) = {U}\n", {{"a", kHello}}},
        {"a tag line without the space before the name", "SHA256(a) = {H}\n", {{"a", kHello}}},
        {"a tag line without blanks around =", "SHA256 (a)={H}\n", {{"a", kHello}}},
        {"a tag line with tabs and spaces around =", "SHA256 (a)\t  =  \t{H}\n", {{"a", kHello}}},
        {"a tag line whose name holds \") = \"", "SHA256 (x) = y) = {H}\n", {{"x) = y", kHello}}},
        {"tag and GNU lines together",
         "{H}  a\nSHA256 (b) = {W}\n{H}  c\n",
         {{"a", kHello}, {"b", kWorld}, {"c", kHello}}},
        {"blanks before lines", "  \t{H}  a\n\t SHA256 (b) = {W}\n", {{"a", kHello}, {"b", kWorld}}},
        {"an escaped backslash", "\\{H}  a\\\\b\n", {{"a\\b", kHello}}},
        {"an escaped line feed", "\\{H}  a\\nb\n", {{"a\nb", kHello}}},
        {"an escaped carriage return", "\\{H}  a\\rb\n", {{"a\rb", kHello}}},
        {"an escaped line without escapes", "\\{H} *a\n", {{"a", kHello}}},
        {"an escape after blanks", " \\{H}  a\\\\\n", {{"a\\", kHello}}},
        {"an escaped tag line", "\\SHA256 (a\\nb\\\\) = {H}\n", {{"a\nb\\", kHello}}},
        {"CRLF line ends", "{H}  a\r\nSHA256 (b) = {W}\r\n", {{"a", kHello}, {"b", kWorld}}},
        {"a name ending in an escaped carriage return", "\\{H}  a\\r\r\n", {{"a\r", kHello}}},
        {"no line end after the last line", "{H}  a\n{W}  b", {{"a", kHello}, {"b", kWorld}}},
        {"a carriage return and no line feed last", "{H}  a\r", {{"a", kHello}}},
        {"blank lines", "\n{H}  a\n\n\r\n{W}  b\n\n\n", {{"a", kHello}, {"b", kWorld}}},
        {"comments", "# made by hand\n{H}  a\n#\n# {W}  b\n#\r\n", {{"a", kHello}}},
        {"a comment holding any bytes", "#\0\xFF\\x\n{H}  a\n"s, {{"a", kHello}}},
    };
    return cases;
}

// Lines that sha256sum -c does not read, each after one that it reads; Sha256sumRefusesEveryRefusedForm
// proves it.
const std::vector<std::pair<const char*, std::string>>& RefusedCases()
{
    static const std::vector<std::pair<const char*, std::string>> cases = {
        {"one blank after the mode form", "{H}  a\n{W} b\n"},
        {"one blank after binary mode", "{H} *a\n{W} b\n"},
        {"an empty name after the mode form", "{H}  a\n{W}  \n"},
        {"63 digits", "{H}  a\n2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b982  b\n"},
        {"65 digits", "{H}  a\n{W}0  b\n"},
        {"a digit that is not hexadecimal",
         "{H}  a\n2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b982g  b\n"},
        {"a digest alone", "{H}  a\n{W}\n"},
        {"a digest and a blank alone", "{H}  a\n{W} \n"},
        {"a vertical tab for the blank", "{H}  a\n{W}\vb\n"},
        {"a carriage return for the blank", "{H}  a\n{W}\rb\n"},
        {"a vertical tab before the line", "{H}  a\n\v{W}  b\n"},
        {"a form feed before the line", "{H}  a\n\f{W}  b\n"},
        {"a carriage return before the line", "{H}  a\n\r{W}  b\n"},
        {"a line of blanks", "{H}  a\n  \t\n"},
        {"a comment after a blank", "{H}  a\n # note\n"},
        {"a word", "{H}  a\ngarbage\n"},
        {"a tag in lower case", "{H}  a\nsha256 (b) = {W}\n"},
        {"two spaces after the tag", "{H}  a\nSHA256  (b) = {W}\n"},
        {"a tag line without =", "{H}  a\nSHA256 (b) {W}\n"},
        {"a tag line without \")\"", "{H}  a\nSHA256 (b = {W}\n"},
        {"a tag line without \"(\"", "{H}  a\nSHA256 b) = {W}\n"},
        {"a blank after a tag line's digest", "{H}  a\nSHA256 (b) = {W} \n"},
        {"a short digest in a tag line",
         "{H}  a\nSHA256 (b) = 486ea46224d1bb4fb680f34f7c9ad96a8f24ec88be73ea8e5a6c65260e9cb8a\n"},
        {"a long digest in a tag line", "{H}  a\nSHA256 (b) = {W}0\n"},
        {"a vertical tab before =", "{H}  a\nSHA256 (b)\v= {W}\n"},
        {"a tag line of MD5", "{H}  a\nMD5 (b) = 7d793037a0760186574b0282f2f435e7\n"},
        {"a tag line of SHA1", "{H}  a\nSHA1 (b) = 7c211433f02071597741e6ff5a8ea34789abbf43\n"},
        {"a tag line of SHA2-256", "{H}  a\nSHA2-256 (b) = {W}\n"},
        {"an escaped tab", "{H}  a\n\\{W}  b\\tc\n"},
        {"an escaped zero", "{H}  a\n\\{W}  b\\0\n"},
        {"a backslash at the end of an escaped name", "{H}  a\n\\{W}  b\\\n"},
        {"a backslash at the end of an escaped tag name", "{H}  a\n\\SHA256 (b\\) = {W}\n"},
        {"a blank after the escape", "{H}  a\n\\ {W}  b\n"},
        {"a byte-order mark on a later line", "{H}  a\n\xEF\xBB\xBF{W}  b\n"},
    };
    return cases;
}

TEST(ChecksumFile, ReadsEveryFormSha256sumReads)
{
    for (const AcceptedCase& testCase : AcceptedCases()) {
        SCOPED_TRACE(testCase.what);
        // Parse gives an empty optional for a text it refuses, so the ASSERT has to come before
        // anything is read from the file.
        const std::optional<CChecksumFile> file = CChecksumFile::Parse(Expand(testCase.text));
        ASSERT_TRUE(file);
        // Comparing whole texts checks the number, the order and the exact bytes of the names at
        // once. It also shows what reading drops or evens out: comments and blank lines are gone,
        // tag lines come back in the GNU form, and an upper-case digest comes back in lower case.
        EXPECT_EQ(file->Text(), TextOf(testCase.listing));
        for (const auto& [name, digest] : testCase.listing)
            EXPECT_EQ(file->DigestOf(name), digest) << name;
    }
}

TEST(ChecksumFile, RefusesAFileWithALineSha256sumDoesNotRead)
{
    for (const auto& [what, text] : RefusedCases()) {
        SCOPED_TRACE(what);
        // One line that is not understood refuses the whole text; the good line before it does not
        // rescue a partial list.
        EXPECT_FALSE(CChecksumFile::Parse(Expand(text)));
        // The lines before the one that is not understood are in the format.
        EXPECT_TRUE(CChecksumFile::Parse(Expand(text.substr(0, text.find('\n') + 1))));
    }
}

// Texts in which sha256sum -c finds no line it cannot read, and no file either.
const std::vector<std::pair<const char*, std::string>>& EmptyCases()
{
    // The sample "#{H}  a" holds a complete checksum line behind its "#", so a reader that looked
    // for digests anywhere in a line would wrongly list a file here.
    static const std::vector<std::pair<const char*, std::string>> cases = {
        {"an empty text", ""},
        {"a line feed", "\n"},
        {"CRLF line ends", "\r\n\r\n"},
        {"comments", "# nothing here\n#{H}  a\n"},
        {"comments and blank lines without a last line end", "\n# one\n\n# two"},
    };
    return cases;
}

TEST(ChecksumFile, ReadsAFileThatListsNothing)
{
    for (const auto& [what, text] : EmptyCases()) {
        SCOPED_TRACE(what);
        const std::optional<CChecksumFile> file = CChecksumFile::Parse(Expand(text));
        // A list without files is still a list: Parse must give a file here, while the lookups
        // below must give empty optionals.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Text(), "");
        EXPECT_FALSE(file->DigestOf("a"));
        EXPECT_FALSE(file->SourceName("a.000"));
    }
}

TEST(ChecksumFile, SkipsAByteOrderMarkAtTheStart)
{
    // The mark is tried before three kinds of line, a digest line, a comment and an escaped tag
    // line, since what follows it must be read as the true start of a line.
    const std::string withMark[] = {"\xEF\xBB\xBF{H}  a\n", "\xEF\xBB\xBF# comment\n{H}  a\n",
                                    "\xEF\xBB\xBF\\SHA256 (a) = {H}\r\n"};
    for (const std::string& text : withMark) {
        const std::optional<CChecksumFile> file = CChecksumFile::Parse(Expand(text));
        ASSERT_TRUE(file) << text;
        EXPECT_EQ(file->Text(), TextOf({{"a", kHello}})) << text;
    }
    EXPECT_EQ(CChecksumFile::Parse("\xEF\xBB\xBF")->Text(), "");
    // Only one mark, and only whole.
    EXPECT_FALSE(CChecksumFile::Parse(Expand("\xEF\xBB\xBF\xEF\xBB\xBF{H}  a\n")));
    // Two of the mark's three bytes are no mark. They stay in the line, which then does not start
    // with a digest.
    EXPECT_FALSE(CChecksumFile::Parse(Expand("\xEF\xBB{H}  a\n")));
}

TEST(ChecksumFile, RefusesALineThatNamesNoFile)
{
    // sha256sum -c reads these and looks for a file with an empty name, or with the name cut at the NUL.
    const std::string texts[] = {"SHA256 () = {H}\n", "{H}  a\0b\n"s, "SHA256 (a\0) = {H}\n"s, "{H} \0\n"s};
    // The "s" suffix on the samples with a NUL keeps the bytes after it; a plain literal would end
    // there, and "{H}  a\0b\n" would become the acceptable "{H}  a".
    for (const std::string& text : texts)
        EXPECT_FALSE(CChecksumFile::Parse(Expand(text))) << text;
}

// sha256sum -c checks every line, so a name listed with two digests fails one of them whatever the
// file holds: no digest matches it. A name listed twice alike is listed once.
TEST(ChecksumFile, ANameListedTwiceWithTwoDigestsMatchesNoFile)
{
    const std::optional<CChecksumFile> file =
        CChecksumFile::Parse(Expand("{H}  a\n{W}  b\n{W}  a\n{W}  b\nSHA256 (c) = {H}\n{U}  c\n"));
    ASSERT_TRUE(file);
    // The comparison needs an optional that holds a string, so a name with two different digests
    // still counts as listed. A caller can thus tell it from a name that is missing, and
    // ListsTwiceApart gives the reason.
    EXPECT_EQ(file->DigestOf("a"), "");
    EXPECT_TRUE(file->ListsTwiceApart("a"));
    EXPECT_EQ(file->DigestOf("b"), kWorld);
    EXPECT_FALSE(file->ListsTwiceApart("b"));
    // "c" is listed once as a tag line and once with the digest in upper case. Digests are
    // compared without regard to form or case, so these two lines agree.
    EXPECT_EQ(file->DigestOf("c"), kHello);
    EXPECT_FALSE(file->ListsTwiceApart("c"));
    // All six lines come back in their order: repeated and conflicting names change what a lookup
    // gives, but nothing is merged in the text.
    EXPECT_EQ(file->Text(),
              TextOf({{"a", kHello}, {"b", kWorld}, {"a", kWorld}, {"b", kWorld}, {"c", kHello}, {"c", kHello}}));
}

// sha256sum -c opens "./a" as it opens "a", in the folder it runs in: the checksum file's own.
TEST(ChecksumFile, ANameAfterTheCurrentFolderIsTheFileOfTheFolder)
{
    const std::optional<CChecksumFile> file =
        CChecksumFile::Parse(Expand("{H}  ./a\n{W} *././b\nSHA256 (.//c) = {H}\n\\{W}  ./d\\\\\n{H}  ./\n"));
    // The samples cover a repeated "./", a doubled slash and a name that needs unescaping:
    // "./d\\\\" in the source is "./d\\" in the text and names the file "d\".
    ASSERT_TRUE(file);
    EXPECT_EQ(file->DigestOf("a"), kHello);
    EXPECT_EQ(file->DigestOf("b"), kWorld);
    EXPECT_EQ(file->DigestOf("c"), kHello);
    EXPECT_EQ(file->DigestOf("d\\"), kWorld);
    // A name that is nothing but "./" keeps it, since taking it away would leave no name at all.
    EXPECT_EQ(file->DigestOf("./"), kHello);
    // Only listed names are shortened. The name asked for is compared as given, so "./a" does not
    // find the listed "a".
    EXPECT_FALSE(file->DigestOf("./a"));
}

// Names that must be escaped or that look like something else in a line.
const std::vector<std::string>& AwkwardNames()
{
    // These names also go to a shell between single quotes, so a new one must not hold a single
    // quote or a NUL. No two may be the same, or differ only in the case of their letters, without
    // thought for the lookups, which expect one digest for each.
    static const std::vector<std::string> names = {
        "back\\slash",
        "line\nfeed",
        "carriage\rreturn",
        "ends in a return\r",
        "\\",
        "\n",
        " leading and trailing ",
        " ",
        "*star",
        "\t",
        "#hash",
        "\\n",
        "SHA256 (x) = y",
        "not UTF-8 \xFF\xFE\x80",
        "a.b/movie.mkv",
    };
    return names;
}

TEST(ChecksumFile, AwkwardNamesComeBackThroughTextAndParse)
{
    CChecksumFile all;
    for (const std::string& name : AwkwardNames()) {
        // Each name first gets a file to itself, which puts it on the first line, where the form
        // of the digest lines is settled. The file with all the names then shows whether one
        // awkward line disturbs those after it.
        CChecksumFile file;
        file.Add(name, kHello);
        const std::optional<CChecksumFile> parsed = CChecksumFile::Parse(file.Text());
        ASSERT_TRUE(parsed) << file.Text();
        EXPECT_EQ(parsed->DigestOf(name), kHello) << file.Text();
        EXPECT_EQ(parsed->Text(), file.Text());
        // Two digests, chosen by the length of the name, show up names that are mixed up: the line
        // feed has length 1 and gets kWorld, the backslash followed by "n" has length 2 and gets
        // kHello.
        all.Add(name, name.size() % 2 == 0 ? kHello : kWorld);
    }
    const std::optional<CChecksumFile> parsed = CChecksumFile::Parse(all.Text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Text(), all.Text());
    for (const std::string& name : AwkwardNames())
        EXPECT_EQ(parsed->DigestOf(name), name.size() % 2 == 0 ? kHello : kWorld) << name;
}

TEST(ChecksumFile, WritesLinesAsSha256sumDoes)
{
    CChecksumFile file;
    file.Add("movie.000", kHello);
    file.Add("a\\b\nc\rd", kWorld);
    file.Add("movie.mkv", kWorld);
    // Only the name with special characters is escaped. Its line starts with a backslash before
    // the digest, and inside the name the backslash, line feed and carriage return become two
    // characters each. The lines around it stay plain, so the escape belongs to one line and not
    // to the file.
    EXPECT_EQ(file.Text(), kHello + "  movie.000\n\\" + kWorld + "  a\\\\b\\nc\\rd\n" + kWorld + "  movie.mkv\n");
}

TEST(ChecksumFile, FindsANameWhoseLettersDifferInCase)
{
    const std::optional<CChecksumFile> file =
        CChecksumFile::Parse(Expand("{H}  report.000\n{W}  Movie.000\n{H}  MOVIE.000\n{W}  x.000\n{H}  X.000\n"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->DigestOf("REPORT.000"), kHello);
    EXPECT_EQ(file->DigestOf("Report.000"), kHello);
    // Of two names that match without case, the first listed.
    EXPECT_EQ(file->DigestOf("movie.000"), kWorld);
    // An exact match wins even when an earlier line matches without case: "Movie.000" stands
    // before "MOVIE.000" here.
    EXPECT_EQ(file->DigestOf("MOVIE.000"), kHello);
    // A listed name that matches exactly comes before the first one that matches without case.
    EXPECT_EQ(file->DigestOf("X.000"), kHello);
    EXPECT_EQ(file->DigestOf("x.000"), kWorld);
    EXPECT_FALSE(file->DigestOf("report.001"));
    EXPECT_FALSE(file->DigestOf("report.000 "));
    // Only ASCII letters: bytes above 0x7F are compared exactly.
    const std::optional<CChecksumFile> accented = CChecksumFile::Parse(Expand("{H}  caf\xC3\xA9.000\n"));
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->DigestOf("CAF\xC3\xA9.000"), kHello);
    // The bytes C3 A9 and C3 89 are the small and the capital letter in UTF-8, yet they count as
    // different names, while "CAF" above still finds "caf".
    EXPECT_FALSE(accented->DigestOf("caf\xC3\x89.000"));
}

// A digest that tells the lines of a sample apart.
std::string DigestNumber(std::size_t number)
{
    // Writes the number in hexadecimal from the right: 26 gives "a" at index 63, as 26 % 16 is 10,
    // then "1" at index 62, and the zeros in front fill up the 64 digits a digest needs.
    std::string digest(64, '0');
    const char* const hexadecimal = "0123456789abcdef";
    for (std::size_t place = 0; number > 0; ++place, number /= 16)
        digest[63 - place] = hexadecimal[number % 16];
    return digest;
}

CChecksumFile FileListing(const std::vector<std::string>& names)
{
    // The line at index 0 gets digest 1, the next one digest 2 and so on, so that a digest found
    // tells which line it came from.
    CChecksumFile file;
    for (std::size_t index = 0; index < names.size(); ++index)
        file.Add(names[index], DigestNumber(index + 1));
    return file;
}

// An empty source means that the list does not single out a source for the pieces asked with.
struct SourceCase {
    const char* what;
    std::vector<std::string> lines;  // the names listed, in order
    std::vector<std::string> asked;  // pieces of the series to ask with
    std::optional<std::string> source;
};

TEST(ChecksumFile, FindsTheSourceOfTheSeries)
{
    // A single name besides the series is the source wherever it stands, even with a gap in the
    // counter. When all names belong to the series, the last line is the source if it carries the
    // next counter, as "movie.003" does after "movie.002"; with "movie.000" last there is none.
    // Two other names leave the choice open, and without the first piece no source is found. The
    // piece asked with need not be listed, as "movie.005" shows, but must belong to the series.
    const SourceCase cases[] = {
        {"a split's file",
         {"movie.000", "movie.001", "movie.002", "movie.mkv"},
         {"movie.000", "movie.002", "movie.005"},
         "movie.mkv"},
        {"a source in a folder", {"movie.000", "movie.001", "a.b/movie.mkv"}, {"movie.001"}, "a.b/movie.mkv"},
        {"the source line first", {"movie.mkv", "movie.000", "movie.001"}, {"movie.000"}, "movie.mkv"},
        {"a source named like the next piece",
         {"movie.000", "movie.001", "movie.002", "movie.003"},
         {"movie.000", "movie.002"},
         "movie.003"},
        {"a source named like the next piece, asked without case",
         {"movie.000", "movie.001", "movie.002"},
         {"MOVIE.000", "Movie.001"},
         "movie.002"},
        {"a piece named like the source but not last",
         {"movie.001", "movie.002", "movie.000"},
         {"movie.000"},
         std::nullopt},
        {"a piece without case",
         {"movie.000", "Movie.001", "MOVIE.002", "movie.mkv"},
         {"movie.000", "MOVIE.001"},
         "movie.mkv"},
        {"another series' pieces instead of a source",
         {"movie.000", "movie.001", "other.000", "other.001"},
         {"movie.000"},
         std::nullopt},
        {"two names besides the pieces",
         {"movie.000", "movie.001", "movie.mkv", "notes.txt"},
         {"movie.000"},
         std::nullopt},
        {"a gap in the counter", {"movie.000", "movie.002", "movie.mkv"}, {"movie.000"}, "movie.mkv"},
        {"a gap in the counter and two names besides",
         {"movie.000", "movie.002", "movie.mkv", "notes.txt"},
         {"movie.000"},
         std::nullopt},
        {"no first piece", {"movie.001", "movie.mkv"}, {"movie.001"}, std::nullopt},
        {"a piece of another series", {"movie.000", "movie.001", "movie.mkv"}, {"other.000"}, std::nullopt},
        {"a stem with two dots", {"my.movie.000", "my.movie.001", "my.movie.mkv"}, {"my.movie.001"}, "my.movie.mkv"},
    };
    for (const SourceCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const CChecksumFile file = FileListing(testCase.lines);
        for (const std::string& asked : testCase.asked) {
            EXPECT_EQ(file.SourceName(asked), testCase.source) << asked;
            const std::optional<std::string> digest = file.SourceDigest(asked);
            // SourceDigest must agree with looking up the source by name. As each line has its own
            // digest, an answer taken from another line would show.
            EXPECT_EQ(digest, testCase.source ? file.DigestOf(*testCase.source) : std::nullopt) << asked;
        }
    }
}

TEST(ChecksumFile, ListsAsPiecesTheListedNamesButTheSource)
{
    const CChecksumFile split = FileListing({"movie.000", "movie.001", "movie.002", "movie.mkv"});
    EXPECT_TRUE(split.ListsPiece("movie.000"));
    EXPECT_TRUE(split.ListsPiece("movie.002"));
    EXPECT_TRUE(split.ListsPiece("MOVIE.001"));
    EXPECT_FALSE(split.ListsPiece("movie.003"));
    EXPECT_FALSE(split.ListsPiece("movie.mkv"));
    EXPECT_FALSE(split.ListsPiece("other.000"));

    // The last name looks like a fourth piece but is the source, so it must not count as a piece,
    // whatever the case of the letters it is asked in.
    const CChecksumFile namedLikeAPiece = FileListing({"movie.000", "movie.001", "movie.002", "movie.003"});
    EXPECT_TRUE(namedLikeAPiece.ListsPiece("movie.002"));
    EXPECT_FALSE(namedLikeAPiece.ListsPiece("movie.003"));
    EXPECT_FALSE(namedLikeAPiece.ListsPiece("Movie.003"));

    // Without a source, every listed name counts as a piece.
    const CChecksumFile withoutSource = FileListing({"movie.000", "movie.001", "movie.mkv", "notes.txt"});
    EXPECT_TRUE(withoutSource.ListsPiece("movie.001"));
    EXPECT_FALSE(withoutSource.ListsPiece("movie.002"));
}

TEST(ChecksumFile, TheSourceFollowsTheLinesAsTheyAreAdded)
{
    CChecksumFile file;
    file.Add("movie.000", kHello);
    file.Add("movie.001", kHello);
    // With two lines, "movie.001" is last and follows "movie.000", so it is taken for the source.
    // Adding "movie.mkv" turns it back into a piece, so an answer worked out before an Add must
    // not be kept after it.
    EXPECT_EQ(file.SourceName("movie.000"), "movie.001");
    EXPECT_FALSE(file.ListsPiece("movie.001"));
    file.Add("movie.mkv", kWorld);
    EXPECT_EQ(file.SourceName("movie.000"), "movie.mkv");
    EXPECT_EQ(file.SourceDigest("movie.000"), kWorld);
    EXPECT_TRUE(file.ListsPiece("movie.001"));
}

// The names of a series of the given number of pieces, the stem padded to make long names.
std::vector<std::string> SeriesNames(const std::string& stem, int count)
{
    // The stem brings its own dot, and AdvancePieceCounter changes the name in place. It also runs
    // once after the last name is stored, and that result is not used.
    std::vector<std::string> names;
    std::string name = stem + "000";
    for (int index = 0; index < count; ++index) {
        names.push_back(name);
        AdvancePieceCounter(name);
    }
    return names;
}

TEST(ChecksumFile, ACounterLetterIsNotTakenForItsOtherCase)
{
    // The hundreds place runs through "A" to "Z" and later "a" to "z": m.a00 is the 4,901st piece, not m.A00.
    std::vector<std::string> names = SeriesNames("m.", 4900);
    // The hundreds place takes 49 values from "0" (code 48) to the backquote (code 96), and 49
    // times 100 is 4,900 names. The next value is "a", so the list holds m.A00 but stops just
    // before m.a00. The check makes sure the sample really ends there.
    ASSERT_EQ(names.back(), "m.`99");
    names.push_back("m.mkv");
    const CChecksumFile file = FileListing(names);
    EXPECT_TRUE(file.ListsPiece("m.A00"));
    // Case is ignored in the stem but counts in the counter: "M." finds "m.", while "a00" below
    // must not find "A00".
    EXPECT_TRUE(file.ListsPiece("M.A00"));
    EXPECT_FALSE(file.ListsPiece("m.a00"));
    EXPECT_EQ(file.SourceName("m.000"), "m.mkv");
    EXPECT_EQ(file.SourceName("M.`99"), "m.mkv");
}

TEST(ChecksumFile, ReadsTheLongestSeriesWithLongNames)
{
    // Each name has 300 characters: 296 letters, a dot and three more, for the pieces and the
    // source alike.
    std::vector<std::string> names = SeriesNames(std::string(296, 'n') + ".", kPieceNameCount);
    names.push_back(std::string(296, 'n') + ".mkv");
    const CChecksumFile written = FileListing(names);
    const std::optional<CChecksumFile> file = CChecksumFile::Parse(written.Text());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Text(), written.Text());
    // The bound leaves out the last name, the source, which is no piece. ASSERT stops at the first
    // wrong name instead of reporting thousands.
    for (std::size_t index = 0; index + 1 < names.size(); ++index) {
        ASSERT_TRUE(file->ListsPiece(names[index])) << index;
        ASSERT_EQ(file->DigestOf(names[index]), DigestNumber(index + 1)) << index;
    }
    EXPECT_EQ(file->SourceDigest(names.front()), DigestNumber(names.size()));
}

#ifndef _WIN32

// Runs this machine's sha256sum -c, strict and warning of every line it cannot read, on a text in a
// folder; gives its exit status and what it wrote.
std::pair<int, std::string> RunSha256sumCheck(const CTemporaryFolder& folder, const std::string& text)
{
    // The list and the output have fixed names in the folder, so a sample's own files must not be
    // called "sums" or "output".
    WriteFile((folder.Path() / "sums").string(), text);
    // --strict makes an unreadable line fail the run even when the files listed match, and --warn
    // names the line. Warnings go to standard error, so both streams are sent to the same file.
    const std::string command = "cd '" + folder.Path().string() + "' && sha256sum --strict --warn -c sums >output 2>&1";
    // On these systems std::system gives a wait status and not the plain exit code, so callers
    // should only compare it with 0.
    const int status = std::system(command.c_str());
    return {status, ReadFile((folder.Path() / "output").string())};
}

// Writes, into the folder, a file for each name the listing holds, with the content that has its digest.
void WriteListedFiles(const CTemporaryFolder& folder, const Listing& listing)
{
    for (const auto& [name, digest] : listing) {
        const std::filesystem::path path = folder.Path() / name;
        // A name such as "a.b/movie.mkv" needs its folder first; for a plain name the parent is
        // the temporary folder, which is already there.
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), digest == kHello ? "hello" : "world");
    }
}

TEST(ChecksumFileAgainstSha256sum, ReadsEveryAcceptedFormAsZandrelDoes)
{
    for (const AcceptedCase& testCase : AcceptedCases()) {
        SCOPED_TRACE(testCase.what);
        // A new folder for each sample keeps a file left by an earlier one from standing in for a
        // name that was read wrongly.
        const CTemporaryFolder folder;
        WriteListedFiles(folder, testCase.listing);
        // Only the listed names are there: a name read otherwise is a file that cannot be opened.
        const auto [status, output] = RunSha256sumCheck(folder, Expand(testCase.text));
        EXPECT_EQ(status, 0) << output;
    }
}

TEST(ChecksumFileAgainstSha256sum, RefusesEveryRefusedForm)
{
    const CTemporaryFolder folder;
    WriteListedFiles(folder, {{"a", kHello}, {"b", kWorld}});
    for (const auto& [what, text] : RefusedCases()) {
        SCOPED_TRACE(what);
        const auto [status, output] = RunSha256sumCheck(folder, Expand(text));
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find("sums: 2: improperly formatted SHA256 checksum line"), std::string::npos) << output;
    }
}

TEST(ChecksumFileAgainstSha256sum, FindsNoLineItCannotReadInAFileThatListsNothing)
{
    const CTemporaryFolder folder;
    for (const auto& [what, text] : EmptyCases()) {
        SCOPED_TRACE(what);
        const auto [status, output] = RunSha256sumCheck(folder, Expand(text));
        // sha256sum also fails when it finds no checksum line at all, so the status would not tell
        // this from an unreadable line. The two messages do.
        EXPECT_NE(output.find("no properly formatted checksum lines found"), std::string::npos) << output;
        EXPECT_EQ(output.find("improperly formatted SHA256 checksum line"), std::string::npos) << output;
    }
}

TEST(ChecksumFileAgainstSha256sum, WritesAwkwardNamesAsZandrelDoes)
{
    const CTemporaryFolder folder;
    CChecksumFile file;
    // The "--" keeps a name that starts with a dash from being read as an option. sha256sum writes
    // its lines in the order of its arguments, which is the order of the Add calls, so the two
    // texts can be compared whole.
    std::string command = "cd '" + folder.Path().string() + "' && sha256sum --";
    for (const std::string& name : AwkwardNames()) {
        WriteListedFiles(folder, {{name, kHello}});
        file.Add(name, kHello);
        // Single quotes hand backslashes, line feeds and "*" to sha256sum unchanged.
        command += " '" + name + "'";
    }
    ASSERT_EQ(std::system((command + " >sums").c_str()), 0);
    EXPECT_EQ(ReadFile((folder.Path() / "sums").string()), file.Text());
}

#endif

}  // namespace
}  // namespace zandrel::testing
