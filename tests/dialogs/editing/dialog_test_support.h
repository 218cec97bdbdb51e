#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_calc.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"

// Opening a dialog with a scripted user, and reading back what it shows.

// Handles what the dialog posted to itself (the Enter key's command).
inline void Pump() {
    QApplication::processEvents();
}

// Opens the template with proc; step acts on the open dialog as a user would.
inline intptr_t RunDialog(std::string_view name, DialogProc proc,
                          std::function<void(Window*)> step) {
    ScriptDialog(std::move(step));
    return DialogBox(name, nullptr, proc);
}

inline Window* Item(Window* dialog, int id) {
    return GetDlgItem(dialog, id);
}

// Replaces a field's text by typing into it.
inline void Fill(Window* dialog, int id, std::string_view text) {
    SetDlgItemText(dialog, id, "");
    TypeText(Item(dialog, id), text);
}

inline void Click(Window* dialog, int id) {
    ClickControl(Item(dialog, id));
}

inline std::string Text(Window* dialog, int id) {
    char buffer[256] = {};
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

inline std::vector<std::string> ListLines(Window* dialog, int id) {
    std::vector<std::string> lines;
    const auto count = SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0);
    for (intptr_t i = 0; i < count; ++i) {
        char buffer[128] = {};
        SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<uintptr_t>(i),
                           reinterpret_cast<intptr_t>(buffer));
        lines.emplace_back(buffer);
    }
    return lines;
}

inline bool Checked(Window* dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A fresh program for every test, with nothing carried over from the dialogs' run-wide state.
class DialogTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        InitialiseProgram();
        RebuildGridMap();
        GridInput = false;
        CodeCalculationSettings = {};
        ScratchTable.fill(0);
    }
    void TearDown() override { ResetTestHooks(); }
};
