#pragma once

#include <string>
#include <string_view>
#include <vector>

// The help pages, carried inside the program, as the help window asks for them: context 0 is
// the contents, every other context number its own page.

inline constexpr long NoHelpContext = -1;  // a page reached only through links and keywords

struct HelpTopic {
    long context = NoHelpContext;
    std::string file;
    std::string title;
    std::vector<std::string> keywords;
};

// The topic list: one line per page, "context or -", file, title and comma-separated keywords,
// tab-separated. Lines without file and title are skipped.
std::vector<HelpTopic> ParseHelpTopics(std::string_view text);

// The contents page followed by the keyword index (every keyword, sorted, linked to its page),
// which the help window's search looks through.
std::string ContentsPage(const std::string& contentsHtml, const std::vector<HelpTopic>& topics);

// The HTML of the page for context; empty when there is none.
std::string HelpPage(unsigned long context);

// Makes the help window take its pages from HelpPage and its keyword index from the topic list.
void InstallHelpPages();
