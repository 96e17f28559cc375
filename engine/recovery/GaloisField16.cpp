/*
 * Does arithmetic on 16-bit field elements, where adding is xor and a product is reduced by
 * kPolynomial. Single products, quotients and powers go through tables of powers and logarithms
 * made on first use. MultiplyAdd instead works on buffers of little-endian words, xoring the
 * factor times each source word into the target on the path that BestPath chose. The vector paths
 * take whole blocks and leave the tail to MultiplyAddPlain, and every path gives the same bytes.
 */
#include "engine/recovery/GaloisField16.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Guards the intrinsics, the vector functions and the cases that name them; without it HasPath
// denies both vector paths and MultiplyAddOn falls back to the plain one.
#define ZANDREL_VECTOR_PATHS 1
#include <immintrin.h>
#endif

namespace zandrel {

namespace {

// Stands for x^16 + x^12 + x^3 + x + 1. Bit 16 is included, so the xor after a shift also clears
// the bit that overflowed.
constexpr std::uint32_t kPolynomial = 0x1100B;

// The bytes below which the plain path multiplies word by word rather than filling its two tables.
constexpr std::size_t kShortRunLength = 1024;

// The powers of the generator and their logarithms, made once.
struct CFieldTables {
    // Two periods of the powers, so that the sum of two logarithms, at most 2 * kOrder - 2, is an
    // index without a modulo.
    std::array<std::uint16_t, 2 * CGaloisField16::kOrder> exp{};
    // Zero has no logarithm; its entry stays 0, the same as that of one, so zeros must be handled
    // before a lookup.
    std::array<std::uint32_t, 65536> log{};

    CFieldTables()
    {
        std::uint32_t value = 1;
        for (std::uint32_t power = 0; power < CGaloisField16::kOrder; ++power) {
            exp[power] = static_cast<std::uint16_t>(value);
            exp[power + CGaloisField16::kOrder] = static_cast<std::uint16_t>(value);
            log[value] = power;
            value <<= 1;
            // Doubling 0x8000 gives 0x10000, which the xor brings back to 0x100B.
            if (value & 0x10000)
                value ^= kPolynomial;
        }
    }
};

// The static local is built by the first call, and the language has concurrent first calls wait
// for it.
const CFieldTables& Tables()
{
    static const CFieldTables tables;
    return tables;
}

// The factor times x^0 to x^15: by linearity, the product with any word is the sum of those its bits pick.
struct CShiftedFactors {
    std::uint16_t value[16];

    explicit CShiftedFactors(std::uint16_t factor)
    {
        std::uint32_t product = factor;
        for (int bit = 0; bit < 16; ++bit) {
            value[bit] = static_cast<std::uint16_t>(product);
            product <<= 1;
            if (product & 0x10000)
                product ^= kPolynomial;
        }
    }
};

// Fills a table of the products of the factor with every value of count bits starting at the bit given.
void FillProducts(const CShiftedFactors& shifted, int firstBit, int count, std::uint16_t* table)
{
    table[0] = 0;
    for (std::uint32_t value = 1; value < (1u << count); ++value) {
        const int lowest = __builtin_ctz(value);
        // Clearing the lowest set bit gives a smaller value whose product is already in the table,
        // so an entry costs one xor. Entry 6 is entry 4 xor the factor shifted by firstBit + 1.
        table[value] = static_cast<std::uint16_t>(table[value & (value - 1)] ^ shifted.value[firstBit + lowest]);
    }
}

// The sixteen products of the factor with each value of one four-bit part of a word, for each of the
// four parts, split into their low and high bytes: the tables the vector paths look up with a shuffle.
struct CNibbleTables {
    // The aligned loads need every row of sixteen bytes to start at a multiple of 16.
    alignas(32) unsigned char low[4][16];
    alignas(32) unsigned char high[4][16];

