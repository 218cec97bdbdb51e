/*
 * Builds the help window's pages and its list of search keywords from files in the program's Qt
 * resources. A tab-separated topic list is parsed once into HelpTopic records, and from these come
 * the page lookup by context number, the keyword index inside the contents page and the entries
 * for the search. InstallHelpPages registers the two functions that supply them. Keyword entries
 * point into the topic vector, so it must outlive them and stay unchanged while they are used.
 */
#include "ui/help.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/services.h"

namespace {

constexpr char ResourceFolder[] = ":/help/";
constexpr char ContentsFile[] = "index.html";
// Links between the pages point into the program's resources, so that they work from a page
// that was handed to the help window as text.
constexpr char LinkFolder[] = "qrc:/help/";
// The contents page as the help window asks for it: the page of context 0.
constexpr char ContentsAddress[] = "help:0#";

std::string ReadResource(const std::string& file) {
    QFile resource(QString::fromStdString(ResourceFolder + file));
    // A resource that cannot be opened reads like an empty one. For the topic list this means no
    // topics, for a page an empty page.
    if (!resource.open(QIODevice::ReadOnly)) {
        return std::string();
    }
    return resource.readAll().toStdString();
}

// The parts are views into text, which must outlive them. Empty parts are kept, so the columns of
// a line keep their numbers: "a", tab, tab, "b" gives three parts, and an empty text gives one
// empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string_view Trim(std::string_view text) {
    // The cast is needed because std::isspace is undefined for negative char values. A carriage
    // return left at the end of a line counts as space and goes too.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole field must be a number from 0 up. "12" gives 12, while "-", "12a", "-5" and a number
// too large for long all give NoHelpContext.
long ParseContext(std::string_view field) {
    long context = NoHelpContext;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), context);
    return error == std::errc() && end == field.data() + field.size() && context >= 0
               ? context
               : NoHelpContext;
}

// One pass over the characters, so the ampersands it writes are not escaped again. Quotes are
// replaced as well, because TopicLink puts the result inside an attribute.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Relative links ("file.html#part", "#part" excepted) become links into the resources.
std::string WithResourceLinks(const std::string& html) {
    std::string out;
    const std::string_view marker = "href=\"";
    size_t start = 0;
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, start)) {
        const size_t target = at + marker.size();
        out.append(html, start, target - start);
        const std::string_view rest = std::string_view(html).substr(target);
        // A colon before the closing quote means that the link already has a scheme, as in
        // "help:0#", and it stays as it is. Without any colon find returns npos, which is greater
        // than the quote's position, so "copy.html" becomes "qrc:/help/copy.html".
        if (!rest.starts_with('#') && rest.find(':') > rest.find('"')) {
            out += LinkFolder;
        }
        // Copying resumes at the target itself, so the next append brings its text along behind
        // the inserted folder.
        start = target;
    }
    out.append(html, start, std::string::npos);
    return out;
}

// A keyword with every topic that lists it, in the order of the topic list.
struct KeywordTopics {
    std::string keyword;
    std::vector<const HelpTopic*> topics;
};

// The keywords sorted without regard to case; a keyword that several topics list (in any case)
// is one entry leading to all of them.
std::vector<KeywordTopics> KeywordsOf(const std::vector<HelpTopic>& topics) {
    std::vector<KeywordTopics> keywords;
    for (const HelpTopic& topic : topics) {
        for (const std::string& keyword : topic.keywords) {
            keywords.push_back({keyword, {&topic}});
        }
    }
    // The merge below compares only neighbours and therefore needs equal keywords side by side.
    // The stable sort keeps them in topic order, so the first topic's spelling names the merged
    // entry.
    std::stable_sort(keywords.begin(), keywords.end(), [](const auto& a, const auto& b) {
        return Lowered(a.keyword) < Lowered(b.keyword);
    });
    std::vector<KeywordTopics> merged;
    for (KeywordTopics& k : keywords) {
        if (!merged.empty() && Lowered(merged.back().keyword) == Lowered(k.keyword)) {
            std::vector<const HelpTopic*>& to = merged.back().topics;
            // A topic that lists "Copy" and "copy" is linked only once.
            if (std::find(to.begin(), to.end(), k.topics.front()) == to.end()) {
                to.push_back(k.topics.front());
            }
        } else {
            merged.push_back(std::move(k));
        }
    }
    return merged;
}

// The anchor of a keyword's line in the index, for the search to lead to.
std::string KeywordAnchor(std::string_view keyword) {
    // "Page setup" gives "keyword-page-setup". The index and the search must both take the anchor
    // from here, or the search's links miss their line. Markup characters become hyphens, so the
    // result goes into the HTML unescaped.
    std::string anchor = "keyword-";
    for (char c : Lowered(keyword)) {
        anchor += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    }
    return anchor;
}

