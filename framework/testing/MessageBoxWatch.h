#pragma once

#include <memory>
#include <string>
#include <vector>

// Notes each message box of the platform that opens while it lives, for tests on Qt's offscreen
// platform; a box still open after the patience is answered No, so that a box that should have closed
// by itself fails the test instead of holding it for ever.
class CMessageBoxWatch {
public:
    explicit CMessageBoxWatch(int patienceSeconds = 30);
    ~CMessageBoxWatch();
    CMessageBoxWatch(const CMessageBoxWatch&) = delete;
    CMessageBoxWatch& operator=(const CMessageBoxWatch&) = delete;

    // The text of each box that opened, in order.
    const std::vector<std::string>& Texts() const { return m_texts; }

    // The number of boxes that were still open after the patience.
    int BoxesLeftOpen() const { return m_boxesLeftOpen; }

    // True while a message box of the platform is shown.
    static bool IsAnyOpen();

private:
    class CShowFilter;

    std::unique_ptr<CShowFilter> m_filter;
    std::vector<std::string> m_texts;
    int m_boxesLeftOpen = 0;
};