    explicit CNibbleTables(std::uint16_t factor)
    {
        const CShiftedFactors shifted(factor);
        for (int part = 0; part < 4; ++part) {
            std::uint16_t products[16];
            // Part 0 is the lowest four bits of a word; part 2 covers bits 8 to 11.
            FillProducts(shifted, 4 * part, 4, products);
            for (int value = 0; value < 16; ++value) {
                low[part][value] = static_cast<unsigned char>(products[value] & 0xFF);
                high[part][value] = static_cast<unsigned char>(products[value] >> 8);
            }
        }
    }
};

// Handles whole words only: an odd last byte of the target stays as it is. A factor of zero would
// add nothing, and it has no logarithm for the short way below.
void MultiplyAddPlain(std::uint16_t factor, const unsigned char* source, unsigned char* target, std::size_t length)
{
    if (factor == 0 || length < 2)
        return;
    // A short run, such as the tail the vector paths leave, costs less word by word than the tables would.
    if (length < kShortRunLength) {
        const CFieldTables& tables = Tables();
        const std::uint32_t factorLog = tables.log[factor];
        for (std::size_t index = 0; index + 1 < length; index += 2) {
            const std::uint16_t word = static_cast<std::uint16_t>(source[index] | source[index + 1] << 8);
            // A zero word adds nothing, and its entry in log is no logarithm.
            if (word == 0)
                continue;
            const std::uint16_t product = tables.exp[factorLog + tables.log[word]];
            target[index] ^= static_cast<unsigned char>(product & 0xFF);
            target[index + 1] ^= static_cast<unsigned char>(product >> 8);
        }
        return;
    }
    // Two tables of 256 products, for a word's low and high byte, which stay in the first-level cache.
    const CShiftedFactors shifted(factor);
    std::uint16_t lowTable[256];
    std::uint16_t highTable[256];
    FillProducts(shifted, 0, 8, lowTable);
    FillProducts(shifted, 8, 8, highTable);
    for (std::size_t index = 0; index + 1 < length; index += 2) {
        // The word 0x1234 is 0x34 xor 0x1200, so its product is lowTable[0x34] xor
        // highTable[0x12].
        const std::uint16_t product = lowTable[source[index]] ^ highTable[source[index + 1]];
        target[index] ^= static_cast<unsigned char>(product & 0xFF);
        target[index + 1] ^= static_cast<unsigned char>(product >> 8);
    }
}

#ifdef ZANDREL_VECTOR_PATHS

// Compiled for SSSE3 whatever the rest of the program targets, so it may run only where HasPath
// has found that support. Source and target need no alignment.
__attribute__((target("ssse3"))) void MultiplyAddSsse3(std::uint16_t factor, const unsigned char* source,
                                                       unsigned char* target, std::size_t length)
{
    if (factor == 0)
        return;
    const CNibbleTables tables(factor);
    __m128i low[4];
    __m128i high[4];
    for (int part = 0; part < 4; ++part) {
        low[part] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[part]));
        high[part] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[part]));
    }
    const __m128i mask = _mm_set1_epi8(0x0F);
    // Gathers the low bytes of eight words in the first half and their high bytes in the second.
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    std::size_t index = 0;
    // A block is sixteen words, so that their low bytes fill one register and their high bytes
    // another.
    for (; index + 32 <= length; index += 32) {
        const __m128i first =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + index)), split);
        const __m128i second =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + index + 16)), split);
        const __m128i lowBytes = _mm_unpacklo_epi64(first, second);
        const __m128i highBytes = _mm_unpackhi_epi64(first, second);
        // The shift works on 16-bit units and drags bits in from the neighbouring byte, which the
        // mask removes. It also keeps each index below 16, as the shuffle needs. The word 0xABCD
        // gives the parts D, C, B and A, in the order of the tables.
        const __m128i parts[4] = {_mm_and_si128(lowBytes, mask), _mm_and_si128(_mm_srli_epi16(lowBytes, 4), mask),
                                  _mm_and_si128(highBytes, mask), _mm_and_si128(_mm_srli_epi16(highBytes, 4), mask)};
        __m128i productLow = _mm_setzero_si128();
        __m128i productHigh = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            // Each shuffle is sixteen lookups at once, and the xor adds up the products of the
            // four parts.
            productLow = _mm_xor_si128(productLow, _mm_shuffle_epi8(low[part], parts[part]));
            productHigh = _mm_xor_si128(productHigh, _mm_shuffle_epi8(high[part], parts[part]));
        }
        __m128i* out = reinterpret_cast<__m128i*>(target + index);
        // Interleaving puts each low product byte before its high one again: the first eight words
        // here, the other eight in the next store.
        _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(productLow, productHigh)));
        _mm_storeu_si128(out + 1, _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(productLow, productHigh)));
    }
    // Fewer than 32 bytes are left, so this takes the word by word way.
    MultiplyAddPlain(factor, source + index, target + index, length - index);
}

