#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <thread>

// A named pipe that a thread of its own fills slowly, so that a run reading it lasts as long as the test
// wants: made at the path, written in blocks of the size every 20 ms until Stop.
class CSlowPipeWriter {
public:
    CSlowPipeWriter(std::filesystem::path path, std::size_t blockSize);
    ~CSlowPipeWriter();
    CSlowPipeWriter(const CSlowPipeWriter&) = delete;
    CSlowPipeWriter& operator=(const CSlowPipeWriter&) = delete;

    // True when the pipe was made and its writer started.
    bool IsMade() const { return m_writer.joinable(); }

    // Stops the writing and waits for the writer, also one still waiting for a reader to open the pipe.
    void Stop();

private:
    std::filesystem::path m_path;
    std::atomic<bool> m_writing{true};
    std::thread m_writer;
};
