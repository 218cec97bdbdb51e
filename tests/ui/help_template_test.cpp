/*
 * Feeds short page templates to FillHelpTemplate and compares the whole result with a table. The
 * same page is often run for two models, so that both sides of a block are seen. A page that can
 * be read gives its text and an empty error, and a page that can't gives an error and no text at
 * all.
 */
#include "ui/help_template.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const ModelInfo& S = ModelOfVariant(2);
const ModelInfo& Tower = ModelOfVariant(1);
const ModelInfo& Standard = ModelOfVariant(3);

TEST(HelpTemplate, PlaceholdersAndBlocksAreFilledForTheModel) {
    struct Case {
        const char* page;
        const ModelInfo& model;
        const char* text;
    };
    // The case of a placeholder's name decides the case of its value: {{EXT}} gives KMR and
    // {{ext}} gives kmr. Single braces and a }} with no {{ before it stay as plain text.
    const Case cases[] = {
        {"{{PROGRAM}} for the {{MODEL}}: {{TRACKS}} tracks", S,
         "ZADAREZ for the KMr-PCS: 8 tracks"},
        {"{{PROGRAM}} for the {{MODEL}}: {{TRACKS}} tracks", Tower,
         "DUZERE for the test tower: 16 tracks"},
        {"*.{{EXT}} *.{{ext}} \"{{FILE_TYPE}}\"", Standard,
         "*.KMR *.kmr \"ZOVAVA KMr-PC (*.KMR *.kmr)\""},
        {"{{ABOUT}}", S, "ZADAREZ - graphic editor for KMr-PCS"},
        {"a{{if S}} b{{end}} c", S, "a b c"},
        {"a{{if S}} b{{end}} c", Standard, "a c"},
        {"{{if S test-tower}}x{{else}}y{{end}}", Tower, "x"},
        {"{{if S test-tower}}x{{else}}y{{end}}", Standard, "y"},
        {"{{if not S}}x{{else}}y{{end}}", S, "y"},
        {"{{if not S}}x{{end}}", Tower, "x"},
        // A block's marks on lines of their own leave no empty lines; marks within a line do.
        {"a\n{{if S}}\nb\n{{end}}\nc\n", Standard, "a\nc\n"},
        {"a\n{{if S}}\nb\n{{end}}\nc\n", S, "a\nb\nc\n"},
        {"a {{if S}}b{{end}}\nc", Standard, "a \nc"},
        {"no marks { } }}", S, "no marks { } }}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const HelpFill fill = FillHelpTemplate(c.page, c.model);
        EXPECT_EQ(fill.error, "");
        EXPECT_EQ(fill.text, c.text);
    }
}

TEST(HelpTemplate, AMarkItCannotReadIsAnErrorWithItsLine) {
    struct Case {
        const char* page;
        const char* error;
    };
    const Case cases[] = {
        {"a\n{{PROGRAMME}}", "line 2: unknown placeholder {{PROGRAMME}}"},
        {"{{if X}}a{{end}}", "line 1: unknown model \"X\""},
        {"{{if}}a{{end}}", "line 1: no model named in {{if}}"},
        {"{{if not}}a{{end}}", "line 1: no model named in {{if not}}"},
        {"{{if S}}\n{{if S}}{{end}}{{end}}", "line 2: {{if}} inside another {{if}}"},
        {"{{if S}}a", "line 1: {{if}} without {{end}}"},
        {"a{{end}}", "line 1: {{end}} without {{if}}"},
        {"{{else}}", "line 1: {{else}} outside an {{if}}"},
        {"{{if S}}{{else}}{{else}}{{end}}", "line 1: {{else}} outside an {{if}}"},
        {"text {{PROGRAM", "line 1: \"{{\" without \"}}\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const HelpFill fill = FillHelpTemplate(c.page, S);
        EXPECT_EQ(fill.error, c.error);
        // What came before the bad mark is dropped too: "a{{end}}" gives an empty text, not "a".
        EXPECT_EQ(fill.text, "");
    }
}

}  // namespace
