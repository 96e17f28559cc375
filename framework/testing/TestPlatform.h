#pragma once

// Starts the framework for a test program on Qt's offscreen platform, as the program's entry point
// would, so that its application object and dialogs can run; false when it cannot.
bool StartTestPlatform(const char* argv0);

// Ends what StartTestPlatform started.
void StopTestPlatform();
