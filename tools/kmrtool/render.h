#pragma once

// kmrtool render FILE -o OUT.png [--size WxH] [--view FIRST,COUNT]: the main window's client
// area as the editor shows it with that program loaded, drawn without a display. argv holds the
// arguments after "render". Returns the exit status: 0 done, 1 the file could not be loaded or
// the picture not written, 2 bad arguments.
int RenderCommand(int argc, char** argv);
