/*
 * Gathers the templates defined in the subsystems' files into one table, which serves both the
 * lookup by name and the list of all templates.
 */
#include "resources/dialog_styles.h"
#include "resources/dialog_template.h"

namespace {

using namespace DialogTemplates;

// A template without a row here still compiles, but neither function below returns it.
const DialogTemplate* const Templates[] = {
    &BAHNWAHL_DLG,
    &DLG_NOCKENEDIT,
    &DLG_NOCKENEDITALLE,
    &COPYBAHNEN_DLG,
    &NBVERSCHIEBEN_DLG,
    &DLG_SPURINVERTIEREN,
    &DLG_BEREICHWIEDERHOLEN,
    &DLG_CODEBERECHNEN,
    &DLG_RASTER,
    &DLG_CODESCHEIBE_KMT,
    &DLG_BEREICH,
    &CODEANSTIEG_DLG,
    &DUE_DLG,
    &DLG_SEND,
    &DLG_NPSEND,
    &DLG_NULLJUSTAGE,
    &ABOUT,
    &KMRMONITOR_DLG,
};

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
    for (const DialogTemplate* t : Templates) {
        // The match is exact, so upper and lower case differ.
        if (t->name == name) {
            return t;
        }
    }
    return nullptr;
}

std::span<const DialogTemplate* const> AllDialogTemplates() {
    return Templates;
}
