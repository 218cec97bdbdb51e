#pragma once

#include <cstdint>
#include <string_view>

#include "platform/window.h"

// Device contexts on a window's surface: a paint and a context taken outside a paint draw
// alike, and the window shows the result. Coordinates are logical units of the context's
// mapping; regions are in device pixels.

using ColorRef = uint32_t;
constexpr ColorRef RGB(int red, int green, int blue) {
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

struct DeviceContext;
struct Pen;
struct Brush;
struct Font;
struct Region;

struct PaintStruct {
    DeviceContext* dc = nullptr;
    int erase = 0;  // the background was erased
    Rect paint;     // bounding rectangle of the area to paint
};

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;

// Raster operations of pens and brushes.
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;

// Region combination and region types.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Stock objects.
enum StockObject {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = NULL_BRUSH,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
};

// System colours.
enum SystemColour {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
};
ColorRef GetSysColor(int index);

// Contexts.
DeviceContext* BeginPaint(Window* window, PaintStruct* paint);
void EndPaint(Window* window, PaintStruct* paint);
DeviceContext* GetDC(Window* window);
int ReleaseDC(Window* window, DeviceContext* dc);
// Device contexts obtained so far (paints and others): what the windows drew, counted.
int DeviceContextCount();

// Mapping. Extents matter in MM_ANISOTROPIC only. The Get functions return the old values.
int SetMapMode(DeviceContext* dc, int mode);
Point SetWindowOrg(DeviceContext* dc, int x, int y);
Point SetWindowExt(DeviceContext* dc, int x, int y);
Point SetViewportOrg(DeviceContext* dc, int x, int y);
Point SetViewportExt(DeviceContext* dc, int x, int y);
Point GetWindowOrg(DeviceContext* dc);
Point GetWindowExt(DeviceContext* dc);
Point GetViewportOrg(DeviceContext* dc);
Point GetViewportExt(DeviceContext* dc);
int LPtoDP(DeviceContext* dc, Point* points, int count);
// The anisotropic mapping every window of the editor draws with: the logical rectangle of the
// given origin and extent covers the window's whole client area.
void MapOntoClientArea(Window* window, DeviceContext* dc, int originX, int originY, int extentX,
                       int extentY);
int DPtoLP(DeviceContext* dc, Point* points, int count);

// Drawing objects. Stock objects survive DeleteObject. A pen of width 0 or 1 is one pixel
// wide under any mapping; wider pens scale with it.
Pen* CreatePen(int style, int width, ColorRef colour);
Brush* CreateSolidBrush(ColorRef colour);
// Height in logical units of the context the font is drawn in; weight 400 normal, 700 bold.
Font* CreateFont(int height, int weight, std::string_view face);
Region* CreateRectRgn(int left, int top, int right, int bottom);
Region* CreateEllipticRgn(int left, int top, int right, int bottom);
int CombineRgn(Region* destination, Region* first, Region* second, int mode);
Pen* GetStockPen(StockObject object);
Brush* GetStockBrush(StockObject object);
Font* GetStockFont(StockObject object);
Brush* GetSysColorBrush(int index);
ColorRef BrushColour(const Brush* brush);
int DeleteObject(Pen* pen);
int DeleteObject(Brush* brush);
int DeleteObject(Font* font);
int DeleteObject(Region* region);
Pen* SelectObject(DeviceContext* dc, Pen* pen);
Brush* SelectObject(DeviceContext* dc, Brush* brush);
Font* SelectObject(DeviceContext* dc, Font* font);
// Region nullptr removes the clip region. Returns the region type, or ERROR.
int SelectClipRgn(DeviceContext* dc, Region* region);

// Drawing state.
int SetROP2(DeviceContext* dc, int mode);
ColorRef SetTextColor(DeviceContext* dc, ColorRef colour);
ColorRef SetBkColor(DeviceContext* dc, ColorRef colour);
int SetBkMode(DeviceContext* dc, int mode);

// Primitives. Rectangles cover left ≤ x < right and top ≤ y < bottom; lines leave out their
// last point.
Point MoveTo(DeviceContext* dc, int x, int y);
int LineTo(DeviceContext* dc, int x, int y);
int Rectangle(DeviceContext* dc, int left, int top, int right, int bottom);
int Ellipse(DeviceContext* dc, int left, int top, int right, int bottom);
// From the radial through (x1, y1) counter-clockwise to the radial through (x2, y2).
int Pie(DeviceContext* dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
        int y2);
int FillRect(DeviceContext* dc, const Rect* rect, Brush* brush);
int InvertRect(DeviceContext* dc, const Rect* rect);
// Copies one row of count colours into every device row from top to bottom - 1, from device x
// on: a picture of vertical stripes at the cost of its pixels. Device pixels, not logical
// units; clipped as any drawing; the colours are copied as they are, whatever the raster
// operation.
int SetPixelRows(DeviceContext* dc, int x, int top, int bottom, const ColorRef* colours, int count);
int TextOut(DeviceContext* dc, int x, int y, std::string_view text);
int DrawText(DeviceContext* dc, std::string_view text, const Rect* rect, unsigned format);
// Width and height of the text in logical units.
Point GetTextExtent(DeviceContext* dc, std::string_view text);
