#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/program_file.h"
#include "files/record_text.h"
#include "model/areas.h"
#include "model/program.h"
#include "model/variant.h"
#include "tests/support/examples.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
    return RunTool(command, "").out;
}

long Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// The pages of a PDF's text as pdftotext lays it out.
std::vector<std::string> PageTexts(const std::string& pdf) {
    const std::string text = Output("pdftotext -layout " + pdf + " -");
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
        pages.push_back(text.substr(start, end - start));
    }
    return pages;
}

int PdfPages(const std::string& pdf) {
    std::smatch match;
    const std::string info = Output("pdfinfo " + pdf);
    return std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(match[1])
                                                                           : -1;
}

// One row of an area table as the report prints it: number, first, last and the two angles.
struct Row {
    int number, first, last;
    std::string from, to;
    friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.number << ": " << r.first << "-" << r.last << " " << r.from << " " << r.to;
}

std::string Degrees(unsigned index, unsigned positionCount) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 360.0 * index / positionCount);
    return text;
}

// The rows of the program in memory, track by track, as the report should print them: one row
// per cam, an area across the end of the revolution being one.
std::map<int, std::vector<Row>> ExpectedRows() {
    std::map<int, std::vector<Row>> rows;
    for (unsigned n = 1; n <= Program.TrackCount; ++n) {
        int number = 0;
        rows[static_cast<int>(n)];
        for (const ActiveArea& a : ListCams(n)) {
            rows[static_cast<int>(n)].push_back({++number, a.first, a.last,
                                                 Degrees(a.first - 1u, Program.PositionCount),
                                                 Degrees(a.last, Program.PositionCount)});
        }
    }
    return rows;
}

// The rows the text holds under each "Track N" heading, continued ones included.
std::map<int, std::vector<Row>> PrintedRows(const std::vector<std::string>& pages) {
    std::map<int, std::vector<Row>> rows;
    const std::regex heading(R"(^Track (\d+)\b)");
    const std::regex row(R"((\d+)\s+(\d+)\s+(\d+)\s+(\d+\.\d\d)°\s+(\d+\.\d\d)°)");
    int track = 0;
    for (const std::string& page : pages) {
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, heading)) {
                track = std::stoi(match[1]);
                rows[track];
                continue;
            }
            for (auto it = std::sregex_iterator(line.begin(), line.end(), row);
                 it != std::sregex_iterator(); ++it) {
                rows[track].push_back({std::stoi((*it)[1]), std::stoi((*it)[2]),
                                       std::stoi((*it)[3]), (*it)[4], (*it)[5]});
            }
        }
    }
    // Two columns side by side come out line by line; the numbers give the order back.
    for (auto& [n, list] : rows) {
        std::sort(list.begin(), list.end(),
                  [](const Row& a, const Row& b) { return a.number < b.number; });
    }
    return rows;
}

class ReportTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeScratchFolder("kmrtool-report");
        fs::create_directories(dir_ / "config");
    }
    void TearDown() override { fs::remove_all(dir_); }

    ToolRun Report(const std::string& arguments) {
        return RunTool("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KMR_CONFIG_DIR=" +
                           (dir_ / "config").string() + " timeout 60 " + KMRTOOL_PATH,
                       "report " + arguments);
    }
    std::string Out() const { return (dir_ / "out.pdf").string(); }

    // "Page k of N" and the file's name and modification time on every page, and as many pages
    // as the document has.
    void ExpectPagesNamed(const std::string& file, const std::vector<std::string>& pages) {
        const int count = PdfPages(Out());
        ASSERT_EQ(static_cast<int>(pages.size()), count);
        const std::string modified =
            Output("date -r " + file + " '+%Y-%m-%d %H:%M:%S' | tr -d '\\n'");
        const std::string footer = fs::path(file).filename().string() + ", modified " + modified;
        for (int k = 1; k <= count; ++k) {
            SCOPED_TRACE("page " + std::to_string(k));
            const std::string& page = pages[static_cast<std::size_t>(k - 1)];
            EXPECT_NE(page.find("Page " + std::to_string(k) + " of " + std::to_string(count)),
                      std::string::npos);
            EXPECT_NE(page.find(footer), std::string::npos) << footer;
        }
    }

    fs::path dir_;
};

std::string Field(const std::string& name, const std::string& value) {
    return name + R"(\s+)" + value + R"(\s*\n)";
}

