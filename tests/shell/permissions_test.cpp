/*
 * Checks which commands a call may run, given where it comes from. The table built for the main
 * window answers each call with a refusal text or with nothing, and the glob matcher compares a
 * pattern with a whole text.
 */
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

// Pins the size of the table, so adding or dropping a grant has to be matched by a change here.
TEST(Permissions, TheMainWindowHasNinetyNineGrants) {
    EXPECT_EQ(PermissionTable::main_window().size(), 99u);
}

TEST(Permissions, GrantsNeedTheMainWindowAndTheEmbeddedPage) {
    const PermissionTable table = PermissionTable::main_window();
    struct Case {
        std::string command;
        CallOrigin origin;
        bool allowed;
    };
    // Each refused row departs from an allowed call in one respect: another window label, a label
    // that merely begins with "main", a false embedded-page flag, or a plugin command that is not
    // granted. The last two rows lack the "plugin:" prefix and pass, one of them from an origin
    // that would fail any gated command.
    const std::vector<Case> cases = {
        {"plugin:window|minimize", {"main", "main", true}, true},
        {"plugin:window|start_dragging", {"main", "main", true}, true},
        {"plugin:webview|set_webview_zoom", {"main", "main", true}, true},
        {"plugin:event|listen", {"main", "main", true}, true},
        {"plugin:opener|open_url", {"main", "main", true}, true},
        {"plugin:window|minimize", {"other", "main", true}, false},
        {"plugin:window|minimize", {"mainx", "main", true}, false},
        {"plugin:window|minimize", {"main", "main", false}, false},
        {"plugin:window|show", {"main", "main", true}, false},
        {"plugin:window|set_focus", {"main", "main", true}, false},
        {"plugin:webview|create_webview", {"main", "main", true}, false},
        {"plugin:opener|open_path", {"main", "main", true}, false},
        {"plugin:updater|download_and_install", {"main", "main", true}, false},
        {"plugin:autostart|is_enabled", {"main", "main", true}, false},
        // The launcher's own commands are not gated here, whatever their name.
        {"get_stored", {"other", "x", false}, true},
        {"whatever", {"main", "main", true}, true},
    };
    for (const auto& c : cases) {
        auto refusal = table.check(c.command, c.origin);
        // An empty result means allowed, hence the negation.
        EXPECT_EQ(!refusal.has_value(), c.allowed) << c.command << " " << c.origin.window_label;
        if (refusal) {
            // The wording is compared in full, so a change to the refusal text breaks this test.
            EXPECT_EQ(*refusal, "Command " + c.command + " not allowed by ACL");
        }
    }
}

TEST(Permissions, GlobsMatchTheWholeText) {
    struct Case {
        std::string pattern, text;
        bool match;
    };
    // A star may stand for no characters at all, as "*" against the empty text shows. In "a*b*c"
    // against "axxbyyc" the stars take "xx" and "yy"; "axxbyy" fails because nothing is left for
    // the final c.
    for (const auto& c : std::vector<Case>{{"main", "main", true},
                                           {"main", "main2", false},
                                           {"m*", "main", true},
                                           {"*n", "main", true},
                                           {"m?in", "main", true},
                                           {"https://*", "https://x", true},
                                           {"https://*", "http://x", false},
                                           {"*", "", true},
                                           {"a*b*c", "axxbyyc", true},
                                           {"a*b*c", "axxbyy", false}}) {
        EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    }
}

}  // namespace
}  // namespace daredove
