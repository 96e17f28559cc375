#pragma once

#include <cstdint>
#include <vector>

namespace zandrel {

// The Reed-Solomon code of the recovery files: input slice i has the constant 2^n(i), where n(i) is the
// i-th power that shares no factor with 65535, and the recovery slice of exponent e holds the sum over
// the input slices of constant^e times the slice. Also solves for lost input slices.
class CRecoveryMatrix {
public:
    // The most input slices a set can have: as many as there are powers sharing no factor with 65535.
    static constexpr std::uint32_t kMaximumInputSlices = 32768;

    // The most recovery slices a set can have: exponents below 65535.
    static constexpr std::uint32_t kMaximumRecoverySlices = 65535;

    // The constants of the first count input slices.
    static std::vector<std::uint16_t> InputConstants(std::uint32_t count);

    // The factor by which an input slice of this constant is added into the recovery slice of the exponent.
    static std::uint16_t Factor(std::uint16_t constant, std::uint32_t exponent);

    // Finds the factors that rebuild the lost input slices from the recovery slices of the exponents given
    // (as many as there are lost slices) and the input slices that are still there. The result has one row
    // per lost slice, in their order: first the factors of the recovery slices, in the order given, then
    // those of the present slices, in their order. Returns false when these recovery slices cannot
    // separate the lost ones.
    static bool SolveForLost(const std::vector<std::uint16_t>& constants, const std::vector<std::uint32_t>& lost,
                             const std::vector<std::uint32_t>& present, const std::vector<std::uint32_t>& exponents,
                             std::vector<std::vector<std::uint16_t>>& rows);
};

}  // namespace zandrel
