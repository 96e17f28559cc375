// The least a split can do: for each piece, create it, have the kernel copy (or share) its stretch of
// the source, and close it. No naming rule, no checks, no log: the bench's physical limit.
//
// Usage: floor SOURCE PIECE-BYTES OUTPUT-PREFIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor SOURCE PIECE-BYTES OUTPUT-PREFIX\n");
        return 2;
    }
    const int source = ::open(argv[1], O_RDONLY);
    struct stat status {};
    if (source < 0 || ::fstat(source, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long long pieceBytes = std::atoll(argv[2]);
    long long offset = 0;
    for (int piece = 0; offset < status.st_size; ++piece) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%05d", piece);
        const std::string name = std::string(argv[3]) + suffix;
        const int output = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (output < 0) {
            std::perror(name.c_str());
            return 1;
        }
        long long left = std::min<long long>(pieceBytes, status.st_size - offset);
        while (left > 0) {
            loff_t in = offset;
            const ssize_t copied = ::copy_file_range(source, &in, output, nullptr, left, 0);
            if (copied <= 0) {
                std::perror(name.c_str());
                return 1;
            }
            offset += copied;
            left -= copied;
        }
        if (::close(output) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    return 0;
}
