/*
 * Runs the application's start-up against temporary directories and checks the state it hands
 * back, the lines it logs and the files it leaves behind. The shared start() opens a log capture,
 * calls app::setup with hotkeys off and returns the state with its log lines; read_config() then
 * fetches the settings through the runtime. Tests that expect start-up to fail call app::setup
 * themselves, since start() reports a failure as a test error. Further tests call the directory
 * copy, the data directory lookup and the key lookup directly. Files and variables are put in
 * place before the call, because the outcome depends on what is there at that moment.
 */
#include "app/setup.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/atomic_file.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "state/app_dir.hpp"
#include "tavrix/build_config.hpp"
#include "support/files.hpp"
#include "support/null_app.hpp"

using tavrix::test::make_older;
using tavrix::test::read_file;
using tavrix::test::TempDir;
using tavrix::test::write_file;
using tavrix::test::NullApp;

namespace tavrix::state {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets, with nullptr) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before the change, because the pointer from getenv
        // may no longer be valid once setenv or unsetenv has run.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Puts back what the constructor found. A variable that did not exist before is removed again
    // instead of being left as an empty string, so code that tells the two apart sees the original
    // environment.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; a string literal or a
    // constant does.
    const char* name_;
    std::optional<std::string> old_;
};

// What one start gave: the state, null when setup failed, and the log lines written meanwhile.
// Callers assert on the state before they look into it.
struct Started {
    std::shared_ptr<AppState> state;
    std::vector<std::string> log;
};

constexpr const char* kKey = "RGAPI-00000000-1111-2222-3333-444444444444";

// A start with a key (`key`: none resolves TAVRIX_RIOT_API_KEY and the key file); its log lines without the time.
Started start(rt::Runtime& runtime, Managed& managed, const fs::path& dir,
              std::optional<std::string> key = std::string(kKey)) {
    // The capture has to be open before setup runs, or the lines logged during start-up would be
    // missing from the result.
    log::Capture cap(log::Filter::default_filter());
    auto r = app::setup(runtime, std::make_shared<NullApp>(), managed,
                        {.app_data_dir = dir, .riot_api_key = std::move(key), .start_hotkeys = false});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one. The inner test keeps error() from being called on a result that succeeded.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    std::vector<std::string> lines;
    // Cuts each line after its first space, which drops the time. A line "T  WARN x" becomes "
    // WARN x", which is why the expected texts begin with a space. With no space at all, npos + 1
    // wraps to 0 and the whole line is kept.
    for (auto& l : cap.lines()) lines.push_back(l.substr(l.find(' ') + 1));
    return {r.ok() ? *r : nullptr, lines};
}

// Returns a copy of the settings, so the caller holds nothing of the config once block_on is done.
// The state is taken by reference and must live until the task has finished.
Task<AppConfig> read_config(AppState& st) {
    auto cfg = co_await st.config.read();
    co_return *cfg;
}

TEST(Setup, FirstStartEverCreatesNothing) {
    TempDir root{"tavrix-setup"};
    rt::Runtime runtime(2);
    Managed managed;
    const fs::path dir = root.path() / build::kAppIdentifier;
    // Neither the data directory nor a former one exists under the root, and a key is given, so
    // there is nothing to migrate and nothing to warn about.
    const auto s = start(runtime, managed, dir);
    ASSERT_TRUE(s.state);
    EXPECT_TRUE(s.log.empty());
    // Start-up by itself must not create the directory; the settings compared next are therefore
    // the defaults, not values read from a file.
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(runtime.block_on(read_config(*s.state)), AppConfig{});
    EXPECT_TRUE(s.state->minimize_to_tray.load());
    EXPECT_EQ(s.state->app_data_dir, dir);
    EXPECT_EQ(managed.get(), s.state);
    EXPECT_TRUE(s.state->local_client && s.state->update_client && s.state->riot_client &&
                s.state->workers_client && s.state->ddragon_cache);
}

