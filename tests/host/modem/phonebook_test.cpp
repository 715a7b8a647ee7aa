// The phonebook's file, and what a dialled number turns into.
#include "host/modem/phonebook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "host/modem/dial.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using ::testing::ElementsAre;

constexpr const char* kBook =
    "# boards we call\n"
    "harbour  telnet:127.0.0.1:2323\r\n"
    "\n"
    "Salt Yard BBS\ttcp:localhost:6400\n"
    "5551234  telnet:[::1]:23\n"
    "nothing-after-the-name\n"
    "broken   ftp:example.org:21\n"
    "noport   telnet:example.org\n"
    "bigport  tcp:example.org:70000\n"
    "  ---    telnet:example.org:23\n";

// The three good rows mix separators and endings: two spaces and a CRLF for harbour, a tab after a
// name that itself holds spaces, and a bracketed IPv6 host.
TEST(Phonebook, ReadsEachBoardAndNamesEachLineItCannotRead) {
    const host::Phonebook book = host::ParsePhonebook(kBook);
    // ASSERT stops the test on a wrong count, so the indexing below can't run past the end.
    // Entries keep the order of the file, which puts Salt Yard BBS at index 1.
    ASSERT_EQ(book.entries.size(), 3u);
    EXPECT_EQ(book.entries[1].name, "Salt Yard BBS");
    EXPECT_EQ(book.entries[1].target, "tcp:localhost:6400");
    // ElementsAre wants exactly these messages in this order, so it also proves that the comment,
    // the blank line and the CRLF row raise no complaint.
    EXPECT_THAT(book.problems,
                ElementsAre("phonebook line 6: expected NAME  telnet:HOST:PORT",
                            "phonebook line 7: 'ftp:example.org:21' is not telnet:HOST:PORT or tcp:HOST:PORT",
                            "phonebook line 8: 'telnet:example.org' has no HOST:PORT",
                            "phonebook line 9: 'tcp:example.org:70000' has no port number from 1 to 65535",
                            "phonebook line 10: the name '---' has no letter or digit"));
}

// Both sides match on their letters and digits alone: "(555) 12-34" comes down to 5551234, the
// name in the book. The match covers the whole name, so "harbou" doesn't find harbour, and "---"
// has nothing left to match with.
TEST(Phonebook, FindsANameOrNumberWithPunctuationAndCaseNotCounted) {
    const host::Phonebook book = host::ParsePhonebook(kBook);
    struct Case {
        const char* dialled;
        const char* target;  // null: not found
    } cases[] = {
        {"harbour", "telnet:127.0.0.1:2323"},
        {"HARBOUR", "telnet:127.0.0.1:2323"},
        {"555-1234", "telnet:[::1]:23"},
        {"(555) 12-34", "telnet:[::1]:23"},
        {"salt yard bbs", "tcp:localhost:6400"},
        {"saltyardbbs", "tcp:localhost:6400"},
        {"555-1235", nullptr},
        {"---", nullptr},
        {"harbou", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialled);
        const auto found = book.Find(c.dialled);
        // A mismatch returns here, before the line below could compare a found target with a null
        // pointer.
        ASSERT_EQ(found.has_value(), c.target != nullptr);
        if (found) {
            EXPECT_EQ(*found, c.target);
        }
    }
}

