/*
 * Chooses the help engine in use; an installed one is only pointed to, so it must outlive its use.
 */
#include "framework/HelpEngine.h"

#include "framework/Platform.h"

namespace {

CHelpEngine* g_installedEngine = nullptr;

}  // namespace

CHelpEngine& CHelpEngine::Current()
{
    return g_installedEngine ? *g_installedEngine : CPlatform::Current().StandardHelpEngine();
}

void CHelpEngine::Install(CHelpEngine* engine)
{
    g_installedEngine = engine;
}
