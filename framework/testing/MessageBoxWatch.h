#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Notes each message box of the platform that opens while it lives; a box still open after the patience is answered No,
// so that a box that should have closed by itself fails the test instead of holding it for ever.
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

    // The backend's own watching, which notes what it sees through the two calls below.
    class CWatcher;

    // Notes a box's text as the box is shown.
    void NoteText(std::string text) { m_texts.push_back(std::move(text)); }

    // Notes a box that was still open after the patience.
    void NoteBoxLeftOpen() { ++m_boxesLeftOpen; }

private:
    std::unique_ptr<CWatcher> m_watcher;
    std::vector<std::string> m_texts;
    int m_boxesLeftOpen = 0;
};
