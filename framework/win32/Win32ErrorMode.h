#pragma once

// Makes the system hand failures of a drive without a medium, or of a file it cannot open, back to the
// program as errors instead of asking the user in a box of its own; the programs call it first thing.
void AfxFailCriticalErrorsQuietly();
