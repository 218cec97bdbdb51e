#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/models.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"
#include "tools/file_model.h"
#include "tools/model_texts.h"

// One kmrtool and one kmr-sim for the three models: every file command on a program of each
// model takes that model's layout from the file, a program of another model is refused with
// that model's name, and the controller commands serve the model that --model names.

namespace {

namespace fs = std::filesystem;

ToolRun Kmrtool(const std::string& arguments) {
    return RunTool(KMRTOOL_PATH, arguments);
}

std::string Extension(const ModelInfo& model) {
    return "." + std::string(model.defaultExtension);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Models : public testing::Test {
  protected:
    void SetUp() override {
        folder = MakeScratchFolder("models");
        for (const ModelInfo& model : ::Models) {
            programs.push_back(MakeProgram(model, "P"));
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // A program of the model made by kmrtool import: an area on track 1 and one on the model's
    // last track, which only its own layout holds.
    std::string MakeProgram(const ModelInfo& model, const std::string& stem) {
        const fs::path csv = folder / (stem + "-" + std::string(model.key) + ".csv");
        std::ofstream(csv) << "track,description,first,last\n1,Feed,1,1024\n"
                           << model.trackCount << ",Last,2049,3072\n";
        const std::string file = (folder / (stem + Extension(model))).string();
        const ToolRun run = Kmrtool("import " + csv.string() + " --model " +
                                    std::string(model.key) + " --positions 4096 --tracks " +
                                    std::to_string(model.trackCount) + " -o " + file);
        EXPECT_EQ(run.status, 0) << run.err;
        return file;
    }

    std::string In(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
    std::vector<std::string> programs;  // one of each model, in the order of Models
};

TEST_F(Models, EveryFileCommandTakesTheLayoutOfTheFilesModel) {
    for (std::size_t m = 0; m < std::size(::Models); ++m) {
        const ModelInfo& model = ::Models[m];
        const std::string& program = programs[m];
        const std::string tracks = std::to_string(model.trackCount);
        SCOPED_TRACE(model.key);
        EXPECT_EQ(ProgramFileModelAt(program), &model);

        const ToolRun info = Kmrtool("info " + program);
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_TRUE(Has(info.out, "\"magic\": \"" + std::string(model.magic) + "\"")) << info.out;

        const ToolRun areas = Kmrtool("areas " + program);
        EXPECT_EQ(areas.status, 0) << areas.err;
        EXPECT_TRUE(Has(areas.out, "4096 positions per revolution, " + tracks + " tracks\n"));
        EXPECT_TRUE(Has(areas.out, "Track " + tracks + "  Last\n")) << areas.out;

        // Exported and imported onto the same program, it comes back equal, in its own model.
        const std::string table = In("table-" + std::string(model.key) + ".csv");
        const std::string again = In("AGAIN" + Extension(model));
        EXPECT_EQ(Kmrtool("export " + program + " -o " + table).status, 0);
        const ToolRun import = Kmrtool("import " + table + " --base " + program + " -o " + again);
        EXPECT_EQ(import.status, 0) << import.err;
        EXPECT_EQ(ProgramFileModelAt(again), &model);
        const ToolRun compare = Kmrtool("compare " + program + " " + again);
        EXPECT_EQ(compare.status, 0) << compare.out << compare.err;
        EXPECT_TRUE(Has(compare.out, "The programs are equal.")) << compare.out;

        const std::string report = In("report-" + std::string(model.key) + ".pdf");
        const ToolRun reported = Kmrtool("report " + program + " -o " + report);
        EXPECT_EQ(reported.status, 0) << reported.err;
        EXPECT_EQ(ReadText(report).rfind("%PDF-", 0), 0u);
        const std::string picture = In("picture-" + std::string(model.key) + ".png");
        const ToolRun rendered = Kmrtool("render " + program + " -o " + picture);
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_EQ(ReadText(picture).substr(1, 3), "PNG");
    }
}

TEST_F(Models, AProgramOfAnotherModelIsRefusedWithThatModelsName) {
    for (std::size_t m = 0; m < std::size(::Models); ++m) {
        for (std::size_t o = 0; o < std::size(::Models); ++o) {
            if (o == m) {
                continue;
            }
            const ModelInfo& other = ::Models[o];
            SCOPED_TRACE(std::string(::Models[m].key) + " against " + std::string(other.key));
            const ToolRun compare = Kmrtool("compare " + programs[m] + " " + programs[o]);
            EXPECT_NE(compare.status, 0);
            EXPECT_TRUE(Has(compare.err, programs[o] + ": ")) << compare.err;
            EXPECT_TRUE(Has(compare.err, OtherModelFileText(other))) << compare.err;

            // The same for --base: the table goes onto a program of one model only.
            const std::string table = In("t.csv");
            ASSERT_EQ(Kmrtool("export " + programs[m] + " -o " + table).status, 0);
            const ToolRun import =
                Kmrtool("import " + table + " --base " + programs[o] + " --model " +
                        std::string(::Models[m].key) + " -o " + In("X" + Extension(::Models[m])));
            EXPECT_EQ(import.status, 1);
            EXPECT_TRUE(Has(import.err, ProgramOfModelText(other))) << import.err;
            EXPECT_FALSE(fs::exists(In("X" + Extension(::Models[m]))));
        }
    }
}

// kmr-sim serves the model --model names, or that of the program it is given; send and receive
// take the file's model and --model's, and a program is never sent to a controller of another
// model: the controller keeps what it held.
TEST_F(Models, SendAndReceiveServeTheModelOfTheController) {
    for (std::size_t m = 0; m < std::size(::Models); ++m) {
        const ModelInfo& model = ::Models[m];
        const std::string key(model.key);
        SCOPED_TRACE(key);
        {
            KmrSimProcess controller({"--model", key, "--speed", "0"});
            ASSERT_FALSE(controller.path.empty());
            const ToolRun sent = Kmrtool("send " + programs[m] + " --port " + controller.path);
            EXPECT_EQ(sent.status, 0) << sent.err;
            const std::string back = In("BACK" + Extension(model));
            const ToolRun received =
                Kmrtool("receive --port " + controller.path + " --model " + key + " -o " + back);
            EXPECT_EQ(received.status, 0) << received.err;
            EXPECT_EQ(ProgramFileModelAt(back), &model);
            const ToolRun areas = Kmrtool("areas " + back);
            EXPECT_TRUE(Has(areas.out, "Track " + std::to_string(model.trackCount) + "  Last\n"))
                << areas.out << areas.err;
        }
        // The controller of another model holds that model's program and keeps it.
        const std::size_t o = (m + 1) % std::size(::Models);
        const std::string otherKey(::Models[o].key);
        KmrSimProcess controller({"--program", programs[o], "--speed", "0"});
        ASSERT_FALSE(controller.path.empty());
        const ToolRun refused =
            Kmrtool("send " + programs[m] + " --port " + controller.path + " --model " + otherKey);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "kmrtool: " + programs[m] + " is " + ProgramOfModelText(model) +
                                   ", but --model " + otherKey + " names the model of " +
                                   std::string(::Models[o].programName) + " " +
                                   std::string(::Models[o].modelName) + " programs (*." +
                                   std::string(::Models[o].defaultExtension) + "): nothing done\n");
        const ToolRun kept = Kmrtool("compare " + programs[o] + " --port " + controller.path +
                                     " --model " + otherKey);
        EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
    }
}

// A file that the command writes is not read for its model: a new test-tower program may take
// the place of an S program.
TEST_F(Models, AnOutputFileDoesNotTellTheModel) {
    const std::string table = In("t.csv");
    ASSERT_EQ(Kmrtool("export " + programs[1] + " -o " + table).status, 0);
    const ToolRun import = Kmrtool("import " + table + " --model " + std::string(::Models[1].key) +
                                   " --positions 4096 --tracks 16 -o " + programs[0]);
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(ProgramFileModelAt(programs[0]), &::Models[1]);
}

TEST_F(Models, AFileOfNoModelAndAModelOfNoNameAreRefused) {
    const std::string junk = In("junk.KMZ");
    std::ofstream(junk) << std::string(300, 'x');
    const ToolRun info = Kmrtool("info " + junk);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(std::count(info.err.begin(), info.err.end(), '\n'), 1) << info.err;
    EXPECT_TRUE(Has(info.err, junk + ": ")) << info.err;
    EXPECT_TRUE(Has(info.err, NoModelText() + ")\n")) << info.err;

    const ToolRun simulator = RunTool(KMR_SIM_PATH, "--program " + junk);
    EXPECT_EQ(simulator.status, 1);
    EXPECT_TRUE(Has(simulator.err, NoModelText())) << simulator.err;

    const ToolRun unknownTool = Kmrtool("receive --port simulator --model T -o " + In("x"));
    const ToolRun unknownSimulator = RunTool(KMR_SIM_PATH, "--model T");
    for (const ToolRun& unknown : {unknownTool, unknownSimulator}) {
        EXPECT_EQ(unknown.status, 2);
        EXPECT_TRUE(Has(unknown.err, "--model T: the models are S, test-tower or standard"))
            << unknown.err;
    }
    // A program of one model for a simulator of another.
    const ToolRun mismatch = RunTool(
        KMR_SIM_PATH, "--program " + programs[0] + " --model " + std::string(::Models[1].key));
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_TRUE(Has(mismatch.err, ProgramOfModelText(::Models[0]))) << mismatch.err;
}

TEST_F(Models, HelpAndVersionNameTheModels) {
    for (const std::string& run :
         {Kmrtool("--help").out, Kmrtool("--version").out, RunTool(KMR_SIM_PATH, "--help").out}) {
        for (const ModelInfo& model : ::Models) {
            EXPECT_TRUE(Has(run, std::string(model.key) + " (" + std::string(model.programName)))
                << run;
            EXPECT_TRUE(Has(run, "*." + std::string(model.defaultExtension))) << run;
        }
    }
}

}  // namespace
