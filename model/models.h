#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The three models of the controller family. One source builds an editor for each (the build's
// own is Variant in model/variant.h); a program file of any of them is recognised by its magic,
// so that a user who opens it with the wrong editor is told which one opens it.
struct ModelInfo {
    int variant;                        // the ProductVariant value that builds its editor
    std::string_view key;               // its name on command lines: S, test-tower, standard
    std::string_view programName;       // its editor: window title, executable in lower case
    std::string_view modelName;         // what the editor serves: "KMr-PCS"
    std::string_view aboutText;         // the About box's line
    uint16_t trackCount;                // tracks of a new program and of the controller
    std::string_view defaultExtension;  // of its program files, without the dot
    std::string_view magic;             // written into the file header
    std::string_view secondMagic;       // also accepted on load (empty: none)
    std::string_view fileFilter;        // "|" separated description and pattern pairs
};

inline constexpr ModelInfo Models[] = {
    {2, "S", "ZADAREZ", "KMr-PCS", "ZADAREZ - graphic editor for KMr-PCS", 8, "KMZ", "RARIZEZ", "",
     "RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|"},
    {1, "test-tower", "DUZERE", "test tower", "DUZERE - graphic editor for test towers", 16, "KMT",
     "DUZERE1", "", "DUZERE Prüfturm (*.KMT)|*.KMT|"},
    {3, "standard", "ZOVAVA", "KMr-PC", "ZOVAVA - graphic editor for KMr-PC", 16, "KMR", "HLVNKMR1",
     "ZUVIDA1", "ZOVAVA KMr-PC (*.KMR)|*.KMR|"},
};

// 1 the test tower, 2 the S model, any other value the standard model.
constexpr const ModelInfo& ModelOfVariant(int variant) {
    return variant == 1 ? Models[1] : variant == 2 ? Models[0] : Models[2];
}

// The model whose editor writes or accepts this magic; nullptr for none.
constexpr const ModelInfo* ModelOfMagic(std::string_view magic) {
    for (const ModelInfo& model : Models) {
        if (!magic.empty() && (magic == model.magic || magic == model.secondMagic)) {
            return &model;
        }
    }
    return nullptr;
}

// What the user of another model's editor is told about a file of this model.
inline std::string OtherModelFileText(const ModelInfo& model) {
    const std::string program(model.programName);
    return "This is a " + program + " " + std::string(model.modelName) + " program (*." +
           std::string(model.defaultExtension) + "); open it with " + program + ".";
}
