/*
 * Answers system metric queries by passing the index to the current platform.
 */
#include "framework/SystemMetrics.h"

#include "framework/Platform.h"

int GetSystemMetrics(int index)
{
    return CPlatform::Current().GetSystemMetrics(index);
}
