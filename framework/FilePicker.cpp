#include "framework/FilePicker.h"

#include "framework/Platform.h"

namespace {

CFilePicker* g_installedPicker = nullptr;

}  // namespace

CFilePicker& CFilePicker::Current()
{
    return g_installedPicker ? *g_installedPicker : CPlatform::Current().StandardFilePicker();
}

void CFilePicker::Install(CFilePicker* picker)
{
    g_installedPicker = picker;
}

BOOL GetOpenFileName(OPENFILENAME* settings)
{
    return settings ? CFilePicker::Current().Pick(*settings) : FALSE;
}
