#pragma once

#include "framework/platform/PlatformServices.h"

#include <functional>
#include <memory>
#include <string>

struct CDialogTemplate;
class CPlatformWindow;
class CWindowReceiver;

// The windowing platform under the framework: it makes dialog windows, runs their modal loops and
// supplies the picker, message box and help engine. One backend implements it per platform.
class CPlatform {
public:
    virtual ~CPlatform() = default;

    // Starts the platform for a program of this name; prints one line and returns false when it cannot.
    static bool Start(const std::string& programName);

    // Ends the platform started by Start.
    static void Stop();

    // The platform started by Start.
    static CPlatform& Current();

    // The extension of help files on this platform, with its ".".
    virtual std::string HelpFileExtension() const = 0;

    // Makes the window of a dialog from its template, hidden, owned by the owner's window (or by none);
    // the receiver gets its messages.
    virtual std::unique_ptr<CPlatformWindow> CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                                CWindowReceiver& receiver, CPlatformWindow* owner) = 0;

    // Runs the job on a thread of its own and handles messages until it has ended, calling tick every
    // tickMilliseconds. Once the job has ended, calls ended on this thread from whichever loop handles the
    // messages then (a message box's too), after the messages posted before the end, and returns as soon
    // as the loops nested in its own have ended. An exception of the job comes out here.
    virtual void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                              const std::function<void()>& ended) = 0;

    // Runs the call on the thread that handles the windows' messages and returns once it has run; from
    // that thread itself it runs the call at once.
    virtual void CallOnWindowThread(const std::function<void()>& call) = 0;

    // A system metric such as SM_CXICON.
    virtual int GetSystemMetrics(int index) const = 0;

    // True when the key (VK_SHIFT, VK_CONTROL or VK_MENU) was held with the key being handled.
    virtual bool IsKeyDown(int virtualKey) const = 0;

    // The program's window in use: the one with the keyboard focus, else the active one, else the
    // topmost one that takes input; null when there is none.
    virtual CWindowReceiver* WindowInUse() const = 0;

    // Makes the folder that holds the file at the whole picked path the process's current folder, as the
    // platform's own Open-file dialog does, finding the folder by the platform's rules for paths ("/" on
    // Linux; on Windows "\" or "/", drive roots and UNC paths); a path without a folder leaves the
    // current folder as it is.
    virtual void EnterFolderOf(const std::string& path) = 0;

    // The services in use: the platform's own, or the ones a test put in their place.
    const CPlatformServices& Services() const { return m_services; }

    // The platform's own services.
    const CPlatformServices& StandardServices() const { return m_standardServices; }

protected:
    // Makes the services the platform's own and the ones in use; each backend calls it once as it starts.
    void SetStandardServices(const CPlatformServices& services);

private:
    friend class CScopedServices;

    // Puts the services in use and returns the ones they replace.
    CPlatformServices ReplaceServices(const CPlatformServices& services);

    CPlatformServices m_standardServices;
    CPlatformServices m_services;
};

// Makes the platform of this build; each backend defines it.
std::unique_ptr<CPlatform> AfxCreatePlatform(const std::string& programName);