// Without a key one warning names both ways to set it; every Riot API request then answers the key error.
TEST(Setup, WithoutAKeyOneWarningNamesBothWaysToSetIt) {
    // The warning is built from two parts with the data directory between them. The refusal
    // checked at the end of the loop uses the same sentence but stops after the directory.
    const std::string no_key = " WARN tavrix::state: Riot API key is not set: set TAVRIX_RIOT_API_KEY, or put the key "
                               "into the file riot_api_key (mode 0600) in the data directory ";
    const std::string until = "; until then every Riot API command answers this error (a key is had from the Riot "
                              "developer portal, https://developer.riotgames.com)";
    enum class Given { Nothing, EmptyKey, PrivateFile, OpenFile, Variable };
    struct Case {
        std::string name;
        Given given;
        // Whether a usable key should come out of the case; it decides both the warning and the
        // answer of the client.
        bool keyed;
    };
    const std::vector<Case> cases = {
        {"no variable and no file", Given::Nothing, false},
        {"an empty key given", Given::EmptyKey, false},
        {"a key file others may read", Given::OpenFile, false},  // refused as before, then the warning
        {"a private key file", Given::PrivateFile, true},
        {"the variable", Given::Variable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root{"tavrix-setup"};
        const fs::path dir = root.path() / build::kAppIdentifier;
        fs::create_directories(dir);  // no migration line
        // Declared before the runtime, so it is undone only after the runtime is gone. Cases
        // without the variable unset it explicitly, or a key in the environment of the test run
        // would change their outcome.
        ScopedEnv variable(kRiotKeyVariable, c.given == Given::Variable ? kKey : nullptr);
        if (c.given == Given::PrivateFile || c.given == Given::OpenFile) {
            write_file(dir / kRiotKeyFileName, std::string(kKey) + "\n");
            // The mode is set explicitly because the one a new file gets depends on the umask.
            // 0644 lets group and others read the file, 0600 only the owner.
            ASSERT_EQ(::chmod((dir / kRiotKeyFileName).c_str(), c.given == Given::OpenFile ? 0644 : 0600), 0);
        }
        // Built in the order of logging: the refusal of the file comes first, then the general
        // warning. An open file thus gives two lines, an empty key one, and a private file or the
        // variable none.
        std::vector<std::string> expected;
        if (c.given == Given::OpenFile)
            expected.push_back(" WARN tavrix::state: Riot API key file is readable by other users; not using it "
                               "(chmod 600 it) path=" + (dir / kRiotKeyFileName).string());
        if (!c.keyed) expected.push_back(no_key + dir.string() + until);
        rt::Runtime runtime(2);
        Managed managed;
        // An optional that holds an empty string is a key that was given, while nullopt asks setup
        // to look at the variable and the file. Both must lead to the same warning when no key
        // results.
        const auto s = start(runtime, managed, dir,
                             c.given == Given::EmptyKey ? std::optional<std::string>("") : std::nullopt);
        ASSERT_TRUE(s.state);
        EXPECT_EQ(s.log, expected);
        // What a Riot API request then answers, at once and without sending.
        const auto refused = s.state->riot_client->missing_key_error();
        // The client holds an error exactly when there is no key, so the keyed cases also prove
        // that no request is refused for want of one.
        EXPECT_EQ(refused.has_value(), !c.keyed);
        if (refused) {
            EXPECT_EQ(refused->to_string(), "Internal error: Riot API key is not set: set TAVRIX_RIOT_API_KEY, or put "
                                            "the key into the file riot_api_key (mode 0600) in the data directory " +
                                                dir.string());
        }
    }
}

TEST(Setup, RemovesTheTemporaryFilesOfSavesCutShort) {
    TempDir root{"tavrix-setup"};
    const fs::path dir = root.path() / build::kAppIdentifier;
    write_file(dir / "config.json", R"({"theme":"light"})");
    // left by saves killed part-way, in the current and in the earlier form of the name
    write_file(dir / "config.json.tmp-Qx81Zb", R"({"theme":"half)");
    write_file(dir / "config.json.tmp-4711-815", "");
    write_file(dir / "game_notes.json.tmp-Qx81Zb", "not ours to judge here");
    // Age is what tells a leftover from a save in progress: these three are moved back by the
    // stale age, while the file written after them keeps its fresh time.
    for (const char* n : {"config.json.tmp-Qx81Zb", "config.json.tmp-4711-815", "game_notes.json.tmp-Qx81Zb"})
        ASSERT_TRUE(make_older(dir / n, base::kStaleTempFileAge));
    // a save of another program on the same directory, under way
    write_file(dir / "config.json.tmp-Nw0Liv", R"({"theme":"dark"})");
    rt::Runtime runtime(2);
    Managed managed;
    const auto s = start(runtime, managed, dir);
    ASSERT_TRUE(s.state);
    // The complete config.json must win; neither the half-written text nor the newer "dark" of the
    // other save may reach the settings.
    EXPECT_EQ(runtime.block_on(read_config(*s.state)).theme, "light");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    // Two of the three aged files are gone. The one for game_notes.json stays despite its age,
    // because start-up clears leftovers of config.json only, and the fresh one stays because it is
    // not yet stale.
    EXPECT_EQ(names, (std::set<std::string>{"config.json", "config.json.tmp-Nw0Liv", "game_notes.json.tmp-Qx81Zb"}));
}

TEST(Setup, AKeyThatIsNoHeaderValueEndsStartUp) {
    TempDir root{"tavrix-setup"};
    rt::Runtime runtime(2);
    Managed managed;
    // The line break inside the key makes it invalid as a header value. Unlike a missing key,
    // which only warns, this makes setup return an error.
    auto r = app::setup(runtime, std::make_shared<NullApp>(), managed,
                   {.app_data_dir = root.path() / "data", .riot_api_key = "RGAPI-bad\nkey", .start_hotkeys = false});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("Failed to initialize application state: Internal error: Invalid header value: "))
        << r.error();
    EXPECT_EQ(r.error().find("RGAPI"), std::string::npos) << "the key is not repeated";
    // A failed start must not leave a state registered for others to find.
    EXPECT_FALSE(managed.get());
}

