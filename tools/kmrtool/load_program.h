#pragma once

#include <string>

// Loads a program file for a command of kmrtool. On failure returns false and sets line to the
// one line the command prints: the file, the editor's message and the reason. What the load
// changed to keep the program's limits ("FILE: ...") goes to note, or without one to standard
// error.
bool LoadProgramForTool(const std::string& path, std::string& line, std::string* note = nullptr);