// The link holds the bare file name; HelpPage adds the resource folder afterwards.
std::string TopicLink(const HelpTopic& topic, std::string_view text) {
    return "<a href=\"" + Escaped(topic.file) + "\">" + Escaped(text) + "</a>";
}

std::string KeywordIndex(const std::vector<HelpTopic>& topics) {
    std::string html = "<h2>Keywords</h2>\n<ul>\n";
    for (const KeywordTopics& k : KeywordsOf(topics)) {
        html += "<li><a name=\"" + KeywordAnchor(k.keyword) + "\"></a>";
        // With one topic the keyword itself is the link and the title follows in brackets. With
        // several the keyword is plain text and each title is a link.
        if (k.topics.size() == 1) {
            html += TopicLink(*k.topics.front(), k.keyword) + " (" +
                    Escaped(k.topics.front()->title) + ")";
        } else {
            html += Escaped(k.keyword) + ":";
            for (const HelpTopic* topic : k.topics) {
                html += (topic == k.topics.front() ? " " : ", ") + TopicLink(*topic, topic->title);
            }
        }
        html += "</li>\n";
    }
    return html + "</ul>\n";
}

const std::vector<HelpTopic>& Topics() {
    // Parsed at the first call and then kept until the program ends, which keeps the pointers
    // taken by KeywordsOf valid.
    static const std::vector<HelpTopic> topics = ParseHelpTopics(ReadResource("topics.txt"));
    return topics;
}

// The search's keywords: a keyword of one page leads there, one of several pages to its line in
// the contents' index, which links them.
std::vector<HelpKeyword> HelpKeywords() {
    std::vector<HelpKeyword> keywords;
    for (const KeywordTopics& k : KeywordsOf(Topics())) {
        if (k.topics.size() == 1) {
            // These addresses do not pass through WithResourceLinks, so the folder is added here.
            keywords.push_back(
                {k.keyword, k.topics.front()->title, LinkFolder + k.topics.front()->file});
            continue;
        }
        std::string titles;
        for (const HelpTopic* topic : k.topics) {
            titles += (titles.empty() ? "" : "; ") + topic->title;
        }
        keywords.push_back({k.keyword, titles, ContentsAddress + KeywordAnchor(k.keyword)});
    }
    return keywords;
}

}  // namespace

std::vector<HelpTopic> ParseHelpTopics(std::string_view text) {
    std::vector<HelpTopic> topics;
    for (std::string_view line : Split(text, '\n')) {
        const std::vector<std::string_view> fields = Split(line, '\t');
        // The size is tested first because the other tests read fields 1 and 2. The keywords in
        // the fourth field are optional, and a line without a context number still makes a topic.
        if (fields.size() < 3 || Trim(fields[1]).empty() || Trim(fields[2]).empty()) {
            continue;
        }
        HelpTopic topic;
        topic.context = ParseContext(Trim(fields[0]));
        topic.file = std::string(Trim(fields[1]));
        topic.title = std::string(Trim(fields[2]));
        if (fields.size() > 3) {
            for (std::string_view keyword : Split(fields[3], ',')) {
                // Stray commas leave no empty keywords: "copy, ,paste," gives two.
                if (!Trim(keyword).empty()) {
                    topic.keywords.emplace_back(Trim(keyword));
                }
            }
        }
        topics.push_back(std::move(topic));
    }
    return topics;
}

std::string ContentsPage(const std::string& contentsHtml, const std::vector<HelpTopic>& topics) {
    const std::string index = KeywordIndex(topics);
    // The index goes before the last closing body tag, to stay inside the body. Only the
    // lower-case tag is found; without it the index is appended at the end.
    const size_t end = contentsHtml.rfind("</body>");
    if (end == std::string::npos) {
        return contentsHtml + index;
    }
    return contentsHtml.substr(0, end) + index + contentsHtml.substr(end);
}

std::string HelpPage(unsigned long context) {
    const std::vector<HelpTopic>& topics = Topics();
    if (context == 0) {
        // The index must be in the page before the links are rewritten, as its own links need the
        // folder too.
        return WithResourceLinks(ContentsPage(ReadResource(ContentsFile), topics));
    }
    for (const HelpTopic& topic : topics) {
        // The sign is tested before the cast, since NoHelpContext would otherwise turn into the
        // largest unsigned long and match that context. When two topics share a number, the first
        // in the list wins.
        if (topic.context >= 0 && static_cast<unsigned long>(topic.context) == context) {
            return WithResourceLinks(ReadResource(topic.file));
        }
    }
    return std::string();
}

void InstallHelpPages() {
    SetHelpPageSource(HelpPage);
    SetHelpKeywordSource(HelpKeywords);
}
