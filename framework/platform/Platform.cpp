/*
 * Holds the process's one platform, which Start makes, Current hands out and Stop destroys, and
 * swaps the services in use.
 */
#include "framework/platform/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::unique_ptr<CPlatform> g_platform;

}  // namespace

bool CPlatform::Start(const std::string& programName)
{
    // A second Start keeps the running platform and ignores the new name.
    if (g_platform)
        return true;
    g_platform = AfxCreatePlatform(programName);
    return g_platform != nullptr;
}

void CPlatform::Stop()
{
    g_platform.reset();
}

CPlatform& CPlatform::Current()
{
    // Use before Start or after Stop ends the process.
    if (!g_platform) {
        std::fputs("The windowing platform is used before it was started.\n", stderr);
        std::abort();
    }
    return *g_platform;
}

void CPlatform::SetStandardServices(const CPlatformServices& services)
{
    m_standardServices = services;
    m_services = services;
}

CPlatformServices CPlatform::ReplaceServices(const CPlatformServices& services)
{
    const CPlatformServices previous = m_services;
    m_services = services;
    return previous;
}
