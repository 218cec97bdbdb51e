// Each model's editor speaks of its own model only: the help pages and the About box of this
// build name its program, model, tracks and file type, and nothing of the other two models'.

#include <gtest/gtest.h>

#include <QFile>
#include <regex>
#include <string>
#include <vector>

#include "model/models.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/ui/started_editor.h"
#include "ui/help.h"
#include "ui/windows.h"

namespace {

std::string Resource(const std::string& name) {
    QFile file(QString::fromStdString(":/help/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Every page of the topic list, and the list itself.
std::vector<std::pair<std::string, std::string>> HelpTexts() {
    const std::string list = Resource("topics.txt");
    std::vector<std::pair<std::string, std::string>> texts = {{"topics.txt", list}};
    for (const HelpTopic& topic : ParseHelpTopics(list)) {
        texts.emplace_back(topic.file, Resource(topic.file));
    }
    return texts;
}

// The settings file is the same for all three editors and keeps its one name.
std::string WithoutSettingsFileName(std::string text) {
    for (const std::string name : {"ZOVAVA.INI", "zovava.ini", "[ZOVAVA]"}) {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.erase(at, name.size());
        }
    }
    return text;
}

// Texts that only a page about this model may hold: its names and its file type, and the number
// of its tracks where a sentence counts them (which a model of as many tracks shares).
std::vector<std::regex> MarksOf(const ModelInfo& model, bool withTracks = true) {
    const std::string tracks = std::to_string(model.trackCount);
    const std::string ext(model.defaultExtension);
    std::string lower = ext;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::vector<std::regex> marks = {std::regex(std::string(model.programName)),
                                     std::regex("\\b" + std::string(model.modelName) + "\\b"),
                                     std::regex("\\." + ext + "\\b"),
                                     std::regex("\\*\\." + lower + "\\b")};
    if (withTracks) {
        marks.emplace_back("1\\.\\." + tracks + "\\b");
        marks.emplace_back("\\b" + tracks + " (outputs|tracks)");
        marks.emplace_back("tracks 1 to " + tracks + "\\b");
    }
    return marks;
}

TEST(ModelTexts, HelpPagesNameThisModelAndNoOther) {
    const auto texts = HelpTexts();
    ASSERT_GT(texts.size(), 20u);
    std::string all;
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("{{"), std::string::npos);  // every mark filled
        const std::string page = WithoutSettingsFileName(text);
        all += page;
        for (const ModelInfo& other : Models) {
            if (&other == &Variant) {
                continue;
            }
            for (const std::regex& mark : MarksOf(other, other.trackCount != Variant.trackCount)) {
                std::smatch found;
                if (std::regex_search(page, found, mark)) {
                    ADD_FAILURE() << other.programName << "'s \"" << found.str() << "\"";
                }
            }
        }
    }
    for (const std::regex& mark : MarksOf(Variant)) {
        EXPECT_TRUE(std::regex_search(all, mark));
    }
    EXPECT_NE(Resource("index.html").find(std::string(Variant.programName) + " Help"),
              std::string::npos);
}

using ModelTextsInEditor = StartedEditor;

TEST_F(ModelTextsInEditor, TheAboutBoxNamesThisModel) {
    std::string line;
    ScriptDialog([&line](Window* dialog) {
        char buffer[128] = {};
        GetDlgItemText(dialog, 103, buffer, sizeof buffer);
        line = buffer;
        PressKey(dialog, VK_RETURN);
    });
    SendMessage(MainWindow, WM_COMMAND, 107, 0);
    if constexpr (IsSVariant) {
        EXPECT_EQ(line, "ZADAREZ - graphic editor for KMr-PCS");
    }
    EXPECT_EQ(line.rfind(std::string(Variant.programName) + " - ", 0), 0u) << line;
    EXPECT_NE(line.find(Variant.modelName), std::string::npos) << line;
    for (const ModelInfo& other : Models) {
        if (&other != &Variant) {
            EXPECT_EQ(line.find(other.programName), std::string::npos) << line;
        }
    }
}

}  // namespace
