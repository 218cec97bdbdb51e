/*
 * Draws the box in two passes, white outline and then grey edges, with temporary pens.
 */
#include "platform/sunken_frame.h"

void DrawSunkenFrame(DeviceContext* dc, int left, int top, int right, int bottom) {
    Pen* white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    Pen* grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    Pen* oldPen = SelectObject(dc, white);
    Brush* oldBrush = SelectObject(dc, GetStockBrush(LTGRAY_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, grey);
    MoveTo(dc, left, top);
    LineTo(dc, right, top);
    MoveTo(dc, left, top);
    LineTo(dc, left, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // The pens go only after the old pen is back, so none is deleted while selected.
    DeleteObject(white);
    DeleteObject(grey);
}
