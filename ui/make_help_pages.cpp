// Fills the help page templates for one model: make_help_pages TEMPLATES OUTPUT [KEY] writes
// every page and the topic list of the folder TEMPLATES into the folder OUTPUT, for the model
// of that key (S, test-tower, standard) or without one for the model of this build.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/variant.h"
#include "ui/help_template.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& line) {
    std::fprintf(stderr, "make_help_pages: %s\n", line.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        return Fail("usage: make_help_pages TEMPLATES OUTPUT [KEY]");
    }
    const ModelInfo* model = &Variant;
    if (argc == 4) {
        const auto named = std::find_if(std::begin(Models), std::end(Models),
                                        [&](const ModelInfo& m) { return m.key == argv[3]; });
        if (named == std::end(Models)) {
            return Fail(std::string(argv[3]) + " is no model (S, test-tower, standard)");
        }
        model = &*named;
    }
    const fs::path templates = argv[1];
    const fs::path output = argv[2];
    std::error_code error;
    fs::create_directories(output, error);
    if (error) {
        return Fail(output.string() + ": " + error.message());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(templates, error)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".html" && name != "topics.txt") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) {
            return Fail(entry.path().string() + ": cannot be read");
        }
        const HelpFill fill = FillHelpTemplate(page, *model);
        if (!fill.error.empty()) {
            return Fail(entry.path().string() + ": " + fill.error);
        }
        std::ofstream out(output / name, std::ios::binary | std::ios::trunc);
        out << fill.text;
        if (!out.flush()) {
            return Fail((output / name).string() + ": cannot be written");
        }
    }
    if (error) {
        return Fail(templates.string() + ": " + error.message());
    }
    return 0;
}
