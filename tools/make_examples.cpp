// Writes the sample programs of examples/ with the editor's own model and file code, so that
// they are exactly what the editor saves.

#include <cstdio>
#include <string>

#include "files/program_file.h"
#include "model/areas.h"
#include "model/code_calc.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"

namespace {

struct Cam {
    unsigned track;
    uint16_t first, last;
};

void StartProgram() {
    InitialiseProgram();
    RebuildGridMap();
}

void Describe(unsigned track, std::string_view text) {
    SetSlotText(Program.TrackDescription[track - 1], text);
}

// A packaging machine: feed, glue, knife and ejector, some cams across the zero position.
void PackingMachine() {
    StartProgram();
    const Cam cams[] = {
        {1, 1, 1024},    {1, 2049, 3072}, {2, 300, 700},   {2, 2348, 2748},
        {3, 3900, 4096}, {3, 1, 200},     {4, 1500, 1600}, {5, 100, 3000},
        {6, 2000, 2001}, {7, 4000, 4096}, {8, 1, 4096},
    };
    for (const Cam& cam : cams) {
        SetArea(cam.track, {cam.first, cam.last});
    }
    const char* names[] = {"Feed", "Glue", "Knife", "Eject", "Heat", "Count", "Brake", "Ready"};
    for (unsigned n = 1; n <= 8; ++n) {
        Describe(n, names[n - 1]);
    }
    ViewRange = {0, 4096};
}

// A 360-step grid on a 4096-position disc, with cams on whole degrees.
void DegreeGrid() {
    StartProgram();
    Program.GridSize = 360;
    Program.GridChoice = 1009;
    Program.ShowGrid = 1;
    RebuildGridMap();
    SetArea(1, {FirstPositionOfStep(1), LastPositionOfStep(90)});
    SetArea(2, {FirstPositionOfStep(91), LastPositionOfStep(180)});
    SetArea(3, {FirstPositionOfStep(181), LastPositionOfStep(270)});
    SetArea(4, {FirstPositionOfStep(271), LastPositionOfStep(360)});
    Describe(1, "Q1");
    Describe(2, "Q2");
    Describe(3, "Q3");
    Describe(4, "Q4");
    ViewRange = {0, 4096};
}

// Tracks 1 to 8 carry an 8-bit Gray code of 256 steps: the outputs act as an absolute encoder.
void GrayEncoder() {
    StartProgram();
    CalculateCode({0, 256, 0}, CodeType::Gray, PulsePlacement::Left);
    for (unsigned n = 1; n <= 8; ++n) {
        Describe(n, "G" + std::to_string(n - 1));
    }
    ViewRange = {0, 512};
}

bool Save(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name + "." + std::string(Variant.defaultExtension);
    if (SaveProgramFile(path) != SaveResult::Saved) {
        std::fprintf(stderr, "make_examples: %s: Error creating file\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_examples FOLDER\n", stderr);
        return 1;
    }
    const std::string folder = argv[1];
    PackingMachine();
    bool ok = Save(folder, "PACKING");
    DegreeGrid();
    ok = Save(folder, "DEGREES") && ok;
    GrayEncoder();
    ok = Save(folder, "GRAY8") && ok;
    return ok ? 0 : 1;
}