TEST(Phonebook, AnAnsiWordAfterTheTargetPicksTheRendererForThatBoard) {
    // Names may hold single spaces, and here one space is also all that parts Salt Yard BBS from
    // its target, so a name can't be taken to end at the first space.
    const host::Phonebook book = host::ParsePhonebook(
        "harbour  telnet:127.0.0.1:2323  ansi=bbs\n"
        "Salt Yard BBS tcp:localhost:6400 ansi=classic\n"
        "plain telnet:example.org:23\n"
        "odd telnet:example.org:23 ansi=vt100\n"
        "alone ansi=bbs\n");
    // The vt100 row is dropped whole rather than kept without a renderer, and "alone ansi=bbs"
    // gets the complaint for a missing target, since the ansi word doesn't count as one.
    ASSERT_EQ(book.entries.size(), 3u);
    EXPECT_EQ(book.entries[0].target, "telnet:127.0.0.1:2323");
    EXPECT_EQ(book.entries[0].ansi, pc::AnsiMode::Board);
    EXPECT_EQ(book.entries[1].name, "Salt Yard BBS");
    EXPECT_EQ(book.entries[1].ansi, pc::AnsiMode::Classic);
    // An entry without the word holds no value, which stays distinct from having chosen either
    // renderer.
    EXPECT_EQ(book.entries[2].ansi, std::nullopt);
    EXPECT_THAT(book.problems, ElementsAre("phonebook line 4: 'ansi=vt100' is not ansi=bbs or ansi=classic",
                                           "phonebook line 5: expected NAME  telnet:HOST:PORT"));
    // The dialled target carries the entry's choice to the call.
    EXPECT_EQ(host::modem::ResolveNumber("harbour", book).ansi, pc::AnsiMode::Board);
    // No choice is made up on the way to the call: neither an entry without the word nor an
    // address dialled directly gets a renderer.
    EXPECT_EQ(host::modem::ResolveNumber("plain", book).ansi, std::nullopt);
    EXPECT_EQ(host::modem::ResolveNumber("bbs.example.org", book).ansi, std::nullopt);
}

TEST(Phonebook, AnAddressWithoutAHostIsABadLineWithItsNumber) {
    // In "telnet::23" the port is valid but nothing stands between the two colons. A one-letter
    // host such as h is enough for a good line.
    const host::Phonebook book = host::ParsePhonebook("good telnet:h:23\nnohost telnet::23\nraw tcp::6400\n");
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_THAT(book.problems, ElementsAre("phonebook line 2: 'telnet::23' has no HOST:PORT",
                                           "phonebook line 3: 'tcp::6400' has no HOST:PORT"));
}

// XDG_CONFIG_HOME set but empty counts as unset, as the XDG rules say: never a path from the root.
TEST(Phonebook, TheDefaultPathFollowsXdgConfigHomeOrHome) {
    struct Case {
        const char* xdg;  // null: unset
        const char* path;
    } cases[] = {
        {"/cfg", "/cfg/rilocomm/phonebook"},
        {"", "/home/player/.config/rilocomm/phonebook"},
        {nullptr, "/home/player/.config/rilocomm/phonebook"},
    };
    // The environment belongs to the whole process, so both variables are put back at the end for
    // the tests that run after this one.
    const char* home = std::getenv("HOME");
    // The text is copied because a later setenv may invalidate the pointer getenv returned.
    const std::string savedHome = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The optional keeps unset apart from set but empty, so that either state can be restored
    // exactly.
    const std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // EXPECT lets the loop go on after a mismatch, so the restoring lines below are still
        // reached.
        EXPECT_EQ(host::DefaultPhonebookPath(), c.path);
    }
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
    savedXdg ? ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

// The second argument says whether the path was named. Without it a missing file is simply no
// phonebook; with it the system's error text is reported after the path.
TEST(Phonebook, AMissingFileIsAProblemOnlyWhenNamed) {
    EXPECT_TRUE(host::LoadPhonebook("/nonexistent/phonebook", false).problems.empty());
    EXPECT_THAT(host::LoadPhonebook("/nonexistent/phonebook", true).problems,
                ElementsAre("phonebook /nonexistent/phonebook: No such file or directory"));
}