TEST(Setup, MigratesTheFormerDirectoryOnce) {
    TempDir root{"tavrix-setup"};
    const fs::path dir = root.path() / build::kAppIdentifier;
    // The former directory is a sibling of the new one, under the same parent; that is where the
    // migration looks for it.
    const fs::path former = root.path() / build::kFormerIdentifier;
    write_file(former / "config.json", R"({"theme":"light","minimizeToTray":false})");
    write_file(former / "game_notes.json", "[]");
    write_file(former / "deep" / "er" / "lp_history_x.json", "{}");
    rt::Runtime runtime(2);
    {
        // Each start gets its own registry, because a state registered earlier would be handed
        // back in place of the new one. The directories and the runtime are shared by both blocks.
        Managed managed;
        const auto s = start(runtime, managed, dir);
        // Asserted, not just expected, because the next check indexes the first line.
        ASSERT_EQ(s.log.size(), 1u);
        EXPECT_EQ(s.log[0], " INFO tavrix::state: Migrating config from old app data directory old=" +
                                former.string() + " new=" + dir.string());
        EXPECT_EQ(read_file(dir / "game_notes.json"), "[]");
        EXPECT_EQ(read_file(dir / "deep" / "er" / "lp_history_x.json"), "{}");
        const AppConfig cfg = runtime.block_on(read_config(*s.state));
        EXPECT_EQ(cfg.theme, "light");
        // The value false comes from the migrated file, whereas a first start gives true. This
        // shows that the settings are read after the copy and carried into the separate flag.
        EXPECT_FALSE(s.state->minimize_to_tray.load());
        // the former directory is never changed
        EXPECT_EQ(read_file(former / "config.json"), R"({"theme":"light","minimizeToTray":false})");
    }
    {
        // the next start finds the directory and copies nothing
        write_file(former / "config.json", R"({"theme":"other"})");
        Managed managed;
        const auto s = start(runtime, managed, dir);
        // The former config now says "other", so a second copy would show in the theme below as
        // well as in the log.
        EXPECT_TRUE(s.log.empty());
        EXPECT_EQ(runtime.block_on(read_config(*s.state)).theme, "light");
    }
}

