#include "resources/dialog_template.h"
#include "resources/images.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// Every template the dialogs and the shell open by name.
const std::set<std::string_view> ExpectedNames = {
    "BAHNWAHL_DLG",
    "DLG_NOCKENEDIT",
    "DLG_NOCKENEDITALLE",
    "COPYBAHNEN_DLG",
    "NBVERSCHIEBEN_DLG",
    "DLG_SPURINVERTIEREN",
    "DLG_BEREICHWIEDERHOLEN",
    "DLG_CODEBERECHNEN",
    "DLG_RASTER",
    "DLG_CODESCHEIBE_KMT",
    "DLG_BEREICH",
    "CODEANSTIEG_DLG",
    "DUE_DLG",
    "DLG_SEND",
    "DLG_NPSEND",
    "DLG_NULLJUSTAGE",
    "ABOUT",
    "KMRMONITOR_DLG",
};

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton;
}

TEST(DialogTemplates, AllTemplatesAreExactlyTheExpectedOnes) {
    std::multiset<std::string_view> names;
    for (const DialogTemplate* t : AllDialogTemplates()) {
        ASSERT_NE(t, nullptr);
        names.insert(t->name);
    }
    EXPECT_EQ(names, std::multiset<std::string_view>(ExpectedNames.begin(), ExpectedNames.end()));
}

TEST(DialogTemplates, FindByExactName) {
    for (std::string_view name : ExpectedNames) {
        const DialogTemplate* t = FindDialogTemplate(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->name, name);
    }
    for (std::string_view name : {"", "DLG_", "dlg_raster", "DLG_RASTER ", "HAUPTMENU"}) {
        EXPECT_EQ(FindDialogTemplate(name), nullptr) << '"' << name << '"';
    }
}

TEST(DialogTemplates, HeaderIsComplete) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->name);
        EXPECT_FALSE(t->caption.empty());
        EXPECT_GE(t->x, 0);
        EXPECT_GE(t->y, 0);
        EXPECT_GT(t->width, 0);
        EXPECT_GT(t->height, 0);
        EXPECT_EQ(t->fontPointSize, 8);
        EXPECT_EQ(t->fontName, "System");
        EXPECT_FALSE(t->controls.empty());
    }
}

TEST(DialogTemplates, ControlsLieInsideTheirDialog) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        for (const ControlTemplate& c : t->controls) {
            SCOPED_TRACE(testing::Message() << t->name << " control " << c.id << " \"" << c.text
                                            << "\" at " << c.x << "," << c.y);
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_GT(c.width, 0);
            EXPECT_GT(c.height, 0);
            EXPECT_LE(c.x + c.width, t->width);
            EXPECT_LE(c.y + c.height, t->height);
        }
    }
}

TEST(DialogTemplates, ControlIdsAreUniqueExceptStatics) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->name);
        std::set<int> ids;
        for (const ControlTemplate& c : t->controls) {
            if (c.id != NoControlId) {
                EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id << " twice";
            }
        }
    }
}

TEST(DialogTemplates, CommonIdsAreButtonsAndAtMostOneIsDefault) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->name);
        int defaults = 0;
        for (const ControlTemplate& c : t->controls) {
            SCOPED_TRACE(c.id);
            if (c.id == 1 || c.id == 2 || c.id == 1037) {
                EXPECT_TRUE(IsPushButton(c.kind));
            }
            if (c.id == 2 || c.id == 1037) {
                EXPECT_EQ(c.kind, ControlKind::PushButton);
            }
            defaults += c.kind == ControlKind::DefaultPushButton;
        }
        EXPECT_LE(defaults, 1);
    }
}

// Radio buttons check each other only within a group: every run of them must open a group, and
// the control after the run must open the next one.
TEST(DialogTemplates, EveryRunOfRadioButtonsIsAGroupOfItsOwn) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->name);
        bool inRun = false;
        for (const ControlTemplate& c : t->controls) {
            SCOPED_TRACE(c.id);
            const bool radio = c.kind == ControlKind::AutoRadioButton;
            const bool opensGroup = (c.style & StyleGroup) != 0;
            if (radio && !inRun) {
                EXPECT_TRUE(opensGroup) << "first radio button of a run";
            }
            if (!radio && inRun) {
                EXPECT_TRUE(opensGroup) << "control after a run of radio buttons";
            }
            inRun = radio;
        }
    }
}

