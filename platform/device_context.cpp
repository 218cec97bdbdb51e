/*
 * Implements Windows-style device contexts on top of QPainter. A context comes from BeginPaint or
 * GetDC, holds borrowed pointers to a pen, brush and font, and goes away in EndPaint or ReleaseDC.
 * Drawing calls map logical coordinates to device pixels themselves, then ask SurfacePainter for a
 * painter that already carries the right clip and raster operation. One context at a time holds
 * the painter of a window's surface, recorded in window->painting, so code that touches the
 * surface directly must call EndSurfacePainting first.
 */
#include "platform/device_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"

// The width is in logical units and is scaled by PenPixels. Objects marked as stock live in static
// tables, and DeleteObject leaves them alone.
struct Pen {
    int style = PS_SOLID;
    int width = 0;
    ColorRef colour = 0;
    bool stock = false;
};

struct Brush {
    bool hollow = false;
    ColorRef colour = 0;
    bool stock = false;
};

struct Font {
    int height = 0;  // 0: the default size
    int weight = 400;
    std::string face;
    bool stock = false;
};

// Regions hold device pixels: neither their creation nor their use as a clip goes through the
// mapping of a context.
struct Region {
    QRegion region;
};

// The pen, brush and font are borrowed and never null, because NewContext sets defaults and
// SelectObject refuses null. The clip is a copy, and the painter is owned. The painter exists only
// while window->painting points to this context.
struct DeviceContext {
    Window* window = nullptr;
    QRegion paintArea;  // a paint draws inside the invalid area only
    bool inPaint = false;
    int mapMode = MM_TEXT;
    // The extents count only in MM_ANISOTROPIC, while the origins shift coordinates in every mode.
    Point windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    QRegion clip;
    bool hasClip = false;
    int rop2 = R2_COPYPEN;
    ColorRef textColour = RGB(0, 0, 0);
    ColorRef backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;
    // Kept in logical units, so a mapping changed between MoveTo and LineTo applies to the start
    // point as well.
    Point current;
    std::unique_ptr<QPainter> painter;  // open while this context draws on the surface
    bool clipChanged = true;            // the painter's clip is to be set again
};

namespace {

// The default font of a context and the smallest size a requested font maps to.
constexpr int DefaultFontPixels = 13;
// Scaled heights are raised to this, so text in a small window stays at least this large and may
// outgrow its scaled box.
constexpr int SmallestFontPixels = 10;
const char* const DefaultFace = "DejaVu Sans";

// The order matters: GetStockPen picks by position and NewContext takes entry 1, black, as the
// default pen.
Pen StockPens[] = {{PS_SOLID, 0, RGB(255, 255, 255), true},
                   {PS_SOLID, 0, RGB(0, 0, 0), true},
                   {PS_NULL, 0, 0, true}};
// GetStockBrush uses the enum value itself as the index, so the order here must match the brush
// values of StockObject. Entry 0, white, is the default brush of a context.
Brush StockBrushes[] = {{false, RGB(255, 255, 255), true}, {false, RGB(192, 192, 192), true},
                        {false, RGB(128, 128, 128), true}, {false, RGB(64, 64, 64), true},
                        {false, RGB(0, 0, 0), true},       {true, 0, true}};
Font SystemFont{0, 400, DefaultFace, true};

// Fixed system colours, so that every run and every test sees the same pixels.
const ColorRef SystemColours[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),
};
constexpr int SystemColourCount = static_cast<int>(std::size(SystemColours));
// Filled by GetSysColorBrush when an index is asked for; until then an entry is a plain default
// brush.
Brush SystemBrushes[SystemColourCount];

// Counts contexts created and is not lowered when one is deleted, so DeviceContextCount gives a
// running total and not the number alive.
int ContextsMade = 0;

DeviceContext* NewContext(Window* window) {
    ++ContextsMade;
    auto* dc = new DeviceContext;
    dc->window = window;
    dc->pen = &StockPens[1];
    dc->brush = &StockBrushes[0];
    dc->font = &SystemFont;
    return dc;
}