// Only a regular file of at most 1 MiB is read; anything else is told, and none of it hangs the
// start or grows without bound.
TEST(Phonebook, OnlyARegularFileOfBoundedSizeIsRead) {
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/rilo-book.XXXXXX";
    const std::string folder = mkdtemp(name);
    // An ordinary open of a FIFO for reading waits for a writer, and none ever comes here, so a
    // loader that opened it that way would hang this test.
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    { std::ofstream(folder + "/big") << std::string(2 * 1024 * 1024, '#'); }
    { std::ofstream(folder + "/good") << "Home telnet:127.0.0.1:2323\n"; }
    struct Case {
        std::string path, problem;
    } cases[] = {
        {folder + "/fifo", "is not a regular file (a FIFO, socket or device)"},
        {folder, "is a folder, not a phonebook file"},
        {"/dev/zero", "is not a regular file (a FIFO, socket or device)"},
        {folder + "/big", "is larger than 1024 KiB"},
    };
    for (const Case& c : cases) {
        // Unlike a missing file, these are reported whether or not the path was named.
        for (const bool named : {true, false})
            EXPECT_THAT(host::LoadPhonebook(c.path, named).problems, ElementsAre("phonebook " + c.path + ": " + c.problem));
    }
    // A regular file in the same folder loads, so the refusals above come from the kind or size of
    // the file and not from where it lies.
    EXPECT_EQ(host::LoadPhonebook(folder + "/good", true).entries.size(), 1u);
    std::system(("rm -rf " + folder).c_str());
}

// A file that is no phonebook at all tells its first problems and how many more, not each.
TEST(Phonebook, ABinaryFileTellsAFewProblemsNotAll) {
    std::string text;
    // No line has a target after its first word, so all 5000 are problems.
    for (int i = 0; i < 5000; ++i) text += "\x1b]52;c;x\x07\n";
    const auto problems = host::ParsePhonebook(text).problems;
    // The extra element is the closing summary. With 4990 lines left over from 5000, ten are told
    // one by one, making eleven messages in all.
    ASSERT_EQ(problems.size(), host::kMostProblemsTold + 1);
    EXPECT_EQ(problems.back(), "phonebook: 4990 more lines could not be read");
}

// A bare address becomes telnet on port 23, while tcp has no default port and must name one. A
// plain word or number missing from the book is Unlisted, whereas text that can't be an address,
// such as "bad host", is Malformed.
TEST(DialNumber, BecomesATelnetOrTcpTargetOrIsRefused) {
    using Kind = host::modem::DialTarget::Kind;
    const host::Phonebook book = host::ParsePhonebook(kBook);
    struct Case {
        const char* number;
        Kind kind;
        const char* name;  // the target's name, or why it is refused
    } cases[] = {
        {"127.0.0.1:2323", Kind::Telnet, "telnet:127.0.0.1:2323"},
        {"bbs.example.org", Kind::Telnet, "telnet:bbs.example.org:23"},
        {"telnet:bbs.example.org", Kind::Telnet, "telnet:bbs.example.org:23"},
        {"tcp:127.0.0.1:99", Kind::Tcp, "tcp:127.0.0.1:99"},
        {"TCP:127.0.0.1:99", Kind::Tcp, "tcp:127.0.0.1:99"},
        {"[::1]:2323", Kind::Telnet, "telnet:[::1]:2323"},
        {"harbour", Kind::Telnet, "telnet:127.0.0.1:2323"},
        {"555-1234", Kind::Telnet, "telnet:[::1]:23"},
        {"555-9999", Kind::Unlisted, "'555-9999' is not in the phonebook"},
        {"5559999", Kind::Unlisted, "'5559999' is not in the phonebook"},
        {"", Kind::Malformed, "no number to dial"},
        {"tcp:127.0.0.1", Kind::Malformed, "tcp: needs HOST:PORT"},
        {"host:", Kind::Malformed, "no port after the colon"},
        {"host:0", Kind::Malformed, "'0' is not a port from 1 to 65535"},
        {"host:23x", Kind::Malformed, "'23x' is not a port from 1 to 65535"},
        {"bad host", Kind::Malformed, "'bad host' is not a host name or address"},
        {":23", Kind::Malformed, "no host to dial"},
        {"[::1", Kind::Malformed, "an IPv6 address needs its closing ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const host::modem::DialTarget t = host::modem::ResolveNumber(c.number, book);
        EXPECT_EQ(t.kind, c.kind);
        // Name() is compared only for the two kinds that can be dialled; for the others the reason
        // in why is compared instead.
        EXPECT_EQ(t.kind == Kind::Telnet || t.kind == Kind::Tcp ? t.Name() : t.why, c.name);
    }
}

}  // namespace