TEST(Setup, AGivenDirectoryWithATrailingSlashMigratesFromItsSibling) {
    TempDir root{"tavrix-setup"};
    write_file(root.path() / build::kFormerIdentifier / "config.json", R"({"theme":"light"})");
    // Appending an empty path adds a trailing slash. The parent_path() of "x/new/" is "x/new" and
    // not "x", so a lookup by plain parent would search for the former directory inside the new
    // one.
    const fs::path dir = root.path() / build::kAppIdentifier / "";
    rt::Runtime runtime(2);
    Managed managed;
    const auto s = start(runtime, managed, dir);
    EXPECT_EQ(s.log.size(), 1u);
    EXPECT_EQ(runtime.block_on(read_config(*s.state)).theme, "light");
    // The lookup must not have created or copied anything under the wrong parent, that is, inside
    // the data directory.
    EXPECT_FALSE(fs::exists(dir / build::kFormerIdentifier));
}

TEST(Setup, NoMigrationWhenTheDirectoryStandsAlready) {
    struct Case {
        std::string name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing; each
        // gets the path that must be occupied before the start.
        void (*prepare)(const fs::path& dir);
    };
    const std::vector<Case> cases = {
        {"empty directory", [](const fs::path& dir) { fs::create_directories(dir); }},
        {"a file in its place", [](const fs::path& dir) { write_file(dir, "not a directory"); }},
    };
    for (const auto& c : cases) {
        TempDir root{"tavrix-setup"};
        const fs::path dir = root.path() / build::kAppIdentifier;
        write_file(root.path() / build::kFormerIdentifier / "config.json", R"({"theme":"light"})");
        c.prepare(dir);
        rt::Runtime runtime(2);
        Managed managed;
        const auto s = start(runtime, managed, dir);
        // Anything at the path stops the migration, even a regular file, and start-up still
        // succeeds without a log line.
        EXPECT_TRUE(s.log.empty()) << c.name;
        EXPECT_EQ(runtime.block_on(read_config(*s.state)), AppConfig{}) << c.name;
        // When the data path is a file, exists() on a path below it answers false and does not
        // throw, so the same check serves both cases.
        EXPECT_FALSE(fs::exists(dir / "config.json")) << c.name;
    }
}

TEST(Setup, FormerDirectoryThroughALinkCounts) {
    TempDir root{"tavrix-setup"};
    write_file(root.path() / "elsewhere" / "config.json", R"({"theme":"linked"})");
    // The settings are reachable only through the link, so the theme "linked" proves that the link
    // was followed and not skipped for not being a directory itself.
    fs::create_directory_symlink(root.path() / "elsewhere", root.path() / build::kFormerIdentifier);
    rt::Runtime runtime(2);
    Managed managed;
    const auto s = start(runtime, managed, root.path() / build::kAppIdentifier);
    EXPECT_EQ(s.log.size(), 1u);
    EXPECT_EQ(runtime.block_on(read_config(*s.state)).theme, "linked");
}