// Device pixels per logical unit. A window extent of zero falls back to 1.0 to avoid a division by
// zero, but a viewport extent of zero does give a scale of 0, which DPtoLP has to check for. The
// result is negative when the extents differ in sign.
double ScaleX(const DeviceContext* dc) {
    return dc->mapMode == MM_ANISOTROPIC && dc->windowExt.x != 0
               ? static_cast<double>(dc->viewportExt.x) / dc->windowExt.x
               : 1.0;
}

double ScaleY(const DeviceContext* dc) {
    return dc->mapMode == MM_ANISOTROPIC && dc->windowExt.y != 0
               ? static_cast<double>(dc->viewportExt.y) / dc->windowExt.y
               : 1.0;
}

// Subtracts the window origin, scales, adds the viewport origin and rounds to the nearest pixel,
// halves away from zero. With a window extent of 100 and a viewport extent of 250, both origins 0,
// logical 33 gives 82.5 and so pixel 83.
QPoint ToDevice(const DeviceContext* dc, int x, int y) {
    const double dx = (x - dc->windowOrg.x) * ScaleX(dc) + dc->viewportOrg.x;
    const double dy = (y - dc->windowOrg.y) * ScaleY(dc) + dc->viewportOrg.y;
    return QPoint(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
}

// The device rectangle covering the pixels from the first corner up to, not including, the
// second, whatever the direction of the mapping.
QRect DeviceRect(const DeviceContext* dc, int left, int top, int right, int bottom) {
    // Both corners are mapped before they are sorted, so a negative scale still gives a positive
    // size. With a vertical scale of -1, top 0 and bottom 10 map to 0 and -10, which gives the ten
    // rows -10 to -1.
    const QPoint a = ToDevice(dc, left, top);
    const QPoint b = ToDevice(dc, right, bottom);
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), btm = std::max(a.y(), b.y());
    return QRect(l, t, r - l, btm - t);
}

