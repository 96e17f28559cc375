#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zandrel::testing {

// Ends any wait on the named pipes once a test has had a minute, far longer than a run needs even on a
// busy machine: a run that waits on one for ever then goes on and fails its test instead of hanging it.
class CPipeWaitBreaker {
public:
    explicit CPipeWaitBreaker(std::vector<std::string> pipes)
        : m_thread([this, pipes = std::move(pipes)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!m_done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (m_done)
                  return;
              m_broke = true;
              for (const std::string& pipe : pipes) {
                  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
                  ::close(writer);
                  ::close(reader);
              }
          })
    {
    }
    ~CPipeWaitBreaker() { Finish(); }

    // Tells the breaker the run has ended; returns whether the run was still waiting when it had to
    // end the wait itself.
    bool Finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_broke;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_broke{false};
    std::thread m_thread;
};

}  // namespace zandrel::testing
