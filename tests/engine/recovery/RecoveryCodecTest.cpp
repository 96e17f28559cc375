/*
 * Checks the arithmetic behind the recovery data from the bottom up: products in the 16-bit field,
 * sums of products over byte buffers, two checksums, and the matrix that solves for lost words.
 * The faster or shared ways of adding products are held against a slow loop that calls Multiply
 * for one word at a time, so the tests of Multiply carry the later ones. Random values come from
 * generators with fixed seeds, so a failure comes back on the next run. Words lie in the buffers
 * low byte first, and addition is exclusive or throughout.
 */
#include "engine/recovery/Crc32.h"
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/Md5.h"
#include "engine/recovery/RecoveryAccumulator.h"
#include "engine/recovery/RecoveryMatrix.h"
#include "tests/support/TestBytes.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zandrel {
namespace {

using Path = CGaloisField16::Path;
using zandrel::testing::MakeBytes;

TEST(GaloisField16Test, TwoGeneratesEveryElementModuloTheSetsPolynomial)
{
    // x^16 is x^12 + x^3 + x + 1 under 0x1100B.
    EXPECT_EQ(CGaloisField16::Multiply(0x8000, 2), 0x100B);
    // A set drops repeats, so a size of kOrder without a zero in it means that powers 0 to kOrder
    // - 1 are all different and nonzero. Power kOrder then comes round to 1, the same element as
    // power 0.
    std::set<std::uint16_t> powers;
    for (std::uint32_t power = 0; power < CGaloisField16::kOrder; ++power)
        powers.insert(CGaloisField16::Exp(power));
    EXPECT_EQ(powers.size(), CGaloisField16::kOrder);
    EXPECT_EQ(powers.count(0), 0u);
    EXPECT_EQ(CGaloisField16::Exp(CGaloisField16::kOrder), 1);
}

TEST(GaloisField16Test, ArithmeticKeepsTheFieldsLaws)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> element(0, 65535);
    for (int round = 0; round < 20000; ++round) {
        const auto a = static_cast<std::uint16_t>(element(random));
        const auto b = static_cast<std::uint16_t>(element(random));
        const auto c = static_cast<std::uint16_t>(element(random));
        ASSERT_EQ(CGaloisField16::Multiply(a, b), CGaloisField16::Multiply(b, a));
        ASSERT_EQ(CGaloisField16::Multiply(CGaloisField16::Multiply(a, b), c),
                  CGaloisField16::Multiply(a, CGaloisField16::Multiply(b, c)));
        // Addition in the field is exclusive or, so this is the distributive law. Any method that
        // multiplies a word in parts and adds up the partial products rests on it.
        ASSERT_EQ(CGaloisField16::Multiply(a, b ^ c), CGaloisField16::Multiply(a, b) ^ CGaloisField16::Multiply(a, c));
        ASSERT_EQ(CGaloisField16::Multiply(a, 1), a);
        ASSERT_EQ(CGaloisField16::Multiply(a, 0), 0);
        // Zero has no inverse, so a round that draws it as b leaves division out.
        if (b != 0) {
            ASSERT_EQ(CGaloisField16::Multiply(CGaloisField16::Divide(a, b), b), a);
        }
        ASSERT_EQ(CGaloisField16::Power(a, 3), CGaloisField16::Multiply(a, CGaloisField16::Multiply(a, a)));
        ASSERT_EQ(CGaloisField16::Power(a, 0), 1);
    }
}

