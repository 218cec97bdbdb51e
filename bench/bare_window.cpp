// The yardstick of the start-up benchmark: a plain Qt Widgets program that shows one window
// with a label, linked with the Qt modules the editor links, and ends at its first paint.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSerialPort>
#include <QTcpSocket>

#include "bench/first_paint.h"

// The modules are loaded as the editor's are, though nothing of them runs here: a reference the
// compiler cannot drop keeps each library needed.
const QMetaObject* volatile SerialPortModule = &QSerialPort::staticMetaObject;
const QMetaObject* volatile NetworkModule = &QTcpSocket::staticMetaObject;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    const FirstPaintProbe probe([&window](const QWidget* w) { return w == &window; });
    window.setWindowTitle("Bare window");
    window.setCentralWidget(new QLabel("A label"));
    window.resize(800, 425);  // the size the editor's main window opens at
    window.show();
    return SerialPortModule != nullptr && NetworkModule != nullptr ? application.exec() : 1;
}