// A table of sixteen bytes in both halves of a 256-bit register.
__attribute__((target("avx2"))) inline __m256i BroadcastTable(const unsigned char* table)
{
    // The 256-bit shuffle looks up within each 128-bit lane, so each lane needs its own copy.
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// Works as MultiplyAddSsse3 does, on 32 words at a time, and may run only where the processor has
// AVX2.
__attribute__((target("avx2"))) void MultiplyAddAvx2(std::uint16_t factor, const unsigned char* source,
                                                     unsigned char* target, std::size_t length)
{
    if (factor == 0)
        return;
    const CNibbleTables tables(factor);
    const __m256i low0 = BroadcastTable(tables.low[0]);
    const __m256i low1 = BroadcastTable(tables.low[1]);
    const __m256i low2 = BroadcastTable(tables.low[2]);
    const __m256i low3 = BroadcastTable(tables.low[3]);
    const __m256i high0 = BroadcastTable(tables.high[0]);
    const __m256i high1 = BroadcastTable(tables.high[1]);
    const __m256i high2 = BroadcastTable(tables.high[2]);
    const __m256i high3 = BroadcastTable(tables.high[3]);
    const __m256i mask = _mm256_set1_epi8(0x0F);
    // In each 128-bit lane: the low bytes of eight words first, their high bytes second. The lanes stay
    // apart through the lookups and are woven back into their own places.
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                           14, 1, 3, 5, 7, 9, 11, 13, 15);
    std::size_t index = 0;
    for (; index + 64 <= length; index += 64) {
        const __m256i first =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + index)), split);
        const __m256i second =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + index + 32)), split);
        // The unpacking joins lanes of the same side: the lower lane now holds words 0 to 7 and 16
        // to 23, the upper one 8 to 15 and 24 to 31. The byte interleaving at the end undoes this,
        // giving words 0 to 15 and then 16 to 31, so no permutation across lanes is needed.
        const __m256i lowBytes = _mm256_unpacklo_epi64(first, second);
        const __m256i highBytes = _mm256_unpackhi_epi64(first, second);
        const __m256i part0 = _mm256_and_si256(lowBytes, mask);
        const __m256i part1 = _mm256_and_si256(_mm256_srli_epi16(lowBytes, 4), mask);
        const __m256i part2 = _mm256_and_si256(highBytes, mask);
        const __m256i part3 = _mm256_and_si256(_mm256_srli_epi16(highBytes, 4), mask);
        const __m256i productLow =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(low0, part0), _mm256_shuffle_epi8(low1, part1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(low2, part2), _mm256_shuffle_epi8(low3, part3)));
        const __m256i productHigh =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(high0, part0), _mm256_shuffle_epi8(high1, part1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(high2, part2), _mm256_shuffle_epi8(high3, part3)));
        __m256i* out = reinterpret_cast<__m256i*>(target + index);
        _mm256_storeu_si256(out,
                            _mm256_xor_si256(_mm256_loadu_si256(out), _mm256_unpacklo_epi8(productLow, productHigh)));
        _mm256_storeu_si256(
            out + 1, _mm256_xor_si256(_mm256_loadu_si256(out + 1), _mm256_unpackhi_epi8(productLow, productHigh)));
    }
    MultiplyAddPlain(factor, source + index, target + index, length - index);
}