// A run of words multiplied the plain way, one word at a time, against each path this processor has.
TEST(GaloisField16Test, EveryPathAddsTheSameProductsAsWordByWordMultiplication)
{
    std::mt19937 random(11);
    for (Path path : {Path::Plain, Path::Ssse3, Path::Avx2}) {
        if (!CGaloisField16::HasPath(path))
            continue;
        // Lengths are in bytes and even, since a word takes two. They sit around multiples of 32
        // and 64 so that a path working in wide blocks must also finish a tail: 62 stops one word
        // short of 64, 66 goes one word past it, and 1090 is 17 * 64 + 2.
        for (std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{30}, std::size_t{32}, std::size_t{62},
                                   std::size_t{64}, std::size_t{66}, std::size_t{1000}, std::size_t{1024}, std::size_t{1090},
                                   std::size_t{65538}}) {
            // Factor 0 must leave the target as it was and factor 1 must add the source unchanged;
            // 0x8000 has only the top bit set, so nearly every product needs reducing.
            for (std::uint16_t factor : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{0x8000},
                                         static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random())}) {
                const std::string source = MakeBytes(length, static_cast<unsigned>(random()));
                std::string target = MakeBytes(length, static_cast<unsigned>(random()));
                // The target starts with random bytes, not zeros, so a path that overwrites
                // instead of adding gives a different result.
                std::string expected = target;
                for (std::size_t index = 0; index + 1 < length; index += 2) {
                    // Bytes 0x34 0x12 make the word 0x1234. The casts to unsigned char matter
                    // where char is signed: a low byte of 0x80 would otherwise widen to 0xFF80 and
                    // spoil the high byte.
                    const auto word = static_cast<std::uint16_t>(static_cast<unsigned char>(source[index]) |
                                                                 static_cast<unsigned char>(source[index + 1]) << 8);
                    const std::uint16_t product = CGaloisField16::Multiply(factor, word);
                    expected[index] = static_cast<char>(expected[index] ^ (product & 0xFF));
                    expected[index + 1] = static_cast<char>(expected[index + 1] ^ (product >> 8));
                }
                CGaloisField16::MultiplyAddOn(path, factor, reinterpret_cast<const unsigned char*>(source.data()),
                                              reinterpret_cast<unsigned char*>(target.data()), length);
                ASSERT_EQ(target, expected)
                    << "path " << static_cast<int>(path) << ", length " << length << ", factor " << factor;
            }
        }
    }
}

// Sums of sources into targets, shared among threads by parts and groups of targets, against the same
// sums word by word: every thread count gives every target all of its sources, once each.
TEST(RecoveryAccumulatorTest, EveryThreadCountAddsEverySourceIntoEveryTargetOnce)
{
    struct CCase {
        std::size_t targets;
        std::size_t length;
        std::size_t sources;
    };
    // More targets than one thread takes at once, stretches over several cache-sized parts with a short
    // last one, and a batch and a half of sources (a full batch added by Take, the rest by Flush).
    const CCase cases[] = {{1, 2, 1}, {3, 16384 + 20, 5}, {37, 3 * 16384 + 100, 24}, {17, 64, 16}};
    std::mt19937 random(5);
    for (const CCase& test : cases) {
        std::vector<std::string> sources;
        // Indexed by source, then target, so that one inner vector is the row of factors that Take
        // gets with its source.
        std::vector<std::vector<std::uint16_t>> factors;
        for (std::size_t source = 0; source < test.sources; ++source) {
            sources.push_back(MakeBytes(test.length, static_cast<unsigned>(random())));
            factors.emplace_back();
            for (std::size_t target = 0; target < test.targets; ++target)
                factors.back().push_back(static_cast<std::uint16_t>(random()));
        }
        // The sums start from zero, which the accumulator's targets must also do after Start.
        std::vector<std::string> expected(test.targets, std::string(test.length, '\0'));
        for (std::size_t target = 0; target < test.targets; ++target)
            for (std::size_t source = 0; source < test.sources; ++source)
                for (std::size_t index = 0; index + 1 < test.length; index += 2) {
                    const auto word = static_cast<std::uint16_t>(static_cast<unsigned char>(sources[source][index]) |
                                                                 static_cast<unsigned char>(sources[source][index + 1])
                                                                     << 8);
                    const std::uint16_t product = CGaloisField16::Multiply(factors[source][target], word);
                    expected[target][index] = static_cast<char>(expected[target][index] ^ (product & 0xFF));
                    expected[target][index + 1] = static_cast<char>(expected[target][index + 1] ^ (product >> 8));
                }
        for (std::size_t threads : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            // Each thread count gets an accumulator of its own, so no sums carry over from the run
            // before. The order of calls matters: Start, then for each source fill the buffer from
            // NextSource and hand over its factors with Take, then Flush before any target is
            // read.
            CRecoveryAccumulator accumulator(test.targets, test.length, threads);
            accumulator.Start(test.length);
            for (std::size_t source = 0; source < test.sources; ++source) {
                std::copy(sources[source].begin(), sources[source].end(), accumulator.NextSource());
                accumulator.Take(factors[source].data());
            }
            accumulator.Flush();
            // The length is passed to the string because the sums may hold zero bytes, which would
            // end a plain C string early.
            for (std::size_t target = 0; target < test.targets; ++target)
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(accumulator.Target(target)), test.length),
                          expected[target])
                    << test.targets << " targets of " << test.length << " bytes, " << threads << " threads, target "
                    << target;
        }
    }
}

