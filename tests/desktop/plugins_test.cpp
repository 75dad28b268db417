/*
 * Tests how the desktop hands addresses to an outside program and how it registers itself to start
 * at login. For open_url, a small shell script plays the opener and records its arguments and one
 * environment variable in a file that the test then reads. Autostart is pointed at entries inside
 * a TempDir, where enable, disable and is_enabled act on the same file. Failures come back as
 * results, and their exact error text is compared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/atomic_file.hpp"
#include "desktop/plugins.hpp"
#include "support/env.hpp"
#include "support/files.hpp"

namespace tavrix::desktop {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) { return tavrix::test::read_file(p); }

// The scheme is matched whatever its case, and something must follow it: https:/x fails for want
// of a second slash, mailto: for want of an address. A space or line break also refuses the
// address.
TEST(OpenerTest, OnlyWebMailAndPhoneAddresses) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/a?b=c", true}, {"http://example.com", true},  {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true}, {"tel:+123456", true},         {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"tavrix://app/index.html", false}, {"https:", false},
        {"https:/x", false},                 {"mailto:", false},            {"--help", false},
        {"https://a b", false},              {"https://a\nb", false},       {"", false},
        {"ftp://example.com", false},        {"/usr/bin/xterm", false},
    };
    for (const Case& c : cases) EXPECT_EQ(openable_url(c.url), c.ok) << c.url;
}

TEST(OpenerTest, StartsTheOpenerWithTheAddressAsItsOneArgument) {
    test::TempDir dir("tavrix-desktop");
    const fs::path script = dir.path() / "opener";
    const fs::path out = dir.path() / "args";
    {
        std::ofstream f(script);
        // The script writes the argument count, the arguments and the key on separate lines. The
        // form ${NAME-withheld} yields withheld only if the variable is unset, not if it is empty.
        // Renaming the finished .tmp file keeps the waiting test from reading half of it.
        f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"key=${TAVRIX_RIOT_API_KEY-withheld}\" > " << out.string()
          << ".tmp && mv " << out.string() << ".tmp " << out.string() << "\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    // Were a shell to parse this address, touch would create a file named pwned; ${IFS} supplies
    // the blank that the address itself may not contain.
    const std::string url = "https://example.com/?q=$(touch${IFS}pwned);x&y='z'|cat";
    // The program's secrets stay with the program.
    ::setenv("TAVRIX_RIOT_API_KEY", "RGAPI-00000000-0000-0000-0000-000000000000", 1);
    const bool started = open_url(url, script.string()).ok();
    ::unsetenv("TAVRIX_RIOT_API_KEY");
    ASSERT_TRUE(started);
    // The script may still be running when open_url returns, so this polls for up to 500 times 10
    // ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read(out), "1\n" + url + "\nkey=withheld\n");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(OpenerTest, RefusedAndFailedStartsAreErrors) {
    test::TempDir dir("tavrix-desktop");
    const fs::path marker = dir.path() / "ran";
    auto refused = open_url("file:///etc/passwd", "/bin/touch");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Not allowed to open url file:///etc/passwd");
    auto missing = open_url("https://example.com", (dir.path() / "no-such-opener").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Failed to open https://example.com: No such file or directory");
}

TEST(AutostartTest, EnableWritesAnEntryThatDisableRemoves) {
    test::TempDir dir("tavrix-desktop");
    Autostart a(dir.path() / "autostart" / "app.tavrix.desktop.desktop", "/opt/Tavrix Apps/tavrix");
    ASSERT_TRUE(a.is_enabled().ok());
    EXPECT_FALSE(a.is_enabled().value());
    ASSERT_TRUE(a.disable().ok());  // nothing to remove is fine
    ASSERT_TRUE(a.enable().ok());
    EXPECT_TRUE(a.is_enabled().value());
    const std::string entry = read(a.entry());
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Tavrix\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/Tavrix Apps/tavrix\"\n"), std::string::npos) << entry;
    // Again, after a write cut short long ago and beside another program's write under way: still one entry, and
    // only the old leftover is cleared.
    const fs::path leftover = a.entry().string() + ".tmp-Killed", other = a.entry().string() + ".tmp-Other1";
    test::write_file(leftover, "[Desk");
    // Aged to the stale limit, the leftover may be cleared; the fresh .tmp-Other1 must survive,
    // since its writer may yet rename it.
    ASSERT_TRUE(test::make_older(leftover, base::kStaleTempFileAge));
    test::write_file(other, "[Desk");
    ASSERT_TRUE(a.enable().ok());
    EXPECT_EQ(read(a.entry()), entry);
    EXPECT_EQ(test::names_in(a.entry().parent_path()),
              (std::set<std::string>{a.entry().filename().string(), other.filename().string()}));
    ASSERT_TRUE(a.disable().ok());
    EXPECT_FALSE(a.is_enabled().value());
    EXPECT_FALSE(fs::exists(a.entry()));
}

TEST(AutostartTest, AnEntryThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
    test::TempDir dir("tavrix-desktop");
    const fs::path folder = dir.path() / "autostart";
    // a folder where the entry belongs: the write cannot take its place
    test::write_file(folder / "x.desktop" / "inside", "x");
    Autostart a(folder / "x.desktop", "/usr/bin/tavrix");
    auto r = a.enable();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to write " + (folder / "x.desktop").string() + ": Is a directory");
    // The failed write must not leave its temporary file beside the entry.
    EXPECT_EQ(test::names_in(folder), std::set<std::string>{"x.desktop"});
    EXPECT_EQ(read(folder / "x.desktop" / "inside"), "x");
}

TEST(AutostartTest, AnUnwritableFolderIsAnError) {
    test::TempDir dir("tavrix-desktop");
    std::ofstream(dir.path() / "autostart") << "a file where the folder belongs";
    Autostart a(dir.path() / "autostart" / "x.desktop", "/usr/bin/tavrix");
    auto r = a.enable();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to create " + (dir.path() / "autostart").string() + ": Not a directory");
    // An error or a plain false will both do here, but not true.
    EXPECT_FALSE(a.is_enabled().ok() && a.is_enabled().value());
}

TEST(AutostartTest, ExecValuesAreQuoted) {
    // Quotes, dollars, backticks and backslashes are escaped twice: once for the quoted argument,
    // once more for the entry file's own string escapes. So a dollar gets two backslashes before
    // it, and one backslash becomes four. A percent sign is doubled because a single one would
    // begin a field code.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/tavrix", "\"/usr/bin/tavrix\""},
        {"/a b/tavrix", "\"/a b/tavrix\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%/tavrix", "\"/100%%/tavrix\""},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop_exec_value(c.path), c.exec) << c.path;
}

TEST(AutostartTest, TheEntryLivesInTheUsersAutostartFolder) {
    test::ScopedEnv env("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(Autostart::default_entry("app.tavrix.desktop"), fs::path("/tmp/cfg/autostart/app.tavrix.desktop.desktop"));
    env.set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
    // The fallback is built from HOME, which must be set when this runs, as a path cannot be made
    // from a null pointer.
    EXPECT_EQ(Autostart::default_entry("x"), fs::path(std::getenv("HOME")) / ".config/autostart/x.desktop");
}

}  // namespace
}  // namespace tavrix::desktop
