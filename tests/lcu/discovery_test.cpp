// League client discovery: the command-line and lockfile rules, the /proc platform layer with real child
// processes, and the detection pass against the fake League client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "commands/monitor.hpp"
#include "lcu/discovery.hpp"
#include "lcu/own_player.hpp"
#include "lcu/request.hpp"
#include "lcu_websocket/relay.hpp"
#include "lcu/summoner.hpp"
#include "odd_lockfile.hpp"
#include "support/lcu_fixture.hpp"
#include "support/league_process.hpp"
#include "support/recording_app.hpp"
#include "support/files.hpp"
#include "support/turkish_locale.hpp"

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using test::Reply;

// Checks the discovery of a running League client, first rule by rule and then as a whole. A
// process's command line is searched for install directory and region, the directory is resolved,
// through a Wine prefix where needed, and the lockfile in it gives port and password. A detection
// pass joins these steps: it keeps the shared connection record up to date, asks the client for
// its summoner, announces a complete Riot ID once per client start and then pauses on the clock.
// The process cases start real children marked with a tag of their own, so that probes do not pick
// up each other's clients. The detection cases use a driven clock, so a pause of five seconds
// costs no real time.
TEST(LcuCommandLine, ExtractValue) {
    // The quote may open before the key or after it. Before the key, the value runs to the closing
    // quote or to the end of the line, and is trimmed. After the key, the value is kept as it
    // stands and a missing closing quote gives nothing. An unquoted value ends at the first white
    // space, Unicode white space included. An empty value counts only when it is quoted by itself,
    // and of two equal keys the first wins.
    struct Case {
        std::string line;
        std::string key;
        std::optional<std::string> want;
    } cases[] = {
        {R"(x "--install-directory=C:/Riot Games/League of Legends" --region=EUW1)", "--install-directory=",
         "C:/Riot Games/League of Legends"},
        {R"(x --install-directory="C:/Riot Games/League of Legends" --region=EUW1)", "--install-directory=",
         "C:/Riot Games/League of Legends"},
        {"x --region=EUW1 --locale=en_GB", "--region=", "EUW1"},
        {"x --region= --locale=en_GB", "--region=", std::nullopt},
        {"x --region=", "--region=", std::nullopt},
        {"x --region=KR", "--region=", "KR"},
        {R"(x --install-directory="" --y)", "--install-directory=", ""},  // quoted and empty: a value
        {R"(x --install-directory=" C:/a " --y)", "--install-directory=", " C:/a "},  // only the value quoted: kept
        {R"(x --install-directory="C:/a)", "--install-directory=", std::nullopt},    // no closing quote
        {R"(x "--region=EUW1)", "--region=", "EUW1"},                               // the whole rest
        {R"(x "--region= EUW1 " y)", "--region=", "EUW1"},
        {R"(x "--region=  " y)", "--region=", std::nullopt},
        {"x --region=EUW1\tnext", "--region=", "EUW1"},
        {"x --region=EUW1\xC2\xA0next", "--region=", "EUW1"},      // no-break space
        {"x --region=EUW1\xE3\x80\x80next", "--region=", "EUW1"},  // ideographic space
        {"x --region=EUW1\xE2\x80\x8Bnext", "--region=", "EUW1\xE2\x80\x8Bnext"},  // zero width: not white space
        {"x --region=A --region=B", "--region=", "A"},
        {"x --install-directory=/a=b/c", "--install-directory=", "/a=b/c"},
        {"x --regionx=EUW1", "--region=", std::nullopt},
        {"x --locale=en", "--region=", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::extract_cmdline_value(c.line, c.key), c.want) << c.line;
}

// Widens ASCII to little-endian UTF-16 by putting a zero byte after each character: "AB" becomes
// 41 00 42 00. This holds for ASCII only, as the high byte is fixed at zero.
std::string utf16le(std::string_view ascii, bool mark) {
    std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(LcuProcessOutput, DecoderForms) {
    const std::string text =
        "CommandLine  \r\n\r\n\"C:/Riot/LeagueClientUx.exe\" \"--install-directory=C:/Riot Games/LoL\" "
        "--region=EUW1\r\n\r\n";
    const lcu::ClientLaunchInfo want{"C:/Riot Games/LoL", "EUW1"};
    // Four byte forms of one text must decode alike: UTF-8, UTF-16 with and without a byte order
    // mark, and UTF-16 with half a unit at the end.
    for (const std::string& bytes : {text, utf16le(text, true), utf16le(text, false), utf16le(text, true) + "x"}) {
        const std::string decoded = lcu::decode_process_output(bytes);
        EXPECT_EQ(decoded, text);
        EXPECT_EQ(lcu::read_process_output(decoded), std::optional<lcu::ClientLaunchInfo>(want));
    }
    // The literals hold zero bytes, so they are passed with a length. The pair D83D DE00, stored
    // as 3D D8 00 DE, is U+1F600, or F0 9F 98 80 in UTF-8. A half without its partner becomes
    // U+FFFD, EF BF BD, and decoding goes on after it. Splitting a literal, as in "a\xFF" "b",
    // keeps the hex escape from taking in the letter that follows.
    struct Case {
        std::string bytes;
        std::string want;
    } cases[] = {
        {std::string("\xFF\xFE", 2), ""},
        {std::string("\xFF\xFE" "A\0B", 5), "A"},                       // odd last byte dropped
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
        {std::string("\xFF\xFE\x3D\xD8" "A\0", 6), "\xEF\xBF\xBD" "A"},   // an unpaired high surrogate
        {std::string("\xFF\xFE\x00\xDC", 4), "\xEF\xBF\xBD"},              // a lone low surrogate
        {std::string("A\0B\0", 4), "AB"},                                 // no mark, bytes 1 and 3 zero
        {std::string("A\0B", 3), std::string("A\0B", 3)},                 // too short for UTF-16: UTF-8
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                               // invalid UTF-8
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::decode_process_output(c.bytes), c.want);
}

// A line without an install directory yields no client, and of two client lines the first counts.
// The region falls back to NA1 both when it is missing and when it is empty. A directory quoted as
// empty still gives launch data here; it is turned down later, when the path is resolved.
TEST(LcuProcessOutput, Lines) {
    struct Case {
        std::string text;
        std::optional<lcu::ClientLaunchInfo> want;
    } cases[] = {
        {"CommandLine\r\n\r\n", std::nullopt},  // the header alone: no client process
        {"", std::nullopt},
        {"\n\n  \n", std::nullopt},
        {"anything\nx --install-directory=/a\n", lcu::ClientLaunchInfo{"/a", "NA1"}},
        {"H\nx --install-directory=/a --region=\nz", lcu::ClientLaunchInfo{"/a", "NA1"}},
        {"H\nx --region=KR\n", std::nullopt},  // no install directory
        {"H\nx --install-directory=/first --region=KR\nx --install-directory=/second --region=EUW1\n",
         lcu::ClientLaunchInfo{"/first", "KR"}},
        {"H\nx --install-directory=\"\"\n", lcu::ClientLaunchInfo{"", "NA1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::read_process_output(c.text), c.want) << c.text;
}

TEST(LcuProcessTable, JoinAndProgramName) {
    // An argument that holds white space is put in quotes, key included, so that
    // extract_cmdline_value can find its end again. The empty last argument adds no more than its
    // separating space.
    EXPECT_EQ(lcu::join_command_line({"LeagueClientUx.exe", "--install-directory=/a b/c", "--region=EUW1", "x\ty",
                                      "z\xE3\x80\x80w", ""}),
              "LeagueClientUx.exe \"--install-directory=/a b/c\" --region=EUW1 \"x\ty\" \"z\xE3\x80\x80w\" ");
    // The last part of the path decides, after either kind of slash, with letter case ignored and
    // ".exe" optional. The whole name has to match, which keeps out LeagueClientUxRender.exe, and
    // a path that ends in a slash has an empty name.
    struct Case {
        const char* argv0;
        bool client;
    } cases[] = {
        {"LeagueClientUx.exe", true},
        {"leagueclientux.EXE", true},
        {"LeagueClientUx", true},
        {"/opt/riot/LeagueClientUx", true},
        {R"(C:\Riot Games\League of Legends\LeagueClientUx.exe)", true},
        {"C:/Riot Games/League of Legends/LeagueClientUx.exe", true},
        {"LeagueClientUxRender.exe", false},
        {"LeagueClient.exe", false},
        {"LeagueClientUx.exe.bak", false},
        {"/usr/bin/LeagueClientUx.exe/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::is_client_program(c.argv0), c.client) << c.argv0;
}

TEST(LcuLockfile, Parse) {
    using L = lcu::Lockfile;
    // The text is split at ':' into at least five fields, of which the third is the port and the
    // fourth the password. Trimming applies to the whole text and not to a field, so " 50123" is
    // refused. The port is digits with an optional plus sign and at most 65535; 0 passes. With
    // "pa:ss" the split gives six fields, and "ss" is simply the fifth.
    struct Case {
        std::string text;
        std::optional<L> want;
    } cases[] = {
        {"LeagueClient:12345:50123:s3cr3t:https\n", L{50123, "s3cr3t"}},
        {"LeagueClient:12345:+50123:s3cr3t:https", L{50123, "s3cr3t"}},
        {"LeagueClient:12345:050123:pw:https", L{50123, "pw"}},
        {"LeagueClient:12345:0:pw:https", L{0, "pw"}},
        {"LeagueClient:12345:65535:pw:https", L{65535, "pw"}},
        {"LeagueClient:12345:50123::https", L{50123, ""}},  // an empty password is stored and used
        {"LeagueClient:12345:50123:pa:ss:https", L{50123, "pa"}},  // the password is cut at ':'
        {"  \r\nLeagueClient:1:50123:pw:https:extra\t\n", L{50123, "pw"}},
        {"\xC2\xA0LeagueClient:1:50123:pw:https\xE3\x80\x80", L{50123, "pw"}},
        {"LeagueClient:12345:50123:pw", std::nullopt},  // four fields
        {"LeagueClient:12345:65536:pw:https", std::nullopt},
        {"LeagueClient:12345:-1:pw:https", std::nullopt},
        {"LeagueClient:12345: 50123:pw:https", std::nullopt},
        {"LeagueClient:12345:50123 :pw:https", std::nullopt},
        {"LeagueClient:12345:+:pw:https", std::nullopt},
        {"LeagueClient:12345:-:pw:https", std::nullopt},
        {"LeagueClient:12345:++1:pw:https", std::nullopt},
        {"LeagueClient:12345::pw:https", std::nullopt},
        {"LeagueClient:12345:99999999999999999999:pw:https", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::parse_lockfile(c.text), c.want) << c.text;

    test::TempDir dir;
    EXPECT_EQ(lcu::read_lockfile(dir.path()), std::nullopt);  // missing
    // FF cannot occur in UTF-8, so the whole file is refused. C3 A9 in the next file is a valid
    // two-byte character and goes into the password unchanged.
    test::write_file(dir.path() / "lockfile", "LeagueClient:1:50123:p\xFFw:https");
    EXPECT_EQ(lcu::read_lockfile(dir.path()), std::nullopt);  // not UTF-8
    test::write_file(dir.path() / "lockfile", "LeagueClient:1:50123:p\xC3\xA9w:https");
    EXPECT_EQ(lcu::read_lockfile(dir.path()), std::optional<L>(L{50123, "p\xC3\xA9w"}));
}

TEST(LcuLockfile, OnlyASmallRegularFileIsRead) {
    using L = lcu::Lockfile;
    test::ClientInstall install;
    for (test::OddLockfile kind : test::odd_lockfiles()) {
        test::place_odd_lockfile(install, kind, 50123, "pw");
        // Opening a named pipe to read can block for as long as no writer comes, so the read runs
        // on a thread of its own with five seconds to answer.
        auto read = std::async(std::launch::async, [&] { return lcu::read_lockfile(install.directory()); });
        const bool answered = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // The stuck reader has to be released before the assert: the future from std::async waits
        // for its task in its destructor, so leaving the test here would hang instead of fail.
        if (!answered) test::release_fifo_reader(install);
        ASSERT_TRUE(answered) << test::odd_lockfile_name(kind);
        EXPECT_EQ(read.get(), std::nullopt) << test::odd_lockfile_name(kind);
    }
    // 4 KiB is read, a byte more is no lockfile.
    const std::string line = "LeagueClient:1:50123:pw:https";
    test::place_good_lockfile(install, 1, "x");
    // Spaces pad the line to exactly 4096 bytes. They are trimmed before parsing, so both padded
    // texts would be valid content and the size alone decides between them.
    install.write_lockfile_text(line + std::string(4096 - line.size(), ' '));
    EXPECT_EQ(lcu::read_lockfile(install.directory()), std::optional<L>(L{50123, "pw"}));
    install.write_lockfile_text(line + std::string(4097 - line.size(), ' '));
    EXPECT_EQ(lcu::read_lockfile(install.directory()), std::nullopt);
    // A link to a good lockfile is followed.
    const test::TempDir elsewhere;
    test::write_file(elsewhere.path() / "real", line);
    install.remove_lockfile();
    fs::create_symlink(elsewhere.path() / "real", install.directory() / "lockfile");
    EXPECT_EQ(lcu::read_lockfile(install.directory()), std::optional<L>(L{50123, "pw"}));
}

TEST(LcuInstallDirectory, PosixAndWinePaths) {
    test::ClientInstall posix;
    test::ClientInstall wine(test::ClientInstall::Wine);
    const fs::path home = wine.prefix().parent_path() / "home";
    fs::create_directories(home);
    // The .wine folder of this home is a link to the same prefix, so the case without a prefix
    // must reach the same directory by way of the default place.
    fs::create_directory_symlink(wine.prefix(), home / ".wine");
    const fs::path none;
    // A POSIX path must be absolute and lead to a directory. A Windows path needs a drive letter,
    // a colon and a separator, and the drive is looked up in the given prefix, or in ~/.wine when
    // none is given. A relative prefix yields nothing and does not fall back to ~/.wine.
    struct Case {
        std::string dir;
        fs::path prefix;
        std::optional<fs::path> want;  // compared after following links
    } cases[] = {
        {posix.posix_path(), none, posix.directory()},
        {posix.posix_path() + "/", none, posix.directory()},
        {posix.posix_path() + "/missing", none, std::nullopt},
        {(posix.directory() / "lockfile").string(), none, std::nullopt},  // not a directory
        {"", none, std::nullopt},
        {"League of Legends", none, std::nullopt},
        {"./League of Legends", none, std::nullopt},
        {R"(C:\Riot Games\League of Legends)", wine.prefix(), wine.directory()},
        {"C:/Riot Games/League of Legends", wine.prefix(), wine.directory()},
        {R"(c:\Riot Games\\League of Legends\)", wine.prefix(), wine.directory()},
        {R"(C:\Riot Games\League of Legends)", none, wine.directory()},  // ~/.wine
        {R"(C:\Riot Games\League of Legends)", "relative/prefix", std::nullopt},
        {R"(D:\Riot Games\League of Legends)", wine.prefix(), std::nullopt},  // no such drive
        {R"(C:Riot Games\League of Legends)", wine.prefix(), std::nullopt},    // drive-relative
        {R"(\\server\share\League of Legends)", wine.prefix(), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = lcu::resolve_install_directory(c.dir, c.prefix, home);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.dir;
        if (got) {
            EXPECT_TRUE(got->is_absolute());
            // Links are followed on both sides because the way through ~/.wine and the way through
            // the prefix spell the same folder differently.
            EXPECT_EQ(fs::canonical(*got), fs::canonical(*c.want)) << c.dir;
        }
    }
}

class LcuNamesUnderTurkish : public test::TurkishLocaleTest {};

// Program names, drive letters and Riot IDs fold in ASCII whatever the locale: under Turkish "I" is still "i".
TEST_F(LcuNamesUnderTurkish, NamesFoldInAscii) {
    // Turkish rules pair "I" with a dotless i, so folding by locale would turn LEAGUECLIENTUX.EXE
    // into another name and miss the client.
    for (const char* yes : {"LEAGUECLIENTUX.EXE", "leagueclientux.exe", R"(C:\RIOT GAMES\LEAGUECLIENTUX)"})
        EXPECT_TRUE(lcu::is_client_program(yes)) << yes;
    for (const char* no : {"LEAGUECL\xC4\xB0" "ENTUX.EXE", "leaguecl\xC4\xB1" "entux.exe"})
        EXPECT_FALSE(lcu::is_client_program(no)) << no;

    EXPECT_TRUE(lcu::same_riot_id("KIRI", "TRI", "kiri", "tri"));
    EXPECT_TRUE(lcu::same_riot_id("kiri", "tri", "KIRI", "TRI"));
    EXPECT_FALSE(lcu::same_riot_id("K\xC4\xB0R\xC4\xB0", "TR1", "kiri", "tr1"));

    // The drive "I:" of a Wine prefix is its folder "i:".
    test::TempDir prefix("tavrix-drive");
    const fs::path games = prefix.path() / "dosdevices" / "i:" / "Games";
    fs::create_directories(games);
    const auto got = lcu::resolve_install_directory(R"(I:\Games)", prefix.path(), prefix.path());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(fs::canonical(*got), fs::canonical(games));
}

// A probe with a tag sees the processes that carry this tag, and a probe without one passes tagged
// processes over. That is why neither another tag's probe nor the program's own finds the child
// below. Leaving the inner block ends that child, and the next probe must find nothing.
TEST(LcuProbe, RealProcesses) {
    test::ClientInstall posix;
    const std::string tag = test::unique_client_tag();
    lcu::ProbeOptions options;
    options.client_tag = tag;
    EXPECT_EQ(lcu::probe_league_client(options), std::nullopt);  // nothing started yet
    {
        test::LeagueProcess client({.argv0 = "LeagueClientUx.exe",
                                    .args = {"--install-directory=" + posix.posix_path(), "--region=EUW1",
                                             "--app-port=1"},
                                    .tag = tag});
        auto found = lcu::probe_league_client(options);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->launch, (lcu::ClientLaunchInfo{posix.posix_path(), "EUW1"}));  // the path holds a space
        EXPECT_EQ(found->install_directory, posix.directory());

        lcu::ProbeOptions other;
        other.client_tag = test::unique_client_tag();
        EXPECT_EQ(lcu::probe_league_client(other), std::nullopt);  // another test's probe
        EXPECT_EQ(lcu::probe_league_client({}), std::nullopt);     // the program's probe
    }
    EXPECT_EQ(lcu::probe_league_client(options), std::nullopt);  // killed

    test::ClientInstall wine(test::ClientInstall::Wine);
    // The program is named by a Windows path and the options give no prefix. The probe has to take
    // WINEPREFIX from the child's environment to map C: to a folder.
    test::LeagueProcess w({.argv0 = R"(C:\Riot Games\League of Legends\LeagueClientUx.exe)",
                           .args = {"--install-directory=" + wine.windows_path()},
                           .tag = tag,
                           .env = {"WINEPREFIX=" + wine.prefix().string()}});
    auto found = lcu::probe_league_client(options);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->launch, (lcu::ClientLaunchInfo{wine.windows_path(), "NA1"}));
    EXPECT_EQ(fs::canonical(found->install_directory), fs::canonical(wine.directory()));

    // A later client process (higher pid) does not count, even when the first one is unusable.
    w.kill();
    test::LeagueProcess broken({.args = {"--region=KR"}, .tag = tag});
    test::LeagueProcess good({.args = {"--install-directory=" + posix.posix_path()}, .tag = tag});
    // The case rests on the order of the process ids. If the numbers had wrapped around between
    // the two starts, the good process would come first and the check below would mean nothing.
    ASSERT_LT(broken.pid(), good.pid());
    EXPECT_EQ(lcu::probe_league_client(options), std::nullopt);
    // With the first process gone the other one is found, which shows that it was usable before
    // and was held back by the lower pid alone.
    broken.kill();
    ASSERT_TRUE(lcu::probe_league_client(options));
}

TEST(LcuProbe, EmptyOrRelativeInstallDirectoryIsNoClient) {
    const std::string tag = test::unique_client_tag();
    // Both arguments give a value, "" and "lol", but neither is an absolute path, so the probe
    // gets no directory and reports no client.
    for (const std::string& arg : {std::string("--install-directory=\"\""), std::string("--install-directory=lol")}) {
        test::LeagueProcess client({.args = {arg}, .tag = tag});
        lcu::ProbeOptions options;
        options.client_tag = tag;
        EXPECT_EQ(lcu::probe_league_client(options), std::nullopt) << arg;
    }
}

TEST(LcuProbe, AProcessTableOfFiles) {
    test::TempDir proc;
    test::ClientInstall posix;
    // Writes one entry of a process table. Without env there is no environ file, which stands for
    // a process whose environment cannot be read; such a process counts as untagged.
    auto entry = [&](const std::string& pid, std::string_view cmdline, std::optional<std::string_view> env) {
        test::write_file(proc.path() / pid / "cmdline", cmdline);
        if (env) test::write_file(proc.path() / pid / "environ", *env);
    };
    // Literals with zero bytes inside are passed with their length, as a plain conversion would
    // stop at the first zero. "/sbin/init" and its zero make 11 bytes.
    entry("1", std::string("/sbin/init\0", 11), std::string_view());
    entry("self", std::string("LeagueClientUx\0", 15), std::nullopt);  // not a process id
    entry("20", "", std::nullopt);                                     // a kernel thread
    entry("300", std::string("LeagueClientUx\0--install-directory=", 35) + posix.posix_path() + '\0', std::nullopt);
    // The client's name is a later argument here, while only the first entry names the program.
    // Pid 40 is lower than 300, so taking this shell for the client would end the probe without a
    // directory.
    entry("40", std::string("/usr/bin/bash\0-c\0LeagueClientUx.exe\0", 35), std::nullopt);
    lcu::ProbeOptions options;
    options.proc_root = proc.path();
    auto found = lcu::probe_league_client(options);
    ASSERT_TRUE(found);  // environ unreadable: no tag
    EXPECT_EQ(found->install_directory, posix.directory());
    // The same table gives two answers. Without a tag, pid 25 is passed over and 300 is found.
    // With the tag "x", pid 25 counts, and as its directory does not exist the probe comes back
    // empty.
    entry("25", std::string("LeagueClientUx.exe\0--install-directory=/nowhere\0", 48),
          std::string("TAVRIX_TEST_CLIENT_TAG=x\0", 25));
    EXPECT_TRUE(lcu::probe_league_client(options));  // another tag's client is not listed
    options.client_tag = "x";
    EXPECT_EQ(lcu::probe_league_client(options), std::nullopt);  // pid 25 counts and has no directory
}

TEST(LcuProbe, ACommandLineIsReadOnlyAsFarAsItsProgramUnlessThatIsTheClient) {
    test::TempDir proc;
    test::ClientInstall posix;
    // A first entry longer than one read still names the client.
    const std::string long_program = "/" + std::string(5000, 'a') + "/LeagueClientUx";
    // The client's name stands after more than 5000 other bytes. The reader has to go on to the
    // first zero byte before it decides, since the first piece alone would show nothing but a run
    // of "a".
    test::write_file(proc.path() / "30" / "cmdline",
                     long_program + '\0' + "--install-directory=" + posix.posix_path() + '\0' + "--region=EUW1" + '\0');
    // Another program's command line as a pipe whose writer stays open: reading it to its end would never return.
    std::filesystem::create_directories(proc.path() / "7");
    // Pid 7 is lower than 30, so the probe meets this pipe before it gets to the client.
    const auto pipe_path = proc.path() / "7" / "cmdline";
    ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
    // On Linux, opening a pipe with O_RDWR does not wait for a reader, as a write-only open would.
    // The descriptor also keeps the pipe from reaching its end while the probe runs.
    const int writer = ::open(pipe_path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string bash("/usr/bin/bash\0-c\0sleep 1000\0", 29);
    ASSERT_EQ(::write(writer, bash.data(), bash.size()), static_cast<ssize_t>(bash.size()));

    lcu::ProbeOptions options;
    options.proc_root = proc.path();
    // The probe runs on another thread with a time limit, so that a blocked read shows up as a
    // timeout and not as a hanging test.
    auto probe = std::async(std::launch::async, [&] { return lcu::probe_league_client(options); });
    const auto status = probe.wait_for(std::chrono::seconds(5));
    ::close(writer);  // lets a probe that waits on the pipe end
    EXPECT_EQ(status, std::future_status::ready) << "the probe read past the other program's first entry";
    const auto found = probe.get();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->install_directory, posix.directory());
    EXPECT_EQ(found->launch.region, "EUW1");
}

// ---- the detection pass ----

using test::RecordingApp;

// Each case starts with an empty record, a probe bound to its own tag and a client that answers
// with a complete Riot ID. What differs between cases is the lockfile, the process and the
// answers.
class LcuDetectionTest : public test::LcuFixture {
protected:
    LcuDetectionTest() {
        disconnect();
        // Lets the pause at the end of a pass return at once. Cases that look at what happens
        // during the pause turn this off and move the clock themselves.
        clock->set_auto_advance(true);
        options.clock = clock;
        options.probe.client_tag = tag;
        lcu.route("GET", std::string(lcu::kCurrentSummonerPath),
                  {Reply::json(R"({"gameName":"Faker","tagLine":"KR1","puuid":"p"})")});
    }
    // Ends a detection loop parked on the clock (it would keep the clock, and itself, alive).
    ~LcuDetectionTest() override { clock->drop_sleepers(); }
    // Returns when the whole pass is over, pause included. With auto-advance off it would wait for
    // another thread to move the clock.
    void pass() { runtime.block_on(lcu::run_detection_pass(runtime, *state, app, options)); }
    // The client runs as long as the returned pointer holds it; resetting the pointer stands for
    // the player quitting. The region argument is replaced as a whole, so "--region=" gives a
    // client with an empty region.
    std::unique_ptr<test::LeagueProcess> start(const std::string& region = "--region=KR") {
        return std::make_unique<test::LeagueProcess>(test::LeagueProcessOptions{
            .args = {"--install-directory=" + install.posix_path(), region}, .tag = tag});
    }
    // The passes here send no other GET, so the count of all GET requests is the count of summoner
    // requests.
    std::size_t summoner_requests() const { return lcu.requests("GET").size(); }

    std::string tag = test::unique_client_tag();
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    lcu::DetectionOptions options;
    RecordingApp app;
    test::ClientInstall install;
};

// The event name, a space and the payload, as RecordingApp keeps them. The platform is the region
// from the command line, not something that the client answers.
constexpr const char* kDetected = R"(lcu-summoner-detected {"gameName":"Faker","tagLine":"KR1","platform":"KR"})";

TEST_F(LcuDetectionTest, NoClientLeavesTheRecordEmpty) {
    pass();
    EXPECT_EQ(connection(), lcu::LcuConnection{});
    EXPECT_TRUE(app.take().empty());
    // The pass pauses even when it finds nothing, so a loop without a client does not spin.
    EXPECT_EQ(clock->sleeps(), (std::vector<rt::Clock::duration>{std::chrono::seconds(5)}));
}

TEST_F(LcuDetectionTest, AnnouncedOncePerClientStart) {
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    pass();
    lcu::LcuConnection want;
    want.port = lcu.port();
    want.password = lcu.password();
    want.region = "KR";
    // The record remembers the port that was announced. As long as the lockfile names the same
    // port, later passes send no request and emit no event.
    want.announced_port = lcu.port();
    want.connected = true;
    EXPECT_EQ(connection(), want);
    EXPECT_EQ(app.take(), (std::vector<std::string>{kDetected}));
    EXPECT_EQ(summoner_requests(), 1u);

    pass();  // announced for this port: no request, no event
    pass();
    EXPECT_TRUE(app.take().empty());
    EXPECT_EQ(summoner_requests(), 1u);
    EXPECT_EQ(connection(), want);
    EXPECT_EQ(clock->sleeps().size(), 3u);

    // A restart on another port.
    test::FakeLeagueClient second("other-password");
    second.route("GET", std::string(lcu::kCurrentSummonerPath),
                 {Reply::json(R"({"gameName":"Faker","tagLine":"KR1"})")});
    // The process stays the same and only the lockfile changes. A new port is enough for the next
    // pass to store the new password and announce again.
    install.write_lockfile(second.port(), second.password());
    pass();
    EXPECT_EQ(app.take(), (std::vector<std::string>{kDetected}));
    EXPECT_EQ(connection().port, std::optional<std::uint16_t>(second.port()));
    EXPECT_EQ(connection().password, std::optional<std::string>("other-password"));

    // Gone, then back on the same port.
    client.reset();
    pass();
    // The cleared record has lost the announced port too. That is why the same port is announced
    // anew once the client is back.
    EXPECT_EQ(connection(), lcu::LcuConnection{});
    client = start();
    pass();
    EXPECT_EQ(app.take(), (std::vector<std::string>{kDetected}));
    // One request for each of the two announcements on this port. The pass in between found no
    // process and asked nothing.
    EXPECT_EQ(second.requests().size(), 2u);
}

TEST_F(LcuDetectionTest, UnusableLockfileKeepsTheRecord) {
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    pass();
    const lcu::LcuConnection announced = connection();
    // A port that is too large, four fields and an empty file all fail to parse. The process still
    // runs, so the pass leaves the record as it is; only a missing process clears it.
    for (std::string_view text : {"LeagueClient:1:65536:pw:https", "LeagueClient:1:50123:pw", ""}) {
        install.write_lockfile_text(text);
        pass();
        EXPECT_EQ(connection(), announced) << text;
    }
    install.remove_lockfile();
    pass();
    EXPECT_EQ(connection(), announced);
    // The single event is that of the first pass.
    EXPECT_TRUE(app.take().size() == 1u);
}

TEST_F(LcuDetectionTest, AnOddLockfileIsNoLockfileAndDiscoveryGoesOn) {
    auto client = start();
    for (test::OddLockfile kind : test::odd_lockfiles()) {
        const std::string name = test::odd_lockfile_name(kind);
        // A client on a port of its own for each case: the good lockfile then announces it anew.
        test::FakeLeagueClient fake("odd-" + std::to_string(static_cast<int>(kind)));
        fake.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::json(R"({"gameName":"Faker","tagLine":"KR1"})")});
        test::place_odd_lockfile(install, kind, fake.port(), fake.password());
        // The record is empty in the first round and holds the previous round's client in the
        // later ones, so both kinds are shown to survive an odd lockfile.
        const lcu::LcuConnection before = connection();
        auto done = runtime.spawn_future(lcu::run_detection_pass(runtime, *state, app, options));
        const bool ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // A pass that is stuck on a pipe is released before the assert leaves the test, so that it
        // does not outlive the things it uses.
        if (!ended) test::release_fifo_reader(install);
        ASSERT_TRUE(ended) << name;
        done.get();
        EXPECT_EQ(connection(), before) << name;  // no lockfile: the record keeps what it held
        EXPECT_TRUE(app.take().empty()) << name;
        // The odd lockfile was placed with the port and password of a working client, so a pass
        // that made use of them would show up here as a request.
        EXPECT_EQ(fake.request_count(), 0u) << name;

        test::place_good_lockfile(install, fake.port(), fake.password());
        pass();
        EXPECT_EQ(app.take(), (std::vector<std::string>{kDetected})) << name;
        EXPECT_EQ(connection().port, std::optional<std::uint16_t>(fake.port())) << name;
        EXPECT_TRUE(connection().connected) << name;
    }
}

TEST_F(LcuDetectionTest, IncompleteRiotIdIsAskedForAgain) {
    // The answers are given in turn, one to each pass: an empty tag line, none at all, a 404 and
    // at last a complete Riot ID.
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::json(R"({"gameName":"Faker","tagLine":""})"),
                                                              Reply::json(R"({"gameName":"Faker"})"),
                                                              Reply::status(404),
                                                              Reply::json(R"({"gameName":"Faker","tagLine":"KR1"})")});
    install.write_lockfile(lcu.port(), "");  // an empty password is stored and used
    lcu.set_password("");
    auto client = start("--region=");
    for (int i = 0; i < 3; ++i) {
        pass();
        auto c = connection();
        // Port, password and region are stored although the Riot ID is still incomplete. connected
        // stays false, and the next pass asks again.
        EXPECT_FALSE(c.connected);
        EXPECT_EQ(c.port, std::optional<std::uint16_t>(lcu.port()));
        EXPECT_EQ(c.password, std::optional<std::string>(""));
        EXPECT_EQ(c.region, std::optional<std::string>("NA1"));
    }
    EXPECT_TRUE(app.take().empty());
    pass();
    EXPECT_EQ(app.take(),
              (std::vector<std::string>{R"(lcu-summoner-detected {"gameName":"Faker","tagLine":"KR1","platform":"NA1"})"}));
    EXPECT_EQ(summoner_requests(), 4u);
    // The fake client expects the empty password as well, so no refused request means that it was
    // sent as stored.
    EXPECT_EQ(lcu.unauthorized(), 0u);
}

TEST_F(LcuDetectionTest, AClientThatQuitsBeforeItIsAnnouncedLeavesNothing) {
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(500)});
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    pass();
    // The 500 leaves a record with a port that has not been announced. A client that quits must
    // clear this state too, not just an announced one.
    EXPECT_EQ(connection().port, std::optional<std::uint16_t>(lcu.port()));
    client.reset();
    pass();
    EXPECT_EQ(connection(), lcu::LcuConnection{});
}

TEST_F(LcuDetectionTest, AFailedEmissionIsIgnoredAndNotRepeated) {
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    test::FailingApp failing;
    runtime.block_on(lcu::run_detection_pass(runtime, *state, failing, options));
    EXPECT_EQ(failing.emits, 1);
    // The port is marked as announced whether or not the emission worked, so an app that fails
    // does not get the event again with every pass.
    EXPECT_TRUE(connection().connected);
    EXPECT_EQ(connection().announced_port, std::optional<std::uint16_t>(lcu.port()));
    runtime.block_on(lcu::run_detection_pass(runtime, *state, failing, options));
    EXPECT_EQ(failing.emits, 1);  // announced for this port already
    EXPECT_EQ(summoner_requests(), 1u);
    EXPECT_EQ(clock->sleeps().size(), 2u);
}

TEST_F(LcuDetectionTest, NoLockIsHeldThroughThePause) {
    // No client: the record is cleared and a reader during the pause finds it so at once.
    clock->set_auto_advance(false);
    // Fills the record first, so that the clearing done by the pass can be seen.
    connect();
    auto pass_done = runtime.spawn_future(lcu::run_detection_pass(runtime, *state, app, options));
    // A parked sleeper means that the pass has done its work and stands in its pause. A lock held
    // from here on would keep the tasks below waiting until the clock moves.
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    auto reader = runtime.spawn_future(lcu::copy_endpoint(*state));
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    EXPECT_EQ(reader.get(), std::nullopt);
    // The state is a parameter and not a capture: a coroutine keeps its parameters in its frame,
    // while captures live in the lambda object, which is gone once this statement ends.
    auto writer = runtime.spawn_future([](state::AppState& s) -> Task<void> {
        auto w = co_await s.lcu_connection.write();
        w->region = "EUW1";
    }(*state));
    // A reader could get in beside another reader, so a writer is tried too: it needs the lock to
    // itself and proves that the pass holds none.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    clock->advance(std::chrono::seconds(5));
    pass_done.get();

    // An announced client: the same during its pause.
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    clock->set_auto_advance(true);
    // This pass announces the client while pauses end at once. The next one is held in its pause
    // and takes the short way for a port that is already announced.
    pass();
    clock->set_auto_advance(false);
    pass_done = runtime.spawn_future(lcu::run_detection_pass(runtime, *state, app, options));
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    reader = runtime.spawn_future(lcu::copy_endpoint(*state));
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    EXPECT_EQ(reader.get(), (std::optional<lcu::Endpoint>(lcu::Endpoint{lcu.port(), lcu.password()})));
    writer = runtime.spawn_future([](state::AppState& s) -> Task<void> {
        auto w = co_await s.lcu_connection.write();
        w->region = "KR";
    }(*state));
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    clock->advance(std::chrono::seconds(5));
    pass_done.get();
}

TEST_F(LcuDetectionTest, WithoutAClientTheSummonerIsAnsweredAtOnceWhileDiscoveryAndRelayPause) {
    // Both background tasks on the driven clock, no client running: every reader answers at once, whenever it asks.
    clock->set_auto_advance(false);
    // app belongs to the fixture, so the shared pointer gets a deleter that does nothing.
    auto shared_app = std::shared_ptr<host::AppHandle>(&app, [](auto*) {});
    runtime.spawn(lcu::run_lcu_detection(runtime, state, shared_app, options));
    lcu_websocket::RelayOptions relay;
    relay.clock = clock;
    runtime.spawn(lcu_websocket::run_lcu_websocket(state, shared_app, relay));
    // Gives discovery and relay up to one second of real time to park on the clock. The result is
    // not checked, as the answers below must come at once either way.
    clock->wait_for_sleepers(2, std::chrono::seconds(1));
    // Twenty steps of one second span four discovery pauses of five seconds, so the question is
    // asked during pauses as well as around the passes.
    for (int second = 0; second < 20; ++second) {
        auto answer = runtime.spawn_future(commands::get_lcu_summoner(*state));
        const auto status = answer.wait_for(std::chrono::milliseconds(100));
        EXPECT_EQ(status, std::future_status::ready) << "asked at " << second << " s";
        // get() would block on an answer that is not ready, so it is called only after the wait
        // has succeeded.
        if (status == std::future_status::ready) {
            EXPECT_EQ(answer.get(), std::nullopt);
        }
        clock->advance(std::chrono::seconds(1));
        clock->wait_for_sleepers(2, std::chrono::seconds(1));
    }
    // With no client running there is no endpoint to ask, so none of the three tasks may even open
    // a connection.
    EXPECT_EQ(lcu.request_count(), 0u);
    EXPECT_EQ(lcu.connections(), 0u);
}

TEST_F(LcuDetectionTest, TheLoopStartsAtOnce) {
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start();
    clock->set_auto_advance(false);
    runtime.spawn(lcu::run_lcu_detection(runtime, state, std::shared_ptr<host::AppHandle>(&app, [](auto*) {}),
                                         options));
    // The first sleeper appears when the first pass has reached its pause. The clock has not moved
    // yet, so the event checked next came without any wait.
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    EXPECT_EQ(app.take(), (std::vector<std::string>{kDetected}));  // before any pause
    EXPECT_TRUE(clock->sleeps().size() == 1u);
    // Five seconds release the loop for a second pass. It parks again, and the request count stays
    // at 1 because the port is already announced.
    clock->advance(std::chrono::seconds(5));
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    EXPECT_EQ(clock->sleeps().size(), 2u);
    EXPECT_EQ(summoner_requests(), 1u);
}

}  // namespace
}  // namespace tavrix