// Modes other than R2_NOT and R2_XORPEN draw as a plain copy.
QPainter::CompositionMode Composition(int rop2) {
    switch (rop2) {
        case R2_NOT:
            return QPainter::RasterOp_NotDestination;
        case R2_XORPEN:
            return QPainter::RasterOp_SourceXorDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

// Where a context may draw: the surface, inside the invalid area in a paint, inside the clip
// region when it has one.
QRegion DrawingArea(const DeviceContext* dc) {
    QRegion area(QRect(QPoint(0, 0), dc->window->surfaceSize));
    if (dc->inPaint) {
        area &= dc->paintArea;
    }
    if (dc->hasClip) {
        area &= dc->clip;
    }
    return area;
}

// The context's painter on the surface. It stays open from the context's first drawing until
// the context is released or another context draws on the same surface: beginning a painter
// costs more than the pixels of most primitives. Each primitive sets the pen, brush and font
// it uses itself.
QPainter& SurfacePainter(DeviceContext* dc, bool useRop) {
    Window* window = dc->window;
    // A QImage takes one active painter at a time, so the painter of the previous context is
    // closed before this one is opened. The new painter has no clip yet, hence the flag.
    if (window->painting != dc) {
        EndSurfacePainting(window);
        dc->painter = std::make_unique<QPainter>(&MadeSurface(window));
        dc->painter->setRenderHint(QPainter::Antialiasing, false);
        dc->painter->setRenderHint(QPainter::TextAntialiasing, true);
        dc->clipChanged = true;
        window->painting = dc;
    }
    QPainter& painter = *dc->painter;
    // Building the clip region is put off until something is drawn. Code that changes the clip, in
    // the context or on the painter, must set clipChanged, or later primitives keep the old one.
    if (dc->clipChanged) {
        painter.setClipRegion(DrawingArea(dc));
        dc->clipChanged = false;
    }
    // Set on each call because the painter is shared by successive primitives, and InvertRect
    // leaves its own mode behind.
    painter.setCompositionMode(useRop ? Composition(dc->rop2)
                                      : QPainter::CompositionMode_SourceOver);
    return painter;
}

// The painter is closed while the surface is still known, and window->painting is cleared, since
// it would otherwise point to a deleted context.
void DeleteContext(DeviceContext* dc) {
    if (dc->window->painting == dc) {
        EndSurfacePainting(dc->window);
    }
    delete dc;
}

// Widths 0 and 1 mean one pixel at any scale. Wider pens follow the horizontal scale only: width 3
// at a scale of 2.5 gives 7.5, rounded to 8.
int PenPixels(const DeviceContext* dc) {
    if (dc->pen->width <= 1) {
        return 1;
    }
    return std::max(1, static_cast<int>(std::lround(dc->pen->width * std::fabs(ScaleX(dc)))));
}

bool HasPen(const DeviceContext* dc) {
    return dc->pen->style != PS_NULL;
}

QFont DeviceFont(const DeviceContext* dc) {
    QFont font(QString::fromStdString(dc->font->face));
    int pixels = DefaultFontPixels;
    // Height 0 takes the default size unscaled. Otherwise the sign is dropped and the vertical
    // scale applied: height -12 at a scale of 0.5 gives 6 pixels, which is raised to 10.
    if (dc->font->height != 0) {
        pixels = static_cast<int>(std::lround(std::abs(dc->font->height) * std::fabs(ScaleY(dc))));
        pixels = std::max(pixels, SmallestFontPixels);
    }
    font.setPixelSize(pixels);
    font.setWeight(dc->font->weight >= 600 ? QFont::Bold : QFont::Normal);
    return font;
}

// The pixels on the edge of the rectangle, each once, so that inverting an outline works.
void FillOutline(QPainter& painter, const QRect& r, int thickness, const QColor& colour) {
    const int t = std::min({thickness, (r.width() + 1) / 2, (r.height() + 1) / 2});
    if (r.isEmpty() || t <= 0) {
        return;
    }
    painter.fillRect(QRect(r.left(), r.top(), r.width(), t), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - t + 1, r.width(), t), colour);
    // The side bars leave out the rows of the top and bottom bars, since a second fill of the
    // corners would undo an inversion. For a height of 10 and a thickness of 2 they cover the six
    // rows from 2 to 7.
    const int innerHeight = r.height() - 2 * t;
    if (innerHeight > 0) {
        painter.fillRect(QRect(r.left(), r.top() + t, t, innerHeight), colour);
        painter.fillRect(QRect(r.right() - t + 1, r.top() + t, t, innerHeight), colour);
    }
}

// Takes device points. The straight and the thin slanted cases use fillRect rather than a Qt line,
// which gives exact control over the pixels touched.
void DrawDeviceLine(DeviceContext* dc, QPoint a, QPoint b) {
    QPainter& painter = SurfacePainter(dc, true);
    const QColor colour = ToQColor(dc->pen->colour);
    const int width = PenPixels(dc);
    if (a.y() == b.y() || a.x() == b.x()) {
        // Straight lines as one span, the end point left out.
        const int half = (width - 1) / 2;
        // The start is drawn and the end is not, in both directions: from 2 to 6 covers 2 to 5,
        // from 6 to 2 covers 3 to 6. Equal points give an empty span. With an even width the extra
        // row lies below: width 4 covers y-1 to y+2.
        if (a.y() == b.y()) {
            const int from = b.x() >= a.x() ? a.x() : b.x() + 1;
            const int to = b.x() >= a.x() ? b.x() : a.x() + 1;
            painter.fillRect(QRect(from, a.y() - half, to - from, width), colour);
        } else {
            const int from = b.y() >= a.y() ? a.y() : b.y() + 1;
            const int to = b.y() >= a.y() ? b.y() : a.y() + 1;
            painter.fillRect(QRect(a.x() - half, from, width, to - from), colour);
        }
        return;
    }
    if (width > 1) {
        painter.setPen(QPen(colour, width));
        painter.drawLine(a, b);
        return;
    }
    // Bresenham, so that every pixel of a thin line is touched once.
    int x = a.x(), y = a.y();
    // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2) the loop
    // fills (0,0), (1,1), (2,1) and (3,2), then stops on reaching the end without filling it.
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int error = dx + dy;
    while (x != b.x() || y != b.y()) {
        painter.fillRect(QRect(x, y, 1, 1), colour);
        // Taken once before either step, because both tests must see the same error; a diagonal
        // move passes both.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Asks Qt to show the changed surface. During a paint event the request is left out, as update()
// there would schedule another paint each time.
void MarkShown(DeviceContext* dc) {
    if (!dc->window->inPaintEvent && dc->window->widget != nullptr) {
        dc->window->widget->update();
    }
}

int RegionType(const QRegion& region) {
    if (region.isEmpty()) {
        return NULLREGION;
    }
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QBrush QtBrush(const DeviceContext* dc) {
    return dc->brush->hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(dc->brush->colour));
}

QPen QtPen(const DeviceContext* dc) {
    if (!HasPen(dc)) {
        return QPen(Qt::NoPen);
    }
    QPen pen(ToQColor(dc->pen->colour), PenPixels(dc));
    pen.setCosmetic(PenPixels(dc) == 1);
    // Qt draws a pen of width 0 as one pixel whatever the transformation.
    if (PenPixels(dc) == 1) {
        pen.setWidth(0);
    }
    return pen;
}

// Degrees counterclockwise from three o'clock, as Qt counts them. Device y grows downwards, so it
// is negated: a point straight above the centre gives 90.
double DeviceAngle(QPointF centre, QPoint p) {
    return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180.0 / 3.14159265358979323846;
}

}  // namespace

// Does nothing when no context is drawing. The context itself stays usable: its next primitive
// finds that it is no longer window->painting and opens a new painter.
void EndSurfacePainting(Window* window) {
    if (window->painting != nullptr) {
        window->painting->painter.reset();
        window->painting = nullptr;
    }
}

int DeviceContextCount() {
    return ContextsMade;
}

// An index out of range gives 0, which is also the value of black, so the two cannot be told
// apart.
ColorRef GetSysColor(int index) {
    return index >= 0 && index < SystemColourCount ? SystemColours[index] : 0;
}

// The entry is rewritten on each call and belongs to the table. Callers share the pointer for an
// index, and its stock mark makes DeleteObject harmless.
Brush* GetSysColorBrush(int index) {
    if (index < 0 || index >= SystemColourCount) {
        return nullptr;
    }
    SystemBrushes[index] = Brush{false, SystemColours[index], true};
    return &SystemBrushes[index];
}

ColorRef BrushColour(const Brush* brush) {
    return brush != nullptr ? brush->colour : 0;
}

// The invalid region is copied into the context before it is cleared on the window. Drawing is
// thus still limited to the old area, while invalidation during the paint collects in a fresh
// region for the next one.
DeviceContext* BeginPaint(Window* window, PaintStruct* paint) {
    DeviceContext* dc = NewContext(window);
    dc->inPaint = true;
    dc->paintArea = window->updateRegion;
    const QRect bounds = window->updateRegion.boundingRect();
    paint->paint = RectOf(bounds);
    paint->erase = 0;
    if (window->eraseBackground && window->hasBackground) {
        // A surface not made yet is all background already.
        if (!window->surface.isNull()) {
            // The background is filled by a local painter, so any context still holding the
            // surface must let go. The inner block ends this painter before the new context draws.
            EndSurfacePainting(window);
            QPainter painter(&window->surface);
            painter.setClipRegion(window->updateRegion);
            painter.fillRect(window->surface.rect(), window->background);
        }
        paint->erase = 1;
    }
    window->updateRegion = QRegion();
    window->eraseBackground = false;
    paint->dc = dc;
    return dc;
}

void EndPaint(Window* window, PaintStruct* paint) {
    (void)window;
    // The pointer is cleared after deletion, so a second EndPaint with the same structure does
    // nothing.
    if (paint->dc != nullptr) {
        MarkShown(paint->dc);
        DeleteContext(paint->dc);
        paint->dc = nullptr;
    }
}

// Gives null for a null or destroyed window and for a control, so callers must check. Unlike a
// paint context, this one is not limited to the invalid area. The caller hands it back through
// ReleaseDC.
DeviceContext* GetDC(Window* window) {
    return window != nullptr && !window->destroyed && window->kind != WindowKind::Control
               ? NewContext(window)
               : nullptr;
}

int ReleaseDC(Window* window, DeviceContext* dc) {
    (void)window;
    if (dc == nullptr) {
        return 0;
    }
    // Must come before the deletion, as it reads the window from the context.
    MarkShown(dc);
    DeleteContext(dc);
    return 1;
}

int SetMapMode(DeviceContext* dc, int mode) {
    const int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

// Like the other mapping setters, returns the old value so that a caller can restore it. The
// painter need not be told: points are mapped before they reach it, so a change affects later
// calls only.
Point SetWindowOrg(DeviceContext* dc, int x, int y) {
    return std::exchange(dc->windowOrg, Point{x, y});
}
Point SetWindowExt(DeviceContext* dc, int x, int y) {
    return std::exchange(dc->windowExt, Point{x, y});
}
Point SetViewportOrg(DeviceContext* dc, int x, int y) {
    return std::exchange(dc->viewportOrg, Point{x, y});
}
Point SetViewportExt(DeviceContext* dc, int x, int y) {
    return std::exchange(dc->viewportExt, Point{x, y});
}
Point GetWindowOrg(DeviceContext* dc) {
    return dc->windowOrg;
}
Point GetWindowExt(DeviceContext* dc) {
    return dc->windowExt;
}
Point GetViewportOrg(DeviceContext* dc) {
    return dc->viewportOrg;
}
Point GetViewportExt(DeviceContext* dc) {
    return dc->viewportExt;
}

// Stretches the given logical extents over the client area, each axis on its own. With
// client.right at 300 and extentX at 100, one unit is 3 pixels wide, so logical 50 lands on pixel
// 150 when originX is 0.
void MapOntoClientArea(Window* window, DeviceContext* dc, int originX, int originY, int extentX,
                       int extentY) {
    Rect client;
    GetClientRect(window, &client);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, originX, originY);
    SetWindowExt(dc, extentX, extentY);
    SetViewportOrg(dc, 0, 0);
    SetViewportExt(dc, client.right, client.bottom);
}

int LPtoDP(DeviceContext* dc, Point* points, int count) {
    for (int i = 0; i < count; ++i) {
        const QPoint p = ToDevice(dc, points[i].x, points[i].y);
        points[i] = Point{p.x(), p.y()};
    }
    return 1;
}

int DPtoLP(DeviceContext* dc, Point* points, int count) {
    const double sx = ScaleX(dc), sy = ScaleY(dc);
    // Checked before the loop, so on failure the points are left as they were.
    if (sx == 0 || sy == 0) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // The inverse of ToDevice, exact only up to rounding: at a scale of 2.5 with zero origins,
        // pixel 83 gives 33.2 and so logical 33.
        const double x = (points[i].x - dc->viewportOrg.x) / sx + dc->windowOrg.x;
        const double y = (points[i].y - dc->viewportOrg.y) / sy + dc->windowOrg.y;
        points[i] = Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    return 1;
}

// The caller owns the result and frees it with DeleteObject; the stock mark stays false by
// default. The same holds for brushes and fonts.
Pen* CreatePen(int style, int width, ColorRef colour) {
    return new Pen{style, width, colour};
}
Brush* CreateSolidBrush(ColorRef colour) {
    return new Brush{false, colour};
}
Font* CreateFont(int height, int weight, std::string_view face) {
    // Faces of the old platform map onto a font that exists everywhere.
    const bool known =
        face.empty() || face == "Helv" || face == "System" || face == "MS Sans Serif";
    return new Font{height, weight, known ? std::string(DefaultFace) : std::string(face)};
}

Region* CreateRectRgn(int left, int top, int right, int bottom) {
    // This QRect constructor takes an inclusive bottom right corner, hence the -1: from 0 to 10
    // covers pixels 0 to 9.
    return new Region{QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)))};
}

