#include "ui/help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(HelpTopics, LinesAreParsedAndDamagedOnesSkipped) {
    const std::vector<HelpTopic> topics = ParseHelpTopics(
        "-\tindex.html\tContents\tcontents, overview\r\n"
        "37\tcontext-37.html\tKMr-Monitor option\tmonitor option,,position monitor\n"
        "x2\tpage.html\tOdd context\t\n"
        "39\tonly-a-file.html\n"
        "\n"
        "40\t\tNo file\tkey\n"
        "41\tno-keywords.html\tNo keywords");
    ASSERT_EQ(topics.size(), 4u);
    EXPECT_EQ(topics[0].context, NoHelpContext);
    EXPECT_EQ(topics[0].file, "index.html");
    EXPECT_EQ(topics[0].keywords, (std::vector<std::string>{"contents", "overview"}));
    EXPECT_EQ(topics[1].context, 37);
    EXPECT_EQ(topics[1].title, "KMr-Monitor option");
    EXPECT_EQ(topics[1].keywords, (std::vector<std::string>{"monitor option", "position monitor"}));
    EXPECT_EQ(topics[2].context, NoHelpContext);
    EXPECT_TRUE(topics[2].keywords.empty());
    EXPECT_EQ(topics[3].context, 41);
    EXPECT_TRUE(topics[3].keywords.empty());
}

TEST(HelpTopics, ContentsPageEndsWithTheSortedKeywords) {
    const std::vector<HelpTopic> topics = ParseHelpTopics(
        "22\tcontext-22.html\tCode rise\tzero, Code rise\n"
        "-\tfile.html\tFiles <&>\tbeta\n");
    const std::string page = ContentsPage("<html><body><h1>Top</h1></body></html>", topics);
    const size_t code = page.find(">Code rise</a>");
    const size_t beta = page.find(">beta</a>");
    const size_t zero = page.find(">zero</a>");
    ASSERT_NE(code, std::string::npos);
    ASSERT_NE(beta, std::string::npos);
    ASSERT_NE(zero, std::string::npos);
    EXPECT_LT(beta, code);  // case does not decide the order
    EXPECT_LT(code, zero);
    EXPECT_LT(page.find("<h1>Top</h1>"), page.find("Keywords"));
    EXPECT_LT(zero, page.find("</body>"));
    EXPECT_TRUE(Contains(page, "href=\"context-22.html\">zero</a>"));
    EXPECT_TRUE(Contains(page, "(Files &lt;&amp;&gt;)"));
}

TEST(HelpPages, EveryContextOfTheTopicListHasItsPage) {
    const std::string contents = HelpPage(0);
    EXPECT_TRUE(Contains(contents, "ZADAREZ Help"));
    EXPECT_TRUE(Contains(contents, "Keywords"));
    EXPECT_TRUE(Contains(contents, ">gray code</a>"));
    struct Case {
        unsigned long context;
        std::string_view title;
    };
    const Case cases[] = {{22, "Code rise direction"}, {24, "Edit tracks and Invert tracks"},
                          {29, "Calculate code"},      {36, "Viewing range"},
                          {37, "KMr-Monitor option"},  {39, "Data transmission"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        const std::string page = HelpPage(c.context);
        EXPECT_TRUE(Contains(page, c.title));
        EXPECT_FALSE(Contains(page, "Keywords"));
    }
    EXPECT_EQ(HelpPage(38), "");
    EXPECT_EQ(HelpPage(100000), "");
}

TEST(HelpPages, LinksBetweenPagesPointIntoTheResources) {
    const std::string page = HelpPage(37);
    EXPECT_TRUE(Contains(page, "href=\"qrc:/help/monitor.html\""));
    EXPECT_TRUE(Contains(page, "href=\"qrc:/help/index.html\""));
    EXPECT_FALSE(Contains(page, "href=\"monitor.html\""));
    const std::string tracks = HelpPage(24);
    EXPECT_TRUE(Contains(tracks, "href=\"#invert\""));  // anchors in the page stay as they are
}

}  // namespace
