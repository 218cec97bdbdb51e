#pragma once

#include <string>
#include <string_view>

#include "model/models.h"

// The help pages are written once for the three models and filled for one of them when its
// editor is built, so that each editor's help names its own model, tracks and file type:
// - {{PROGRAM}} the editor's name, {{MODEL}} the model it serves, {{TRACKS}} its track count,
//   {{EXT}} and {{ext}} the extension of its program files in upper and lower case, {{FILE_TYPE}}
//   the file type as the file dialog lists it, {{ABOUT}} the About box's line;
// - {{if KEY ...}} text {{else}} other text {{end}}: the text only for the models whose keys
//   (S, test-tower, standard) are named, the other text (optional) for the rest; {{if not KEY
//   ...}} the other way round. Blocks do not nest.

struct HelpFill {
    std::string text;
    std::string error;  // empty when every mark was understood; then text is the page
};

HelpFill FillHelpTemplate(std::string_view page, const ModelInfo& model);