Region* CreateEllipticRgn(int left, int top, int right, int bottom) {
    return new Region{
        QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), QRegion::Ellipse)};
}

// The destination must already exist and may be one of the sources, since the result is computed
// before it is assigned. The second region may be null for RGN_COPY only. On ERROR the destination
// is unchanged.
int CombineRgn(Region* destination, Region* first, Region* second, int mode) {
    if (destination == nullptr || first == nullptr || (second == nullptr && mode != RGN_COPY)) {
        return ERROR;
    }
    switch (mode) {
        case RGN_AND:
            destination->region = first->region & second->region;
            break;
        case RGN_OR:
            destination->region = first->region | second->region;
            break;
        case RGN_XOR:
            destination->region = first->region ^ second->region;
            break;
        case RGN_DIFF:
            destination->region = first->region - second->region;
            break;
        case RGN_COPY:
            destination->region = first->region;
            break;
        default:
            return ERROR;
    }
    return RegionType(destination->region);
}

Pen* GetStockPen(StockObject object) {
    switch (object) {
        case WHITE_PEN:
            return &StockPens[0];
        case BLACK_PEN:
            return &StockPens[1];
        case NULL_PEN:
            return &StockPens[2];
        default:
            return nullptr;
    }
}

Brush* GetStockBrush(StockObject object) {
    return object >= WHITE_BRUSH && object <= NULL_BRUSH ? &StockBrushes[object] : nullptr;
}

