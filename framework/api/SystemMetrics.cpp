/*
 * Passes metric queries on to the platform in use.
 */
#include "framework/api/SystemMetrics.h"

#include "framework/platform/Platform.h"

int GetSystemMetrics(int index)
{
    return CPlatform::Current().GetSystemMetrics(index);
}
