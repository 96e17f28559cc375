#pragma once

#include "framework/api/Handles.h"

// A system metric of the platform, such as SM_CXICON, the width of a large icon.
int GetSystemMetrics(int index);