Font* GetStockFont(StockObject object) {
    return object == SYSTEM_FONT ? &SystemFont : nullptr;
}

// Returns 0 for null and 1 otherwise, stock objects included, though these are not freed. Contexts
// keep a bare pointer, so an object must be deselected from them before it is deleted; this goes
// for brushes and fonts too.
int DeleteObject(Pen* pen) {
    if (pen == nullptr || pen->stock) {
        return pen != nullptr;
    }
    delete pen;
    return 1;
}
int DeleteObject(Brush* brush) {
    if (brush == nullptr || brush->stock) {
        return brush != nullptr;
    }
    delete brush;
    return 1;
}
int DeleteObject(Font* font) {
    if (font == nullptr || font->stock) {
        return font != nullptr;
    }
    delete font;
    return 1;
}
// There are no stock regions. SelectClipRgn copies the region, so one may be deleted while a
// context still clips to it.
int DeleteObject(Region* region) {
    delete region;
    return region != nullptr;
}

// Returns the previous object for the caller to select again later. Null changes nothing and
// returns null, which keeps the selection valid for code that reads it unchecked.
Pen* SelectObject(DeviceContext* dc, Pen* pen) {
    return pen != nullptr ? std::exchange(dc->pen, pen) : nullptr;
}
Brush* SelectObject(DeviceContext* dc, Brush* brush) {
    return brush != nullptr ? std::exchange(dc->brush, brush) : nullptr;
}
Font* SelectObject(DeviceContext* dc, Font* font) {
    return font != nullptr ? std::exchange(dc->font, font) : nullptr;
}

