#include <QApplication>

#include "ui/shell.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (StartUp() == 0) {
        return 0;
    }
    const int code = RunEditor();
    TearDown();
    return code;
}
