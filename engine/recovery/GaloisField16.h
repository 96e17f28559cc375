#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel {

// The field of 65536 elements that the recovery code computes in: 16-bit words, added by exclusive or and
// multiplied modulo the polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B), with 2 as its generator.
class CGaloisField16 {
public:
    // How a run of words is multiplied: the plain tables, or the processor's vector instructions.
    enum class Path { Plain, Ssse3, Avx2 };

    // The number of elements but zero: the order of the generator.
    static constexpr std::uint32_t kOrder = 65535;

    // The product of two elements.
    static std::uint16_t Multiply(std::uint16_t left, std::uint16_t right);

    // The quotient of two elements; the divisor is not zero.
    static std::uint16_t Divide(std::uint16_t dividend, std::uint16_t divisor);

    // The element raised to a power; zero to the power zero is one.
    static std::uint16_t Power(std::uint16_t base, std::uint32_t exponent);

    // The generator 2 raised to a power.
    static std::uint16_t Exp(std::uint32_t exponent);

    // The power of the generator that gives the element, which is not zero.
    static std::uint32_t Log(std::uint16_t element);

    // The fastest path this processor has.
    static Path BestPath();

    // Whether this processor can take a path.
    static bool HasPath(Path path);

    // Adds factor times the source words to the target words, both little-endian 16-bit words, length
    // bytes long (even), on the fastest path.
    static void MultiplyAdd(std::uint16_t factor, const unsigned char* source, unsigned char* target,
                            std::size_t length);

    // As MultiplyAdd, on the path given, which this processor must have.
    static void MultiplyAddOn(Path path, std::uint16_t factor, const unsigned char* source, unsigned char* target,
                              std::size_t length);
};

}  // namespace zandrel
