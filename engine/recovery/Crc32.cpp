/*
 * Computes a CRC-32 with tables made on first use. Add takes eight bytes at a step and the rest
 * singly, and carries the register between calls in m_state, so the way the bytes are split among
 * calls does not change the result.
 */
#include "engine/recovery/Crc32.h"

#include "engine/recovery/ZeroRun.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zandrel {

namespace {

// Eight tables: the first is the classic one for a byte; table k gives a byte's effect k bytes further on.
struct CCrcTables {
    std::array<std::array<std::uint32_t, 256>, 8> table{};

    CCrcTables()
    {
        for (std::uint32_t value = 0; value < 256; ++value) {
            // For the value 0x80, seven shifts leave 1 and the eighth gives 0xEDB88320.
            std::uint32_t crc = value;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            table[0][value] = crc;
        }
        for (std::uint32_t value = 0; value < 256; ++value)
            for (int step = 1; step < 8; ++step)
                table[step][value] = (table[step - 1][value] >> 8) ^ table[0][table[step - 1][value] & 0xFF];
    }
};

const CCrcTables& Tables()
{
    static const CCrcTables tables;
    return tables;
}

}  // namespace

void CCrc32::Add(const void* bytes, std::size_t length)
{
    const auto& table = Tables().table;
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = m_state;
    while (length >= 8) {
        // Joined byte by byte, so neither the machine's byte order nor the data's alignment
        // matters. The register is four bytes wide and so touches only these four.
        const std::uint32_t first =
            crc ^ (static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                   static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
        // The first byte has seven more after it in the step and takes table 7; the last has none
        // and takes table 0.
        crc = table[7][first & 0xFF] ^ table[6][(first >> 8) & 0xFF] ^ table[5][(first >> 16) & 0xFF] ^
              table[4][first >> 24] ^ table[3][data[4]] ^ table[2][data[5]] ^ table[1][data[6]] ^ table[0][data[7]];
        data += 8;
        length -= 8;
    }
    while (length-- > 0)
        crc = (crc >> 8) ^ table[0][(crc ^ *data++) & 0xFF];
    m_state = crc;
}

void CCrc32::AddZeros(std::uint64_t count)
{
    AddZeroRun(*this, count);
}

}  // namespace zandrel