// Null removes the clip. The painter, if open, takes up the change at the next primitive through
// clipChanged.
int SelectClipRgn(DeviceContext* dc, Region* region) {
    if (region == nullptr) {
        dc->hasClip = false;
        dc->clip = QRegion();
        dc->clipChanged = true;
        return SIMPLEREGION;
    }
    dc->hasClip = true;
    dc->clip = region->region;
    dc->clipChanged = true;
    return RegionType(region->region);
}

int SetROP2(DeviceContext* dc, int mode) {
    return std::exchange(dc->rop2, mode);
}
ColorRef SetTextColor(DeviceContext* dc, ColorRef colour) {
    return std::exchange(dc->textColour, colour);
}
ColorRef SetBkColor(DeviceContext* dc, ColorRef colour) {
    return std::exchange(dc->backColour, colour);
}
int SetBkMode(DeviceContext* dc, int mode) {
    return std::exchange(dc->backMode, mode);
}

Point MoveTo(DeviceContext* dc, int x, int y) {
    return std::exchange(dc->current, Point{x, y});
}

int LineTo(DeviceContext* dc, int x, int y) {
    // A null pen draws nothing, but the current position still moves, so a chain of lines stays
    // connected.
    if (HasPen(dc)) {
        DrawDeviceLine(dc, ToDevice(dc, dc->current.x, dc->current.y), ToDevice(dc, x, y));
    }
    dc->current = Point{x, y};
    return 1;
}

