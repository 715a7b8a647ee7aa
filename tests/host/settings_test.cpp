#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "host/settings.h"

namespace {

TEST(DataFolders, TheUsersFolderThenShareBesideTheProgramsBin) {
    struct Case {
        std::string xdgDataHome, home, program;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/opt/rilo/bin/RiloComm", {"/x/data/rilocomm", "/opt/rilo/share/rilocomm"}},
        {"", "/home/u", "/usr/local/bin/RiloCommF", {"/home/u/.local/share/rilocomm", "/usr/local/share/rilocomm"}},
        // A relative XDG_DATA_HOME is not one: the default stands in for it.
        {"data", "/home/u", "/usr/bin/RiloComm", {"/home/u/.local/share/rilocomm", "/usr/share/rilocomm"}},
        // Only a program in a bin folder has a share beside it (not one run from its build tree).
        {"", "", "/src/build/apps/RiloComm", {}},
        {"/x", "/home/u", "", {"/x/rilocomm"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::DataFolders(c.xdgDataHome, c.home, c.program), c.folders) << c.program;
}

TEST(Settings, RiloViewTakesTheWebFormsAndRefusesAnyOther) {
    struct Case {
        const char* value;
        std::string view;
        bool refused;
    };
    const Case cases[] = {
        {"web", "web", false},
        {"web:8080", "web:8080", false},
        {"web:127.0.0.1:0", "web:127.0.0.1:0", false},
        {"curses", "", true},  // the terminal's own view needs no setting
        {"webby", "", true},
    };
    for (const Case& c : cases) {
        setenv("RILO_VIEW", c.value, 1);
        const host::Settings s = host::ReadSettings();
        EXPECT_EQ(s.view, c.view) << c.value;
        const bool refused = !s.refused.empty() && s.refused.back().rfind("RILO_VIEW", 0) == 0;
        EXPECT_EQ(refused, c.refused) << c.value;
    }
    unsetenv("RILO_VIEW");
}

}  // namespace
