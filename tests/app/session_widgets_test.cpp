#include "app/session_widgets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A session names only widgets its windows have, each with the kind of
// event it sends: the program's own table decides, before any window opens.
TEST(SessionWidgets, EachEventNamesAWidgetThatSendsIt) {
    const std::string ok = "frame 1 00000000000000aa 00000000000000bb 0\n";
    struct Case {
        std::string line;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {"slider 1 palette zoom 0x1p+0", ""},
        {"popup 1 palette texture 0", ""},
        {"check 1 panel3 wind 1", ""},
        {"button 1 palette create-force", ""},
        {"slider 1 palette x 0x1p+0", "line 2: unknown widget 'x' in palette"},
        {"button 1 panel2 create-force", "line 2: unknown widget 'create-force' in panel2"},
        {"slider 1 palette negative-x 0x1p+0",
         "line 2: widget 'negative-x' sends no slider message"},
        {"check 1 panel1 x 0", "line 2: widget 'x' sends no check message"},
    };
    for (const Case& c : cases) {
        Session session;
        std::string error;
        ASSERT_TRUE(parseSession(sessionHeader() + c.line + "\n" + ok, session, error)) << error;
        EXPECT_EQ(checkSessionWidgets(session, error), c.error.empty()) << c.line;
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error) << c.line;
        }
    }
}

} // namespace
