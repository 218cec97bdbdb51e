// The editor's own start-up, as its main runs it, ended at the first paint of the main window:
// the program the start-up benchmark starts.

#include <QApplication>

#include "bench/first_paint.h"
#include "platform/window_picture.h"
#include "ui/shell.h"
#include "ui/windows.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const FirstPaintProbe probe([](const QWidget* w) {
        return MainWindow != nullptr && ClientWidget(MainWindow) != nullptr &&
               w == ClientWidget(MainWindow)->window();
    });
    if (StartUp() == 0) {
        return 1;
    }
    return RunEditor();
}
