#include "engine/recovery/Md5.h"

#include "engine/recovery/ZeroRun.h"


// What every platform's digest shares: the system's part is in the platform's own file.

namespace zandrel {

CMd5Digest CMd5::Of(const void* bytes, std::size_t length)
{
    CMd5 digest;
    digest.Add(bytes, length);
    return digest.Finish();
}

void CMd5::AddZeros(std::uint64_t count)
{
    AddZeroRun(*this, count);
}

}  // namespace zandrel