TEST(RecoveryChecksumTest, Md5AndCrc32GiveTheStandardValues)
{
    const CMd5Digest digest = CMd5::Of("abc", 3);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // The high half of each byte is written first, so 0x90 becomes "90".
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
    // The value expected is the usual CRC-32 check value of "123456789"; feeding it as 4 and 5
    // bytes shows that the state carries over from one Add to the next.
    CCrc32 crc;
    crc.Add("1234", 4);
    crc.Add("56789", 5);
    EXPECT_EQ(crc.Value(), 0xCBF43926u);
    CCrc32 zeros;
    zeros.AddZeros(100);
    CCrc32 written;
    written.Add(std::string(100, '\0').data(), 100);
    EXPECT_EQ(zeros.Value(), written.Value());
}

TEST(RecoveryMatrixTest, InputConstantsSkipPowersThatShareAFactorWithTheOrder)
{
    // The order is 65535 = 3 * 5 * 17 * 257, so powers 3, 5, 6, 9, 10 and 12 are passed over and
    // the eighth constant is power 14. A skipped power would repeat early: power 3 is back at 1
    // after 21845 steps.
    const std::vector<std::uint16_t> first = CRecoveryMatrix::InputConstants(8);
    EXPECT_EQ(first,
              (std::vector<std::uint16_t>{CGaloisField16::Exp(1), CGaloisField16::Exp(2), CGaloisField16::Exp(4),
                                          CGaloisField16::Exp(7), CGaloisField16::Exp(8), CGaloisField16::Exp(11),
                                          CGaloisField16::Exp(13), CGaloisField16::Exp(14)}));
    // A repeated constant would give two input slices the same factors for every exponent, and the
    // two could not be told apart when both are lost.
    const std::vector<std::uint16_t> all = CRecoveryMatrix::InputConstants(CRecoveryMatrix::kMaximumInputSlices);
    EXPECT_EQ(std::set<std::uint16_t>(all.begin(), all.end()).size(), CRecoveryMatrix::kMaximumInputSlices);
}

// Words coded into recovery words, some of them lost, and solved for again.
TEST(RecoveryMatrixTest, LostWordsAreSolvedFromRecoveryWordsAndTheRest)
{
    std::mt19937 random(3);
    const std::uint32_t count = 40;
    const std::vector<std::uint16_t> constants = CRecoveryMatrix::InputConstants(count);
    std::vector<std::uint16_t> words(count);
    for (std::uint16_t& word : words)
        word = static_cast<std::uint16_t>(random());
    // The first and last words are among the lost. There are as many exponents as lost words, one
    // equation for each unknown, and the gaps between them stand for recovery slices that are not
    // at hand.
    const std::vector<std::uint32_t> lost = {0, 5, 17, 39};
    const std::vector<std::uint32_t> exponents = {1, 4, 9, 200};
    std::vector<std::uint16_t> recovery;
    for (std::uint32_t exponent : exponents) {
        // Each recovery word is the sum of all 40 words, each times the factor of its constant and
        // this exponent.
        std::uint16_t sum = 0;
        for (std::uint32_t index = 0; index < count; ++index)
            sum ^= CGaloisField16::Multiply(CRecoveryMatrix::Factor(constants[index], exponent), words[index]);
        recovery.push_back(sum);
    }
    std::vector<std::uint32_t> present;
    for (std::uint32_t index = 0; index < count; ++index)
        if (std::find(lost.begin(), lost.end(), index) == lost.end())
            present.push_back(index);
    std::vector<std::vector<std::uint16_t>> rows;
    // The rows are indexed below, so a failed solve has to end the test here.
    ASSERT_TRUE(CRecoveryMatrix::SolveForLost(constants, lost, present, exponents, rows));
    // A row holds the factors of the 4 recovery words first, then those of the 36 present words in
    // the order of present. As word 0 is lost, present[0] is 1, and rows[row][4] belongs to
    // words[1].
    for (std::size_t row = 0; row < lost.size(); ++row) {
        std::uint16_t value = 0;
        for (std::size_t j = 0; j < exponents.size(); ++j)
            value ^= CGaloisField16::Multiply(rows[row][j], recovery[j]);
        for (std::size_t p = 0; p < present.size(); ++p)
            value ^= CGaloisField16::Multiply(rows[row][lost.size() + p], words[present[p]]);
        EXPECT_EQ(value, words[lost[row]]) << "lost word " << lost[row];
    }
}

}  // namespace
}  // namespace zandrel
