#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <utility>

namespace zandrel::testing {

// Feeds a named pipe with the bytes from another thread, as a program writing into it would.
class CPipeWriter {
public:
    CPipeWriter(const std::string& path, std::string bytes)
        : m_thread([path, bytes = std::move(bytes)] {
              // A run that stops reading early closes the pipe: the next write fails, without a signal.
              std::signal(SIGPIPE, SIG_IGN);
              const int pipe = ::open(path.c_str(), O_WRONLY);
              for (std::size_t done = 0; pipe >= 0 && done < bytes.size();) {
                  const ssize_t written = ::write(pipe, bytes.data() + done, bytes.size() - done);
                  if (written <= 0)
                      break;
                  done += static_cast<std::size_t>(written);
              }
              ::close(pipe);
          })
    {
    }
    ~CPipeWriter()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Waits for the writer where the run read the pipe only in part, or not at all: a reader that
    // reads nothing stands in, so that the writer opens and ends.
    void FinishUnread(const std::string& path)
    {
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    std::thread m_thread;
};

}  // namespace zandrel::testing
