#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include "model/models.h"

// What kmrtool and kmr-sim say about the three models they serve, the same in the entry points
// and in each model's own program.

// The model of a name on the command line (S, test-tower, standard); nullptr for none.
inline const ModelInfo* ModelOfKey(std::string_view key) {
    for (const ModelInfo& model : Models) {
        if (model.key == key) {
            return &model;
        }
    }
    return nullptr;
}

// "S, test-tower or standard"
inline std::string ModelKeysText() {
    std::string text;
    for (std::size_t i = 0; i < std::size(Models); ++i) {
        text += i == 0 ? "" : i + 1 == std::size(Models) ? " or " : ", ";
        text += Models[i].key;
    }
    return text;
}

// "test-tower (DUZERE, test tower, 16 tracks, *.KMT)"
inline std::string ModelSummary(const ModelInfo& model) {
    return std::string(model.key) + " (" + std::string(model.programName) + ", " +
           std::string(model.modelName) + ", " + std::to_string(model.trackCount) + " tracks, *." +
           std::string(model.defaultExtension) + ")";
}

// The models one after the other, "; " between them.
inline std::string ModelSummaries() {
    std::string text;
    for (const ModelInfo& model : Models) {
        text += (text.empty() ? "" : "; ") + ModelSummary(model);
    }
    return text;
}

// For a file whose header and layout are those of no model: "no program of the S (ZADAREZ,
// *.KMZ), test-tower (DUZERE, *.KMT) or standard (ZOVAVA, *.KMR) model".
inline std::string NoModelText() {
    std::string text = "no program of the ";
    for (std::size_t i = 0; i < std::size(Models); ++i) {
        text += i == 0 ? "" : i + 1 == std::size(Models) ? " or " : ", ";
        text += std::string(Models[i].key) + " (" + std::string(Models[i].programName) + ", *." +
                std::string(Models[i].defaultExtension) + ")";
    }
    return text + " model";
}

// "a DUZERE test tower program (*.KMT)"
inline std::string ProgramOfModelText(const ModelInfo& model) {
    return "a " + std::string(model.programName) + " " + std::string(model.modelName) +
           " program (*." + std::string(model.defaultExtension) + ")";
}
