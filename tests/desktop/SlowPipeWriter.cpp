/*
 * Feeds a named pipe from a thread, which waits in its open until a reader comes. Stop clears the
 * flag and joins the thread; the destructor calls it too, and a second call finds nothing to join.
 * If the pipe cannot be made, no thread is started.
 */
#include "tests/desktop/SlowPipeWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

CSlowPipeWriter::CSlowPipeWriter(std::filesystem::path path, std::size_t blockSize) : m_path(std::move(path))
{
    if (::mkfifo(m_path.c_str(), 0600) != 0)
        return;
    m_writer = std::thread([this, blockSize] {
        const int pipe = ::open(m_path.c_str(), O_WRONLY);
        if (pipe < 0)
            return;
        const std::string block(blockSize, 'z');
        while (m_writing.load()) {
            if (::write(pipe, block.data(), block.size()) < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(pipe);
    });
}

CSlowPipeWriter::~CSlowPipeWriter()
{
    Stop();
}

void CSlowPipeWriter::Stop()
{
    if (!m_writer.joinable())
        return;
    m_writing.store(false);
    // A writer still waiting for the program to open the pipe is let go by opening it here.
    const int reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    // The read end is closed only after this, so that the writer has a reader until it is done.
    m_writer.join();
    if (reader >= 0)
        ::close(reader);
}