TEST(Setup, FailedCopyWarnsKeepsWhatWasCopiedAndIsNotRetried) {
    TempDir root{"tavrix-setup"};
    const fs::path dir = root.path() / build::kAppIdentifier;
    const fs::path former = root.path() / build::kFormerIdentifier;
    write_file(former / "config.json", R"({"theme":"light"})");
    // a link to nothing cannot be copied as what it points to
    fs::create_symlink(former / "missing", former / "broken");
    rt::Runtime runtime(2);
    Managed managed;
    const auto s = start(runtime, managed, dir);
    // One line announces the migration and one reports its failure; start-up itself goes on and
    // returns a state.
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_TRUE(s.log[0].starts_with(" INFO tavrix::state: Migrating config"));
    EXPECT_EQ(s.log[1], " WARN tavrix::state: Config migration failed, starting fresh: No such file or directory");
    // The directory remains after the failed copy, and its presence is what keeps the second start
    // below from trying again.
    EXPECT_TRUE(fs::is_directory(dir));
    // the settings are whatever config.json got copied before the failure
    // (the listing order decides whether config.json came before the broken link)
    EXPECT_EQ(runtime.block_on(read_config(*s.state)).theme, fs::exists(dir / "config.json") ? "light" : "dark-cyber");
    // A fresh registry, since the first one still holds the state of the start above.
    Managed again;
    EXPECT_TRUE(start(runtime, again, dir).log.empty());
}

TEST(CopyDirRecursive, CopiesTheTreeLinksAsWhatTheyPointTo) {
    TempDir root{"tavrix-setup"};
    const fs::path from = root.path() / "from";
    write_file(from / "config.json", "{}");
    write_file(from / "a" / "b" / "deep.json", "deep");
    fs::create_directories(from / "empty");
    write_file(root.path() / "outside.txt", "outside");
    fs::create_symlink(root.path() / "outside.txt", from / "link.txt");
    // the destination's parents are created; an existing file in it is overwritten
    const fs::path to = root.path() / "x" / "y" / "to";
    // The old text has 14 bytes and the new one 2. If the file were overwritten without being cut,
    // it would read "{}d and longer".
    write_file(to / "config.json", "old and longer");
    // The function returns an error code, so false means that the copy succeeded.
    ASSERT_FALSE(copy_dir_recursive(from, to));
    EXPECT_EQ(read_file(to / "config.json"), "{}");
    EXPECT_EQ(read_file(to / "a" / "b" / "deep.json"), "deep");
    EXPECT_TRUE(fs::is_directory(to / "empty"));
    // The link arrives as a regular file with the content of its target, so the copy does not
    // depend on anything outside the tree.
    EXPECT_FALSE(fs::is_symlink(to / "link.txt"));
    EXPECT_EQ(read_file(to / "link.txt"), "outside");
    EXPECT_EQ(read_file(from / "config.json"), "{}");
}

TEST(CopyDirRecursive, FirstFailureEndsTheCopy) {
    struct Case {
        std::string name;
        void (*prepare)(const fs::path& root);
        // Compared as a full error code, category included; the same number in another category
        // would not be equal.
        std::error_code expected;
    };
    const std::vector<Case> cases = {
        {"a link to a directory is copied as a file and fails",
         [](const fs::path& root) {
             fs::create_directories(root / "dir");
             fs::create_directories(root / "from");
             fs::create_directory_symlink(root / "dir", root / "from" / "dirlink");
         },
         std::make_error_code(std::errc::invalid_argument)},
        {"no source directory", [](const fs::path& root) { fs::create_directories(root / "elsewhere"); },
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"a file where the destination belongs",
         [](const fs::path& root) {
             write_file(root / "from" / "f", "f");
             write_file(root / "to", "not a directory");
         },
         std::make_error_code(std::errc::not_a_directory)},
    };
    for (const auto& c : cases) {
        TempDir root{"tavrix-setup"};
        c.prepare(root.path());
        const std::error_code ec = copy_dir_recursive(root.path() / "from", root.path() / "to");
        EXPECT_EQ(ec, c.expected) << c.name << ": " << ec.message();
        // Only in the case left out is "to" a file from the start. In the other two it must be a
        // directory afterwards, even when the source does not exist.
        if (c.expected != std::errc::not_a_directory) {
            // the destination is made first and stays
            EXPECT_TRUE(fs::is_directory(root.path() / "to")) << c.name;
        }
    }
}

