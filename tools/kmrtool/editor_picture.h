#pragma once

#include <QApplication>
#include <QImage>
#include <memory>
#include <string>

#include "model/program.h"

// The editor's main window and its child windows made without a display, for the commands that
// show a program as the editor draws it (render, report). One per process: the windows and the
// program are the editor's globals.
class OffscreenEditor {
  public:
    // command names the messages ("kmrtool COMMAND: ..."); scale is the ratio of the picture's
    // pixels to the window's, so that a print gets its resolution with the editor's proportions.
    OffscreenEditor(const char* command, int scale);

    // Makes the windows, takes the track colours of the settings and loads the file. Status 0,
    // or 1 with its line on standard error.
    int Start(const std::string& file);

    // The main window's client area with a client of width x height window pixels, showing view.
    QImage DrawMainWindow(int width, int height, ViewRangeValue view);

  private:
    std::unique_ptr<QApplication> application_;
};

// An output file written whole through the atomic save, or not at all: 1 with the line
// "kmrtool COMMAND: PATH: the WHAT cannot be written (reason)" when it fails.
int SaveOutputFile(const QByteArray& bytes, const std::string& out, const char* what);
