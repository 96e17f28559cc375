#pragma once

// The framework's basic vocabulary with the handles that dialogs and handlers pass around: icons, paint
// device contexts, dropped files and rectangles.

#include "framework/platform/DropFiles.h"
#include "framework/platform/PixelRect.h"
#include "framework/vocabulary/Win32Numbers.h"

class CIconResource;
class CPlatformCanvas;
using HICON = const CIconResource*;
using HCURSOR = const CIconResource*;
using HDC = CPlatformCanvas*;
using HDROP = CDropFiles*;

// A rectangle in pixels, as windows report their places.
using CRect = CPixelRect;
