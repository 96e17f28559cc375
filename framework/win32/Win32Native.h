#pragma once

// The Win32 calls that the backend makes outside its dialog windows, with plain C++ types, so that the
// backend's classes never see windows.h and its macros never meet the framework's own names.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// A window handle as an opaque pointer.
using WindowHandle = void*;

// UTF-8 to UTF-16, bytes that are not UTF-8 becoming U+FFFD.
std::wstring ToWide(std::string_view text);

// UTF-16 to UTF-8.
std::string ToUtf8(std::wstring_view text);

// The full path of the running program, UTF-8, with "/" between its parts.
std::string ExecutablePath();

// A system metric, as GetSystemMetrics gives it.
int SystemMetric(int index);

// True when the virtual key is held down.
bool IsKeyDown(int virtualKey);

// The window with the keyboard focus, the active window and the top-level window holding a window.
WindowHandle FocusWindow();
WindowHandle ActiveWindow();
WindowHandle TopLevelOf(WindowHandle window);

// Shows a message box and returns the button that closed it.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type);

// The settings and result of the system's Open dialog, in UTF-8.
struct COpenFileRequest {
    WindowHandle owner = nullptr;
    bool oldSize = false;               // the caller asked with the size of the first version of the settings
    std::string filter;                 // NUL-separated pairs of names and patterns, ended by a NUL
    unsigned filterIndex = 0;
    std::string initialFile;
    std::string initialFolder;          // empty: the system chooses
    bool hasInitialFolder = false;
    std::string title;
    bool hasTitle = false;
    std::uint32_t flags = 0;
    std::string defaultExtension;
    bool hasDefaultExtension = false;
    std::string chosenPath;             // out
    std::string chosenTitle;            // out
};

// Shows the system's Open dialog; true when the user chose a file.
bool ShowOpenFileDialog(COpenFileRequest& request);

// Opens a document or URL with the program the system associates with it; false when that fails.
bool OpenDocument(WindowHandle owner, const std::string& target);

// Makes this thread the one that handles the windows' messages, and ends that.
void StartWindowThread();
void StopWindowThread();

// Runs the call on the windows' thread and returns once it has run; on that thread, at once.
void CallOnWindowThread(const std::function<void()>& call);

// Runs the job on a thread of its own while this thread handles messages: started first, then tick
// every tickMilliseconds, until the job has ended; an exception of the job comes out here.
void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                  const std::function<void()>& started);

// Blocks a window's input but for the requests to close it (Escape, Alt+F4, the frame's buttons), or
// lets it all through again.
void SetWindowBusy(WindowHandle window, bool busy);

// Fetches and dispatches messages until the flag is set, letting the dialog manager handle the keys of
// the dialog each message is for. A WM_QUIT is put back and ends the wait too.
void RunMessagesUntil(const bool& ended);

// Wakes the message loop of this thread so that it looks at its flag again.
void WakeMessageLoop();

}  // namespace win32
