#pragma once
// Helpers at the Win32 boundary of the UI binding: window texts and the
// native forms of the program's pictures (text conversion: Wide and Narrow of
// platform/Win32Api.h). Windows only.
#include "platform/Win32Api.h"

#include <string>

#include "ui/Graphics.h"

#ifdef MessageBox
#undef MessageBox
#endif

namespace qv::win32 {

std::string WindowText(HWND window);

// A top-down 32-bit DIB section holding the picture; alpha kept.
HBITMAP CreateBitmap32(const Bitmap& picture);
// A monochrome mask: set where the picture is transparent (alpha below 128).
HBITMAP CreateMask(const Bitmap& picture);
// An icon from the picture (transparent where alpha is below 128).
HICON CreateIconFrom(const Bitmap& picture);
// The screen's dots per inch as this process sees them: the system's
// setting when the process is DPI aware (its manifest says so), else 96.
int ScreenDpi();
// The executable's own icon (resource id 1, the one Explorer shows) at size
// pixels, or null when the executable has none (test programs). The caller
// destroys it.
HICON LoadProgramIcon(int size);
// Draws the picture at (x, y), scaled to width x height, blending its
// transparent parts onto background.
void DrawPicture(HDC dc, const Bitmap& picture, int x, int y, int width, int height, COLORREF background);

}  // namespace qv::win32
