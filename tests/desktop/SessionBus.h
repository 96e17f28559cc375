#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// A D-Bus session bus of the test's own (dbus-daemon --session) on a socket in a folder of the test, so
// that the programs it starts neither reach the bus of the desktop the tests run in nor have libdbus
// start one that writes under their home folder. Services the bus starts on demand (the accessibility
// bus among them) see the display given and a home folder of their own, apart from the program's.
class CSessionBus {
public:
    CSessionBus(const std::filesystem::path& folder, const std::string& display);
    ~CSessionBus();
    CSessionBus(const CSessionBus&) = delete;
    CSessionBus& operator=(const CSessionBus&) = delete;

    // The bus's address, as DBUS_SESSION_BUS_ADDRESS takes it; empty when the bus did not start.
    const std::string& Address() const { return m_address; }

    // The variable that points a program to this bus.
    std::string Variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }

private:
    pid_t m_daemon = -1;
    std::string m_address;
};