TEST(DialogTemplates, AccessKeysAreUniqueWithinADialog) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->name);
        std::set<char> keys;
        for (const ControlTemplate& c : t->controls) {
            const size_t amp = c.text.find('&');
            if (amp == std::string_view::npos) {
                continue;
            }
            SCOPED_TRACE(c.text);
            ASSERT_LT(amp + 1, c.text.size());
            EXPECT_EQ(c.text.find('&', amp + 1), std::string_view::npos);
            const char key =
                static_cast<char>(std::toupper(static_cast<unsigned char>(c.text[amp + 1])));
            EXPECT_TRUE(keys.insert(key).second);
        }
    }
}

TEST(DialogTemplates, IconControlsNameExistingIcons) {
    int icons = 0;
    for (const DialogTemplate* t : AllDialogTemplates()) {
        for (const ControlTemplate& c : t->controls) {
            if (c.kind == ControlKind::Icon) {
                ++icons;
                EXPECT_NE(FindIcon(c.text), nullptr) << t->name << ": " << c.text;
            }
        }
    }
    EXPECT_GT(icons, 0);
}

// What a dialog procedure does with a control decides the kind it must have.
enum class Use { Button, Edit, Radio, Check, List, Spin, Text };

bool Fits(ControlKind kind, Use use) {
    switch (use) {
        case Use::Button:
            return IsPushButton(kind);
        case Use::Edit:
            return kind == ControlKind::Edit;
        case Use::Radio:
            return kind == ControlKind::AutoRadioButton;
        case Use::Check:
            return kind == ControlKind::AutoCheckBox;
        case Use::List:
            return kind == ControlKind::ListBox;
        case Use::Spin:
            return kind == ControlKind::VerticalScrollBar;
        case Use::Text:
            return kind == ControlKind::LeftText || kind == ControlKind::RightText ||
                   kind == ControlKind::CentredText;
    }
    return false;
}

struct Addressed {
    std::string_view dialog;
    std::vector<int> ids;
    Use use;
};

