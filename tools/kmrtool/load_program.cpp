/*
 * Loads a program file for a command and puts a failure into one line of text, with the reason in
 * brackets where there is one.
 */
#include "tools/kmrtool/load_program.h"

#include <cstdio>

#include "files/program_file.h"
#include "files/record_text.h"
#include "model/program.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "tools/file_model.h"
#include "tools/model_texts.h"

// line is set only on failure. A load that changed something still succeeds: the change goes to
// note, or to standard error when note is null.
bool LoadProgramForTool(const std::string& path, std::string& line, std::string* note) {
    InitialiseProgram();
    FileFailure failure;
    std::string changed;
    const LoadResult result = LoadProgramFile(path, &failure, &changed);
    if (result == LoadResult::Loaded) {
        if (changed.empty()) {
            return true;
        }
        if (note != nullptr) {
            *note = path + ": " + changed;
        } else {
            std::fprintf(stderr, "kmrtool: %s: %s\n", TerminalText(path).c_str(), changed.c_str());
        }
        return true;
    }
    line = path + ": " +
           std::string(StringText(result == LoadResult::WrongVersion ? StringId::WrongVersionText
                                                                     : StringId::LoadErrorText));
    // A file that was read and is of no model says so, besides what this model's layout found.
    bool unread = false;
    std::string reason = failure.reason;
    // unread keeps a file that could not be read from being called one of no model. A full stop is
    // dropped before joining: "Bad length." becomes "Bad length; " and the model text.
    if (ProgramFileModelAt(path, &unread) == nullptr && !unread) {
        if (reason.ends_with('.')) {
            reason.pop_back();
        }
        reason += (reason.empty() ? "" : "; ") + NoModelText();
    }
    if (!reason.empty()) {
        line += " (" + reason + ")";
    }
    return false;
}
