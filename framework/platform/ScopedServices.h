#pragma once

#include "framework/platform/PlatformServices.h"

// Puts a set of services in place of the platform's for as long as it lives, then puts back the set
// that was in place before it.
class CScopedServices {
public:
    explicit CScopedServices(const CPlatformServices& services);
    ~CScopedServices();
    CScopedServices(const CScopedServices&) = delete;
    CScopedServices& operator=(const CScopedServices&) = delete;

private:
    CPlatformServices m_previous;
};