TEST(Setup, AnEarlierRegistrationStays) {
    TempDir root{"tavrix-setup"};
    rt::Runtime runtime(2);
    Managed managed;
    auto first = std::make_shared<AppState>(root.path() / "first", AppConfig{});
    // The registry is filled before start-up runs, so setup meets a state that is already there.
    ASSERT_TRUE(managed.manage(first));
    const auto s = start(runtime, managed, root.path() / "second");
    // Setup hands back the registered state and drops the one for "second", so that the caller and
    // the registry agree on a single state.
    EXPECT_EQ(s.state, first);
    EXPECT_EQ(managed.get(), first);
}

TEST(Setup, UnresolvableDataDirectoryEndsStartUp) {
    // With no directory given, setup has to find one from these two variables. Both are removed,
    // as either one with an absolute path would be enough.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    rt::Runtime runtime(2);
    Managed managed;
    auto r = app::setup(runtime, std::make_shared<NullApp>(), managed, {.app_data_dir = std::nullopt, .riot_api_key = std::nullopt, .start_hotkeys = false});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to resolve app data directory: no home directory: neither XDG_DATA_HOME nor HOME is "
                         "an absolute path");
    EXPECT_FALSE(managed.get());
}

TEST(AppDataDir, FromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;  // empty: fails
    };
    const std::string id = build::kAppIdentifier;
    // XDG_DATA_HOME is used when it is absolute; unset, empty or relative, it is passed over for
    // .local/share under HOME. For example "relative/data" with "/home/u" gives
    // "/home/u/.local/share/" and the identifier. If HOME is not absolute either, the lookup
    // fails.
    const std::vector<Case> cases = {
        {"/x/data", "/home/u", "/x/data/" + id},
        {nullptr, "/home/u", "/home/u/.local/share/" + id},
        {"", "/home/u", "/home/u/.local/share/" + id},
        {"relative/data", "/home/u", "/home/u/.local/share/" + id},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        // Both variables are set or removed in each round, so the environment of the test run
        // cannot leak into a case.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        const auto r = resolve_app_data_dir();
        if (c.expected.empty()) {
            EXPECT_FALSE(r.ok());
        } else {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r->string(), c.expected);
        }
    }
}