int Rectangle(DeviceContext* dc, int left, int top, int right, int bottom) {
    const QRect r = DeviceRect(dc, left, top, right, bottom);
    QPainter& painter = SurfacePainter(dc, true);
    // Without a pen the edge is 0 and the interior fills the whole rectangle. With an edge of 2, a
    // width of 10 leaves 6 inside, so interior and outline share no pixel, which matters for
    // R2_XORPEN and R2_NOT.
    const int edge = HasPen(dc) ? PenPixels(dc) : 0;
    // A rectangle narrower or lower than its outline has no interior; Qt would turn the
    // negative size around and fill the neighbouring pixels.
    const QRect inner = r.adjusted(edge, edge, -edge, -edge);
    if (!dc->brush->hollow && inner.isValid()) {
        painter.fillRect(inner, ToQColor(dc->brush->colour));
    }
    if (edge > 0) {
        FillOutline(painter, r, edge, ToQColor(dc->pen->colour));
    }
    return 1;
}

int Ellipse(DeviceContext* dc, int left, int top, int right, int bottom) {
    const QRect r = DeviceRect(dc, left, top, right, bottom);
    QPainter& painter = SurfacePainter(dc, true);
    painter.setPen(QtPen(dc));
    painter.setBrush(QtBrush(dc));
    // Qt's one-pixel outline reaches one column and one row beyond the size it is given, so the
    // rectangle is made smaller by one to leave out the right and bottom bounds.
    painter.drawEllipse(r.adjusted(0, 0, -1, -1));
    return 1;
}

int Pie(DeviceContext* dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
        int y2) {
    const QRect r = DeviceRect(dc, left, top, right, bottom);
    const QPointF centre(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0);
    const double start = DeviceAngle(centre, ToDevice(dc, x1, y1));
    double span = DeviceAngle(centre, ToDevice(dc, x2, y2)) - start;
    // The slice runs counterclockwise from the first point to the second, so the span must be
    // positive: angles of 90 and -90 give -180 and then 180. Two points in the same direction give
    // 0 and then the full 360.
    while (span <= 0) {
        span += 360.0;
    }
    QPainter& painter = SurfacePainter(dc, true);
    painter.setPen(QtPen(dc));
    painter.setBrush(QtBrush(dc));
    // Qt takes angles in sixteenths of a degree, so 90 degrees is passed as 1440.
    painter.drawPie(r.adjusted(0, 0, -1, -1), static_cast<int>(std::lround(start * 16)),
                    static_cast<int>(std::lround(span * 16)));
    return 1;
}

// Ignores the raster operation of the context, and its pen and brush too. A hollow or null brush
// draws nothing and returns 0.
int FillRect(DeviceContext* dc, const Rect* rect, Brush* brush) {
    if (rect == nullptr || brush == nullptr || brush->hollow) {
        return 0;
    }
    QPainter& painter = SurfacePainter(dc, false);
    painter.fillRect(DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom),
                     ToQColor(brush->colour));
    return 1;
}

// Writes one row of colours into each row from top up to, not including, bottom. The coordinates
// are device pixels and are not mapped.
int SetPixelRows(DeviceContext* dc, int x, int top, int bottom, const ColorRef* colours,
                 int count) {
    if (colours == nullptr || count <= 0 || bottom <= top) {
        return 0;
    }
    Window* window = dc->window;
    // The pixels are written straight into the surface, which no painter may hold meanwhile.
    EndSurfacePainting(window);
    QImage& surface = MadeSurface(window);
    // The copy below needs pixels laid out as QRgb values, which this format guarantees.
    if (surface.format() != QImage::Format_RGB32) {
        return 0;
    }
    std::vector<QRgb> row(static_cast<std::size_t>(count));
    std::transform(colours, colours + count, row.begin(),
                   [](ColorRef c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); });
    // With no painter in use, clipping is done by hand, here and through the rectangles of the
    // region. If x is 10 and a rectangle starts at 14, copying begins at the fifth colour.
    const QRegion area = DrawingArea(dc) & QRect(x, top, count, bottom - top);
    for (const QRect& r : area) {
        const QRgb* from = row.data() + (r.left() - x);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::copy(from, from + r.width(),
                      reinterpret_cast<QRgb*>(surface.scanLine(y)) + r.left());
        }
    }
    return 1;
}