// The controls that the dialog procedures read, write or receive notifications from.
const Addressed AddressedControls[] = {
    {"BAHNWAHL_DLG", {1007, 1008}, Use::Radio},
    {"BAHNWAHL_DLG", {101}, Use::Edit},
    {"BAHNWAHL_DLG", {102}, Use::Spin},
    {"BAHNWAHL_DLG", {1, 2, 1037}, Use::Button},
    {"DLG_NOCKENEDIT", {1005}, Use::List},
    {"DLG_NOCKENEDIT", {1003, 1004, 102, 2501}, Use::Edit},
    {"DLG_NOCKENEDIT", {2506, 106, 1020, 2, 1037}, Use::Button},
    {"DLG_NOCKENEDIT", {1033}, Use::Check},
    {"DLG_NOCKENEDIT", {1035}, Use::Text},
    {"DLG_NOCKENEDITALLE", {1005}, Use::List},
    {"DLG_NOCKENEDITALLE", {1003, 1004, 1006}, Use::Edit},
    {"DLG_NOCKENEDITALLE", {2506, 106, 1020, 2, 1037}, Use::Button},
    {"DLG_NOCKENEDITALLE", {1033}, Use::Check},
    {"DLG_NOCKENEDITALLE", {1035}, Use::Text},
    {"COPYBAHNEN_DLG", {104, 108}, Use::Edit},
    {"COPYBAHNEN_DLG", {103, 107}, Use::Spin},
    {"COPYBAHNEN_DLG", {1, 2, 1037}, Use::Button},
    {"NBVERSCHIEBEN_DLG", {104, 106}, Use::Edit},
    {"NBVERSCHIEBEN_DLG", {103, 105}, Use::Spin},
    {"NBVERSCHIEBEN_DLG", {1033}, Use::Check},
    {"NBVERSCHIEBEN_DLG", {1035}, Use::Text},
    {"NBVERSCHIEBEN_DLG", {1, 2, 1037}, Use::Button},
    {"DLG_SPURINVERTIEREN", {101}, Use::Edit},
    {"DLG_SPURINVERTIEREN", {102}, Use::Spin},
    {"DLG_SPURINVERTIEREN", {1, 2, 1037}, Use::Button},
    {"DLG_BEREICHWIEDERHOLEN", {1021, 1022, 1023, 1025, 1026}, Use::Edit},
    {"DLG_BEREICHWIEDERHOLEN", {1033}, Use::Check},
    {"DLG_BEREICHWIEDERHOLEN", {1035}, Use::Text},
    {"DLG_BEREICHWIEDERHOLEN", {1, 2, 1037}, Use::Button},
    {"DLG_CODEBERECHNEN", {1028, 1029, 1030, 1031, 1039, 1040}, Use::Radio},
    {"DLG_CODEBERECHNEN", {1004, 1032, 1033}, Use::Edit},
    {"DLG_CODEBERECHNEN", {1, 2, 1037}, Use::Button},
    {"DLG_RASTER", {1009, 1010, 1011, 1012, 1013, 1014, 1015}, Use::Radio},
    {"DLG_RASTER", {1017}, Use::Edit},
    {"DLG_RASTER", {1018}, Use::Check},
    {"DLG_RASTER", {1, 2, 1037}, Use::Button},
    {"DLG_CODESCHEIBE_KMT", {1009, 1010, 1011, 1012, 1013, 1014, 1015}, Use::Radio},
    {"DLG_CODESCHEIBE_KMT", {1017}, Use::Edit},
    {"DLG_CODESCHEIBE_KMT", {1}, Use::Button},
    {"DLG_BEREICH", {101, 102}, Use::Edit},
    {"DLG_BEREICH", {1, 2, 1037}, Use::Button},
    {"CODEANSTIEG_DLG", {103, 104}, Use::Radio},
    {"CODEANSTIEG_DLG", {1, 2, 1037}, Use::Button},
    {"DUE_DLG", {101, 102, 105, 106}, Use::Radio},
    {"DUE_DLG", {111, 112, 115, 116}, Use::Edit},
    {"DUE_DLG", {1, 2, 1037}, Use::Button},
    {"DLG_SEND", {101}, Use::Text},
    {"DLG_SEND", {102}, Use::Button},
    {"DLG_NPSEND", {101}, Use::Edit},
    {"DLG_NPSEND", {1, 2, 1037}, Use::Button},
    {"DLG_NULLJUSTAGE", {101}, Use::Text},
    {"DLG_NULLJUSTAGE", {2002, 1037}, Use::Button},
    {"ABOUT", {101, 102, 103}, Use::Text},
    {"ABOUT", {1}, Use::Button},
    {"KMRMONITOR_DLG", {1019}, Use::Check},
    {"KMRMONITOR_DLG", {1, 2, 1037}, Use::Button},
};

const ControlTemplate* FindControl(const DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

TEST(DialogTemplates, ControlsTheProceduresAddressExistVisibleWithAFittingKind) {
    for (const Addressed& a : AddressedControls) {
        const DialogTemplate* t = FindDialogTemplate(a.dialog);
        ASSERT_NE(t, nullptr) << a.dialog;
        for (int id : a.ids) {
            SCOPED_TRACE(testing::Message() << a.dialog << " control " << id);
            const ControlTemplate* c = FindControl(*t, id);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(Fits(c->kind, a.use));
            EXPECT_EQ(c->style & StyleHidden, 0u);
        }
    }
}

// The procedures number a spin arrow's field by a fixed rule, so the two must sit side by side
// (the invert dialog leaves one unit between them).
TEST(DialogTemplates, SpinArrowsSitRightOfTheirField) {
    struct Pair {
        std::string_view dialog;
        int spin, field;
    };
    const Pair pairs[] = {
        {"BAHNWAHL_DLG", 102, 101},      {"COPYBAHNEN_DLG", 103, 104},
        {"COPYBAHNEN_DLG", 107, 108},    {"NBVERSCHIEBEN_DLG", 103, 104},
        {"NBVERSCHIEBEN_DLG", 105, 106}, {"DLG_SPURINVERTIEREN", 102, 101},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.dialog << " " << p.spin);
        const DialogTemplate* t = FindDialogTemplate(p.dialog);
        ASSERT_NE(t, nullptr);
        const ControlTemplate* spin = FindControl(*t, p.spin);
        const ControlTemplate* field = FindControl(*t, p.field);
        ASSERT_NE(spin, nullptr);
        ASSERT_NE(field, nullptr);
        EXPECT_GE(spin->x, field->x + field->width);
        EXPECT_LE(spin->x, field->x + field->width + 1);
        EXPECT_EQ(spin->y, field->y);
        EXPECT_EQ(spin->height, field->height);
    }
}

}  // namespace
