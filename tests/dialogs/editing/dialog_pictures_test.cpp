#include <cstdlib>
#include <string>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "model/areas.h"
#include "resources/dialog_template.h"

// Each dialog as its procedure fills it at opening: every text it shows is whole. With
// KMR_SCREENSHOT_DIR set, the pictures are written there for a look.

namespace {

using DialogPictureTest = DialogTest;

TEST_F(DialogPictureTest, TextsSetAtOpeningAreShownWhole) {
    struct Case {
        const char* name;
        DialogProc proc;
    };
    const Case cases[] = {
        {"BAHNWAHL_DLG", BAHNWAHLDLGPROC},
        {"DLG_NOCKENEDIT", NOCKENEDITDLGPROC},
        {"DLG_NOCKENEDITALLE", NOCKENEDITALLEDLGPROC},
        {"COPYBAHNEN_DLG", COPYBAHNENDLGPROC},
        {"NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC},
        {"DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC},
        {"DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC},
        {"DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC},
        {"DLG_RASTER", RASTERDLGPROC},
        {"DLG_CODESCHEIBE_KMT", CODESCHEIBEDLGPROC},
        {"DLG_BEREICH", BEREICHDLGPROC},
        {"CODEANSTIEG_DLG", CODEANSTIEGDLGPROC},
    };
    // Something in the lists, a custom grid, a description of full length.
    Program.SelectedTrack = 2;
    SetSlotText(Program.TrackDescription[1], "Valve 2");
    SetArea(2, {1, 4096});
    SetArea(1, {4000, 4096});
    Program.GridChoice = 1015;
    Program.GridSize = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogTemplate* t = FindDialogTemplate(c.name);
        ASSERT_NE(t, nullptr);
        RunDialog(c.name, c.proc, [&](Window* dialog) {
            for (const ControlTemplate& control : t->controls) {
                Window* item = GetDlgItem(dialog, control.id);
                if (control.id == NoControlId || item == nullptr || !IsWindowVisible(item)) {
                    continue;
                }
                EXPECT_EQ(ControlTextFits(item), 1) << "control " << control.id;
            }
            if (const char* folder = std::getenv("KMR_SCREENSHOT_DIR")) {
                GrabWindow(dialog).save(
                    QString::fromStdString(std::string(folder) + "/" + c.name + ".png"));
            }
            // The code disc has no Cancel.
            Click(dialog, GetDlgItem(dialog, IDCANCEL) != nullptr ? IDCANCEL : IDOK);
        });
    }
}

}  // namespace