#endif

}  // namespace

// Adds logarithms: 2 times 0x8000 has 1 + 15 = 16, and exp[16] is 0x100B.
std::uint16_t CGaloisField16::Multiply(std::uint16_t left, std::uint16_t right)
{
    if (left == 0 || right == 0)
        return 0;
    const CFieldTables& tables = Tables();
    return tables.exp[tables.log[left] + tables.log[right]];
}

// The divisor must not be zero, which has no logarithm.
std::uint16_t CGaloisField16::Divide(std::uint16_t dividend, std::uint16_t divisor)
{
    if (dividend == 0)
        return 0;
    const CFieldTables& tables = Tables();
    // Adding kOrder, a full period, keeps the unsigned index from going below zero when the
    // divisor has the larger logarithm. One divided by 2 reads exp[kOrder - 1].
    return tables.exp[tables.log[dividend] + kOrder - tables.log[divisor]];
}

std::uint16_t CGaloisField16::Power(std::uint16_t base, std::uint32_t exponent)
{
    // Tested before the base, so zero to the power of zero is one.
    if (exponent == 0)
        return 1;
    if (base == 0)
        return 0;
    const CFieldTables& tables = Tables();
    // The product of a logarithm and a 32-bit exponent can pass 32 bits, so it is formed in 64
    // before the reduction.
    const std::uint64_t power = static_cast<std::uint64_t>(tables.log[base]) * exponent % kOrder;
    return tables.exp[static_cast<std::size_t>(power)];
}

// Takes any exponent, since the powers repeat after kOrder.
std::uint16_t CGaloisField16::Exp(std::uint32_t exponent)
{
    return Tables().exp[exponent % kOrder];
}

// Gives 0 for zero as well as for one, so a caller must tell them apart beforehand.
std::uint32_t CGaloisField16::Log(std::uint16_t element)
{
    return Tables().log[element];
}

// Asks the processor at run time, as the build alone does not tell what the machine supports.
bool CGaloisField16::HasPath(Path path)
{
    switch (path) {
    case Path::Plain: return true;
#ifdef ZANDREL_VECTOR_PATHS
    case Path::Ssse3: return __builtin_cpu_supports("ssse3");
    case Path::Avx2: return __builtin_cpu_supports("avx2");
#else
    case Path::Ssse3:
    case Path::Avx2: return false;
#endif
    }
    return false;
}

CGaloisField16::Path CGaloisField16::BestPath()
{
    // Chosen once, widest first, and kept for the rest of the run.
    static const Path best = HasPath(Path::Avx2) ? Path::Avx2 : HasPath(Path::Ssse3) ? Path::Ssse3 : Path::Plain;
    return best;
}

void CGaloisField16::MultiplyAdd(std::uint16_t factor, const unsigned char* source, unsigned char* target,
                                 std::size_t length)
{
    MultiplyAddOn(BestPath(), factor, source, target, length);
}

// The caller must have made sure with HasPath that the processor supports the path, because it is
// not checked here and an unsupported instruction would end the program.
void CGaloisField16::MultiplyAddOn(Path path, std::uint16_t factor, const unsigned char* source, unsigned char* target,
                                   std::size_t length)
{
    switch (path) {
#ifdef ZANDREL_VECTOR_PATHS
    case Path::Avx2: MultiplyAddAvx2(factor, source, target, length); return;
    case Path::Ssse3: MultiplyAddSsse3(factor, source, target, length); return;
#endif
    default: MultiplyAddPlain(factor, source, target, length); return;
    }
}

}  // namespace zandrel
