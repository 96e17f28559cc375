/*
 * Swaps the current platform's services and restores them, so scopes must nest and end before
 * Stop.
 */
#include "framework/platform/ScopedServices.h"

#include "framework/platform/Platform.h"

CScopedServices::CScopedServices(const CPlatformServices& services)
    : m_previous(CPlatform::Current().ReplaceServices(services))
{
}

CScopedServices::~CScopedServices()
{
    CPlatform::Current().ReplaceServices(m_previous);
}
