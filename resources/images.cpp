#include "resources/images.h"

const ImageResource* FindIcon(std::string_view) { return nullptr; }
const CursorResource* FindCursor(int) { return nullptr; }