TEST(RiotApiKey, FromTheVariableOrAPrivateFile) {
    const std::string key = "RGAPI-00000000-1111-2222-3333-444444444444";
    enum class Place { File, LinkToPrivateFile, Fifo, Directory, None };
    struct Case {
        std::string name;
        // Handed to the function as an argument, so these cases do not touch the process
        // environment. Null and the empty string both lead on to the file.
        const char* env;
        Place place;
        std::string text;
        mode_t mode;
        // An empty string means that no key was found or that the file was refused; the warning
        // tells the two apart.
        std::string expected;
        std::string warning;  // empty: nothing is logged
    };
    const std::string readable = "Riot API key file is readable by other users; not using it (chmod 600 it)";
    const std::string writable = "Riot API key file is writable by other users; not using it (chmod 600 it)";
    // The key is the first line without surrounding blanks: "  key \r\nsecond line" gives "key".
    // The limit counts that line without its newline, so 4096 bytes pass and 4097 are refused, not
    // shortened. A pipe, a directory, an empty file and a missing file give no key and no warning.
    const std::vector<Case> cases = {
        {"variable wins", "RGAPI-from-env", Place::File, key, 0600, "RGAPI-from-env", ""},
        {"private file", nullptr, Place::File, key + "\n", 0600, key, ""},
        {"empty variable falls to the file", "", Place::File, "  " + key + " \r\nsecond line", 0400, key, ""},
        {"group can read", nullptr, Place::File, key, 0640, "", readable},
        {"anyone can read", nullptr, Place::File, key, 0604, "", readable},
        {"group can write", nullptr, Place::File, key, 0620, "", writable},
        {"anyone can write", nullptr, Place::File, key, 0602, "", writable},
        {"a link to a private file", nullptr, Place::LinkToPrivateFile, key, 0600, "",
         "Riot API key file is a symbolic link; not using it"},
        {"no newline after the key", nullptr, Place::File, key, 0600, key, ""},
        {"an empty file", nullptr, Place::File, "", 0600, "", ""},
        {"a first line of 4 KiB", nullptr, Place::File, std::string(4096, 'R') + "\n" + key, 0600,
         std::string(4096, 'R'), ""},
        {"a file of one line of 4 KiB", nullptr, Place::File, std::string(4096, 'R'), 0600, std::string(4096, 'R'), ""},
        {"a first line longer than 4 KiB", nullptr, Place::File, std::string(4097, 'R') + "\n" + key, 0600, "",
         "Riot API key file's first line is longer than 4 KiB; not using it"},
        {"a file of one line longer than 4 KiB", nullptr, Place::File, std::string(5000, 'R'), 0600, "",
         "Riot API key file's first line is longer than 4 KiB; not using it"},
        {"a named pipe is not waited on", nullptr, Place::Fifo, "", 0600, "", ""},
        {"a directory", nullptr, Place::Directory, "", 0700, "", ""},
        {"no file", nullptr, Place::None, "", 0600, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"tavrix-setup"};
        const fs::path file = dir.path() / kRiotKeyFileName;
        switch (c.place) {
            case Place::File:
                // Written first and restricted afterwards, as a file of mode 0400 could not be
                // opened for writing by an ordinary user.
                write_file(file, c.text);
                ::chmod(file.c_str(), c.mode);
                break;
            // The target is private and holds a valid key, so the link itself is the only ground
            // for refusing it.
            case Place::LinkToPrivateFile:
                write_file(dir.path() / "elsewhere", c.text);
                ::chmod((dir.path() / "elsewhere").c_str(), c.mode);
                fs::create_symlink(dir.path() / "elsewhere", file);
                break;
            // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the
            // test here.
            case Place::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), c.mode), 0); break;
            case Place::Directory: fs::create_directory(file); break;
            case Place::None: break;
        }
        // Opened anew for each case, so a line logged in one cannot be counted in the next.
        log::Capture cap(log::Filter::default_filter());
        EXPECT_EQ(resolve_riot_api_key(dir.path(), c.env), c.expected);
        const std::string logged = cap.text();
        const auto lines = cap.lines();
        if (!c.warning.empty()) {
            ASSERT_EQ(lines.size(), 1u) << logged;
            EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), " WARN tavrix::state: " + c.warning + " path=" + file.string());
        } else {
            EXPECT_EQ(logged, "");
        }
        EXPECT_EQ(logged.find("RGAPI"), std::string::npos) << "the key is never logged";
    }
}

// A file that is there but cannot be opened is named in a warning; no file at all is no fault.
TEST(RiotApiKey, AFileThatCannotBeOpenedIsRefusedWithAWarning) {
    TempDir dir{"tavrix-setup"};
    const fs::path too_long = dir.path() / std::string(300, 'a');  // a name longer than any file system allows
    // One capture spans both calls: exactly one line in the end shows that the absent directory
    // added none.
    log::Capture cap(log::Filter::default_filter());
    EXPECT_EQ(resolve_riot_api_key(too_long, nullptr), "");
    EXPECT_EQ(resolve_riot_api_key(dir.path() / "absent", nullptr), "");
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u) << cap.text();
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1),
              " WARN tavrix::state: Riot API key file cannot be opened: File name too long path=" +
                  (too_long / kRiotKeyFileName).string());
}

TEST(RiotApiKey, AnotherUsersFileIsNotUsed) {
    // chown to another user needs root, so an ordinary run skips the test instead of failing.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir{"tavrix-setup"};
    const fs::path file = dir.path() / kRiotKeyFileName;
    write_file(file, "RGAPI-00000000-1111-2222-3333-444444444444\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // The mode stays 0600 and root can read the file regardless, so only a check of the owner can
    // refuse it.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    log::Capture cap(log::Filter::default_filter());
    EXPECT_EQ(resolve_riot_api_key(dir.path(), nullptr), "");
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u) << cap.text();
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1),
              " WARN tavrix::state: Riot API key file is not owned by this user; not using it path=" + file.string());
}

}  // namespace
}  // namespace tavrix::state