TEST_F(ReportTest, HeaderFieldsAreasAndPagesOfEachSample) {
    for (const char* name : {"PACKING", "DEGREES", "GRAY8"}) {
        SCOPED_TRACE(name);
        const std::string file = ExamplePath(name);
        const ToolRun run = Report(file + " -o " + Out());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(Output("pdfinfo " + Out()).find("Page size:       595 x 842 pts (A4)"),
                  std::string::npos);

        ASSERT_EQ(LoadProgramFile(file), LoadResult::Loaded);
        const std::vector<std::string> pages = PageTexts(Out());
        ASSERT_FALSE(pages.empty());
        ExpectPagesNamed(file, pages);
        const std::string& first = pages.front();
        EXPECT_NE(first.find("Cam program " + ProgramFileName(name)), std::string::npos);
        const std::string fields[][2] = {
            {"File", file},
            {"Positions per revolution", std::to_string(Program.PositionCount)},
            {"Tracks", std::to_string(Program.TrackCount)},
            {"Zero point", std::to_string(Program.ZeroPoint + 1)},
            {"Code rise", Program.CodeRise == '1' ? R"(left \(CCW\))" : R"(right \(CW\))"},
            {"Grid", std::to_string(Program.GridSize) + " steps per revolution"},
        };
        for (const auto& [field, value] : fields) {
            EXPECT_TRUE(std::regex_search(
                first, std::regex(Field(field, value) + "|" + field + R"(\s+)" + value)))
                << field;
        }
        std::string all;
        for (const std::string& page : pages) {
            all += page;
        }
        // Each track's heading names its description.
        for (unsigned n = 1; n <= Program.TrackCount; ++n) {
            const std::string description = SlotTextToUtf8(Program.TrackDescription[n - 1]);
            const std::string heading = "\nTrack " + std::to_string(n) + " ";
            const std::size_t at = all.find(heading);
            ASSERT_NE(at, std::string::npos) << n;
            const std::string line = all.substr(at + 1, all.find('\n', at + 1) - at - 1);
            EXPECT_NE(line.find(description), std::string::npos) << line;
        }
        EXPECT_EQ(PrintedRows(pages), ExpectedRows());
        for (const char* line : {"Machine", "Checked by", "Date"}) {
            EXPECT_TRUE(
                std::regex_search(first, std::regex(std::string("\n\\s*") + line + "\\s*\n")))
                << line;
        }
    }
}

// The words of a PDF's pages as pdftotext -bbox places them, in points.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<std::vector<Word>> PageWords(const std::string& pdf) {
    const std::string boxes = Output("pdftotext -bbox " + pdf + " -");
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::vector<Word>> pages;
    std::istringstream lines(boxes);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.find("<page ") != std::string::npos) {
            pages.emplace_back();
        } else if (std::regex_search(line, match, word) && !pages.empty()) {
            pages.back().push_back({std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                                    std::stod(match[4]), match[5]});
        }
    }
    return pages;
}

// A 200-character path and a long name: the name whole on page 1, nothing beyond the text's
// right edge, the footer's name cut so that it never reaches the page number, the title in the
// document's data without the control character of the name.
TEST_F(ReportTest, LongNamesStayOnThePage) {
    const std::string name =
        "Verpackungsmaschine_Linie_3_Station_Querschneider\x1b_links_Nachtschicht_Rezept_Sommer_"
        "Sonderformat_" +
        ProgramFileName("PRESS");
    fs::path folder = dir_;
    while ((folder / name).string().size() < 200) {
        folder /= "Werk_Nord_Halle_7";
    }
    fs::create_directories(folder);
    const fs::path file = folder / name;
    fs::copy_file(ExamplePath("PACKING"), file);
    const ToolRun run = Report("'" + file.string() + "' -o " + Out());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string printedName =
        "Verpackungsmaschine_Linie_3_Station_Querschneider\xEF\xBF\xBD_links_Nachtschicht_Rezept_"
        "Sommer_Sonderformat_" +
        ProgramFileName("PRESS");
    // pdftotext joins a wrapped word's lines without a break in its plain output.
    std::string first = PageTexts(Out()).front();
    std::erase(first, '\n');
    std::erase(first, ' ');
    EXPECT_NE(first.find(printedName), std::string::npos);
    const std::string info = Output("pdfinfo " + Out());
    const std::size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    EXPECT_EQ(info.find("Cam program " + printedName), info.find_first_not_of(' ', title + 6))
        << info;
    EXPECT_EQ(info.find('\x1b'), std::string::npos);

    constexpr double PageWidth = 595.28, RightEdge = PageWidth - 15 * 72 / 25.4;
    const std::vector<std::vector<Word>> pages = PageWords(Out());
    ASSERT_FALSE(pages.empty());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        double footerTop = 0;
        for (const Word& w : pages[k]) {
            EXPECT_LE(w.xMax, RightEdge + 1) << w.text;
            footerTop = std::max(footerTop, w.yMin);
        }
        // The footer's line: the name's words end well before "Page" begins.
        double nameEnd = 0, pageStart = PageWidth;
        for (const Word& w : pages[k]) {
            if (w.yMin > footerTop - 2) {
                if (w.text == "Page") {
                    pageStart = w.xMin;
                } else if (pageStart == PageWidth) {
                    nameEnd = std::max(nameEnd, w.xMax);
                }
            }
        }
        EXPECT_LT(nameEnd + 5, pageStart);
    }
}

