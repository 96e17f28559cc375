/*
 * Computes the factors by which slices are combined; no slice data passes through here.
 * InputConstants gives the input slices their constants, Factor raises one to a recovery slice's
 * exponent, and SolveForLost inverts a matrix of such powers. No state is kept between calls, so
 * SolveForLost must be given the same constants the recovery slices were made with.
 */
#include "engine/recovery/RecoveryMatrix.h"

#include "engine/recovery/GaloisField16.h"

#include <numeric>

namespace zandrel {

// Powers 1, 2, 4 and 7 come first and give 2, 4, 16 and 128. Only 32768 powers qualify, so a
// larger count still returns just that many.
std::vector<std::uint16_t> CRecoveryMatrix::InputConstants(std::uint32_t count)
{
    std::vector<std::uint16_t> constants;
    constants.reserve(count);
    // Powers that share a factor with 65535 (3, 5, 17 or 257) give constants of a smaller order, which
    // would make some recovery slices equal; they are skipped.
    for (std::uint32_t power = 1; constants.size() < count && power < CGaloisField16::kOrder; ++power)
        if (std::gcd(power, CGaloisField16::kOrder) == 1)
            constants.push_back(CGaloisField16::Exp(power));
    return constants;
}

// Exponent 0 gives 1 for every constant, which makes that recovery slice the plain exclusive or of
// the input slices.
std::uint16_t CRecoveryMatrix::Factor(std::uint16_t constant, std::uint32_t exponent)
{
    return CGaloisField16::Power(constant, exponent);
}

// The indexes in lost and present are not checked against constants. A false result leaves rows
// untouched.
bool CRecoveryMatrix::SolveForLost(const std::vector<std::uint16_t>& constants, const std::vector<std::uint32_t>& lost,
                                   const std::vector<std::uint32_t>& present,
                                   const std::vector<std::uint32_t>& exponents,
                                   std::vector<std::vector<std::uint16_t>>& rows)
{
    const std::size_t size = lost.size();
    if (exponents.size() != size)
        return false;
    // Recovery slice j, less the present slices' part, is the sum over the lost slices k of
    // constant_k^e_j times slice k: a square system, inverted by Gauss-Jordan elimination.
    std::vector<std::vector<std::uint16_t>> matrix(size, std::vector<std::uint16_t>(size));
    std::vector<std::vector<std::uint16_t>> inverse(size, std::vector<std::uint16_t>(size, 0));
    for (std::size_t row = 0; row < size; ++row) {
        for (std::size_t column = 0; column < size; ++column)
            matrix[row][column] = Factor(constants[lost[column]], exponents[row]);
        inverse[row][row] = 1;
    }
    for (std::size_t column = 0; column < size; ++column) {
        std::size_t pivot = column;
        while (pivot < size && matrix[pivot][column] == 0)
            ++pivot;
        // Without a pivot the system has no single solution. With exponents 0 and 3, the constants
        // 2^2 and 2^21847 both give the factors 1 and 2^6, since 21847 * 3 = 65535 + 6. A slice or
        // exponent listed twice ends here too.
        if (pivot == size)
            return false;
        // Each row step is done to both matrices, so inverse is complete once matrix has become
        // the identity.
        std::swap(matrix[pivot], matrix[column]);
        std::swap(inverse[pivot], inverse[column]);
        const std::uint16_t scale = CGaloisField16::Divide(1, matrix[column][column]);
        for (std::size_t index = 0; index < size; ++index) {
            matrix[column][index] = CGaloisField16::Multiply(matrix[column][index], scale);
            inverse[column][index] = CGaloisField16::Multiply(inverse[column][index], scale);
        }
        for (std::size_t row = 0; row < size; ++row) {
            // Copied first, because the loop below zeroes matrix[row][column] while later columns
            // still need the factor.
            const std::uint16_t factor = matrix[row][column];
            if (row == column || factor == 0)
                continue;
            for (std::size_t index = 0; index < size; ++index) {
                matrix[row][index] ^= CGaloisField16::Multiply(factor, matrix[column][index]);
                inverse[row][index] ^= CGaloisField16::Multiply(factor, inverse[column][index]);
            }
        }
    }
    // Lost slice k = sum_j inverse[k][j] * (recovery_j + sum_p constant_p^e_j * slice_p): in this field
    // subtracting is adding.
    rows.assign(size, std::vector<std::uint16_t>(size + present.size(), 0));
    for (std::size_t row = 0; row < size; ++row)
        for (std::size_t j = 0; j < size; ++j)
            rows[row][j] = inverse[row][j];
    std::vector<std::uint16_t> factors(size);
    for (std::size_t p = 0; p < present.size(); ++p) {
        for (std::size_t j = 0; j < size; ++j)
            factors[j] = Factor(constants[present[p]], exponents[j]);
        for (std::size_t row = 0; row < size; ++row) {
            std::uint16_t sum = 0;
            for (std::size_t j = 0; j < size; ++j)
                sum ^= CGaloisField16::Multiply(inverse[row][j], factors[j]);
            rows[row][size + p] = sum;
        }
    }
    return true;
}

}  // namespace zandrel