int InvertRect(DeviceContext* dc, const Rect* rect) {
    if (rect == nullptr) {
        return 0;
    }
    QPainter& painter = SurfacePainter(dc, false);
    // Replaces the mode SurfacePainter has just set. This operation looks only at the destination,
    // so the black below has no effect, and a second call restores the pixels.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom), Qt::black);
    return 1;
}

int TextOut(DeviceContext* dc, int x, int y, std::string_view text) {
    const QString string = FromText(text);
    const QFont font = DeviceFont(dc);
    const QFontMetrics metrics(font);
    const QPoint anchor = ToDevice(dc, x, y);
    // The font is already in device pixels, so only the anchor is mapped and the box takes its
    // size straight from the metrics.
    const QRect box(anchor, QSize(metrics.horizontalAdvance(string), metrics.height()));
    QPainter& painter = SurfacePainter(dc, false);
    if (dc->backMode == OPAQUE) {
        painter.fillRect(box, ToQColor(dc->backColour));
    }
    painter.setFont(font);
    painter.setPen(ToQColor(dc->textColour));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, string);
    return 1;
}

int DrawText(DeviceContext* dc, std::string_view text, const Rect* rect, unsigned format) {
    if (rect == nullptr) {
        return 0;
    }
    const QString string = FromText(text);
    const QFont font = DeviceFont(dc);
    const QRect box = DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    int flags = (format & DT_SINGLELINE) != 0 ? Qt::TextSingleLine : Qt::TextWordWrap;
    flags |= (format & DT_CENTER) != 0  ? Qt::AlignHCenter
             : (format & DT_RIGHT) != 0 ? Qt::AlignRight
                                        : Qt::AlignLeft;
    // Vertical centring and bottom alignment apply to a single line only; wrapped text starts at
    // the top.
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    flags |= singleLine && (format & DT_VCENTER) != 0  ? Qt::AlignVCenter
             : singleLine && (format & DT_BOTTOM) != 0 ? Qt::AlignBottom
                                                       : Qt::AlignTop;
    if ((format & DT_NOCLIP) != 0) {
        flags |= Qt::TextDontClip;
    }
    QPainter& painter = SurfacePainter(dc, false);
    painter.setFont(font);
    if ((format & DT_NOCLIP) == 0) {
        // This narrows the clip of the shared painter, so clipChanged is set to have the next
        // primitive restore the full drawing area. Otherwise later drawing would stay inside this
        // box.
        painter.setClipRect(box, Qt::IntersectClip);
        dc->clipChanged = true;
    }
    // The text is laid out once: before it is drawn only when its background is filled first.
    QRect used;
    if (dc->backMode == OPAQUE) {
        used = painter.boundingRect(box, flags, string);
        painter.fillRect(used, ToQColor(dc->backColour));
    }
    painter.setPen(ToQColor(dc->textColour));
    painter.drawText(box, flags, string, dc->backMode == OPAQUE ? nullptr : &used);
    // The height goes back to the caller in logical units: 26 pixels at a vertical scale of 2 give
    // 13. An empty result returns 0 without dividing.
    return used.height() > 0 ? static_cast<int>(std::lround(used.height() / std::fabs(ScaleY(dc))))
                             : 0;
}

// Measures with the device font and converts back, so the smallest font size shows here too.
// Absolute scales keep the extent positive in a flipped mapping: 45 pixels at a scale of -1.5 give
// 30.
Point GetTextExtent(DeviceContext* dc, std::string_view text) {
    const QFontMetrics metrics(DeviceFont(dc));
    const double sx = std::fabs(ScaleX(dc)), sy = std::fabs(ScaleY(dc));
    return Point{static_cast<int>(std::lround(metrics.horizontalAdvance(FromText(text)) / sx)),
                 static_cast<int>(std::lround(metrics.height() / sy))};
}
