/*
 * Makes and deletes the shared fonts and brushes in two independent pairs of calls, one for the
 * fonts and the ruler brush, one for the monitor brushes.
 */
#include "ui/drawing_objects.h"

Font* LabelFont = nullptr;
Font* SmallFont = nullptr;
Brush* RulerBrush = nullptr;
Brush* MonitorRedBrush = nullptr;
Brush* MonitorGreyBrush = nullptr;

namespace {

constexpr int BoldWeight = 700;

// Takes the pointer by reference, so that the shared variable itself becomes null and does not
// keep a deleted object.
template <typename Object>
void Delete(Object*& object) {
    DeleteObject(object);
    object = nullptr;
}

}  // namespace

void CreateSharedDrawingObjects() {
    LabelFont = CreateFont(5, BoldWeight, "Helv");
    SmallFont = CreateFont(1, BoldWeight, "Helv");
    RulerBrush = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
}

void DeleteSharedDrawingObjects() {
    Delete(RulerBrush);
    Delete(SmallFont);
    Delete(LabelFont);
}

void CreateMonitorBrushes() {
    MonitorRedBrush = CreateSolidBrush(RGB(255, 0, 0));
    MonitorGreyBrush = CreateSolidBrush(RGB(127, 127, 127));
}

void DeleteMonitorBrushes() {
    Delete(MonitorGreyBrush);
    Delete(MonitorRedBrush);
}