// Every position of track 1 an area of its own: the table runs over many pages, each row once,
// none of them under the footer or off the page.
TEST_F(ReportTest, ALongTableContinuesOnTheNextPages) {
    InitialiseProgram();
    for (uint16_t p = 1; p <= Program.PositionCount; p += 2) {
        SetArea(1, {p, p});
    }
    SetArea(DefaultTrackCount, {1, Program.PositionCount});
    const std::string file = (dir_ / ProgramFileName("MANY")).string();
    ASSERT_EQ(SaveProgramFile(file), SaveResult::Saved);
    const std::map<int, std::vector<Row>> expected = ExpectedRows();
    ASSERT_EQ(expected.at(1).size(), 2048u);

    const ToolRun run = Report(file + " -o " + Out());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> pages = PageTexts(Out());
    ExpectPagesNamed(file, pages);
    // Two columns of at most 60 rows on a page.
    EXPECT_GE(pages.size(), 2048u / 120);
    const std::map<int, std::vector<Row>> printed = PrintedRows(pages);
    EXPECT_EQ(printed, expected);
    ASSERT_FALSE(printed.at(1).empty());
    EXPECT_EQ(printed.at(1).back(), (Row{2048, 4095, 4095, "359.82", "359.91"}));

    // Each word above the footer's line, or on it; all of them on the page.
    const std::string boxes = Output("pdftotext -bbox " + Out() + " -");
    const std::regex pageStart(R"re(<page width="[\d.]+" height="([\d.]+)">)re");
    const std::regex word(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)")re");
    std::vector<double> heights;
    std::vector<std::vector<std::pair<double, double>>> spans;  // top and bottom of each word
    std::istringstream lines(boxes);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, pageStart)) {
            heights.push_back(std::stod(match[1]));
            spans.emplace_back();
        } else if (std::regex_search(line, match, word) && !spans.empty()) {
            spans.back().emplace_back(std::stod(match[1]), std::stod(match[2]));
        }
    }
    ASSERT_EQ(heights.size(), pages.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        // The footer is the lowest line: the one with the largest top.
        double footer = 0;
        for (const auto& span : spans[k]) {
            footer = std::max(footer, span.first);
        }
        for (const auto& [top, bottom] : spans[k]) {
            EXPECT_LE(bottom, heights[k]);
            EXPECT_TRUE(bottom < footer - 1 || top > footer - 2) << top << " " << footer;
        }
    }
}

TEST_F(ReportTest, FailuresWriteNothing) {
    const std::string good = ExamplePath("DEGREES");
    const fs::path shortFile = dir_ / ProgramFileName("short");
    std::ofstream(shortFile) << Variant.magic;
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"missing file", (dir_ / ProgramFileName("missing")).string() + " -o " + Out(), 1},
        {"unloadable file", shortFile.string() + " -o " + Out(), 1},
        {"missing folder", good + " -o " + (dir_ / "none" / "out.pdf").string(), 1},
        {"no output", good, 2},
        {"two files", good + " " + good + " -o " + Out(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Report(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_FALSE(fs::exists(Out()));
        EXPECT_FALSE(fs::exists(dir_ / "none"));
    }

    // An old report stays whole when the new one cannot be made; the program file is never
    // written over with its report.
    std::ofstream(Out()) << "old report";
    EXPECT_EQ(Report(shortFile.string() + " -o " + Out()).status, 1);
    EXPECT_EQ(ReadText(Out()), "old report");
    const fs::path copy = dir_ / ProgramFileName("COPY");
    fs::copy_file(good, copy);
    const ToolRun run = Report(copy.string() + " -o " + (dir_ / "." / copy.filename()).string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kmrtool report: -o names the program file itself\n");
    EXPECT_EQ(ReadText(copy), ReadText(good));
}

}  // namespace
