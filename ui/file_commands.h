#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file commands of the main window, with their questions, dialogs and messages.

enum class SaveQuestion { Continue, Abort };

// Asks textId / captionId (Yes, No, Cancel) when the program has unsaved changes; Yes saves.
// Abort when the user cancels, or when he said Yes and the save did not happen (cancelled or
// failed): nothing unsaved is ever discarded.
SaveQuestion AskToSaveChanges(int textId, int captionId);

// Main window title: program name, "  -  ", the file's name without its folder.
void SetFileTitle(std::string_view path);

// Command 1101. Returns 1 when a program was loaded.
int LoadCommand();
// Commands 1102 and 1104: 1 when the program was written, 0 when cancelled or failed. Save as
// names the new file (current file name and title) only once it has been written.
int SaveCommand();
int SaveAsCommand();

// Loads the named program as Load does after its file dialog: the question about unsaved
// changes first, the same messages when the file is refused. 1 when it was loaded.
int LoadNamedFile(const std::string& path);
// WM_DROPFILES of the main window: the first dropped file is loaded as by LoadNamedFile.
void DropFilesCommand(uintptr_t drop);
