// Page downloads: which addresses count, the download folder as xdg-user-dirs gives it, plain file names and names
// that never replace a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "desktop/downloads.hpp"
#include "support/files.hpp"

namespace tavrix::desktop {
namespace {

namespace fs = std::filesystem;

TEST(PageDownloadsTest, OnlyOwnBlobsAndDataAddressesArePageDownloads) {
    for (const char* yes : {"blob:tavrix://app/7f0c-11", "data:application/json,{}", "DATA:text/csv;base64,YQ=="})
        EXPECT_TRUE(page_download_url(yes)) << yes;
    for (const char* no : {"blob:https://evil.example/7f0c", "blob:tavrix://application/x", "blob:tavrix://app", "https://x/y.json",
                           "tavrix://app/index.html", "file:///etc/passwd", "", "javascript:alert(1)", " data:,x"})
        EXPECT_FALSE(page_download_url(no)) << no;
}

TEST(PageDownloadsTest, TheFolderAsXdgUserDirsGivesIt) {
    test::TempDir t("tavrix-downloads");
    const fs::path home = t.path() / "home";
    std::map<std::string, std::string> vars = {{"HOME", home.string()}};
    const EnvLookup env = [&](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
    // Nothing configured: ~/Downloads.
    EXPECT_EQ(download_dir(env), home / "Downloads");
    // The variable alone, when absolute.
    vars["XDG_DOWNLOAD_DIR"] = "relative/dir";
    EXPECT_EQ(download_dir(env), home / "Downloads");
    vars["XDG_DOWNLOAD_DIR"] = (t.path() / "from-env").string();
    EXPECT_EQ(download_dir(env), t.path() / "from-env");
    // The file of ~/.config wins over the variable; its last valid line holds; "$HOME/" is expanded.
    test::write_file(home / ".config" / "user-dirs.dirs",
          "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fichiers\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\nXDG_DOWNLOAD_DIR=relative\n");
    EXPECT_EQ(download_dir(env), home / "T\u00e9l\u00e9chargements");
    // XDG_CONFIG_HOME moves the file; an absolute value is taken as it is.
    vars["XDG_CONFIG_HOME"] = (t.path() / "config").string();
    test::write_file(t.path() / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + (t.path() / "dl").string() + "\"\n");
    EXPECT_EQ(download_dir(env), t.path() / "dl");
    // A value of another form is ignored: the variable, else ~/Downloads.
    test::write_file(t.path() / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"~/dl\"\nXDG_DOWNLOAD_DIR=\"$HOMEX/dl\"\n");
    EXPECT_EQ(download_dir(env), t.path() / "from-env");
    vars.erase("XDG_DOWNLOAD_DIR");
    EXPECT_EQ(download_dir(env), home / "Downloads");
    // No home folder: nothing.
    vars.erase("HOME");
    EXPECT_EQ(download_dir(env), std::nullopt);
}

TEST(PageDownloadsTest, OfferedNamesBecomePlainFileNames) {
    for (const auto& [offered, want] : std::map<std::string, std::string>{
             {"EUW1_7261321891.json", "EUW1_7261321891.json"},
             {"../../.bashrc", ".bashrc"},
             {"/etc/passwd", "passwd"},
             {"a\\b\\c.csv", "c.csv"},
             {"dir/", "download"},
             {"..", "download"},
             {".", "download"},
             {"", "download"},
             {"  spaced name.csv ", "spaced name.csv"},
             {"line\nbreak\t.json", "linebreak.json"},
             {"r\u00e9sum\u00e9.json", "r\u00e9sum\u00e9.json"},
         })
        EXPECT_EQ(download_file_name(offered), want) << offered;
}

TEST(PageDownloadsTest, AnExistingFileIsNeverReplaced) {
    test::TempDir t("tavrix-downloads");
    EXPECT_EQ(unique_download_path(t.path(), "EUW1_1.json"), t.path() / "EUW1_1.json");
    test::write_file(t.path() / "EUW1_1.json", "{}");
    EXPECT_EQ(unique_download_path(t.path(), "EUW1_1.json"), t.path() / "EUW1_1 (1).json");
    test::write_file(t.path() / "EUW1_1 (1).json", "{}");
    fs::create_directory(t.path() / "EUW1_1 (2).json");
    fs::create_symlink(t.path() / "nowhere", t.path() / "EUW1_1 (3).json");
    EXPECT_EQ(unique_download_path(t.path(), "EUW1_1.json"), t.path() / "EUW1_1 (4).json");
    // Without an extension, and with a name that starts with a dot.
    test::write_file(t.path() / "notes", "x");
    EXPECT_EQ(unique_download_path(t.path(), "notes"), t.path() / "notes (1)");
    test::write_file(t.path() / ".json", "x");
    EXPECT_EQ(unique_download_path(t.path(), ".json"), t.path() / ".json (1)");
    test::write_file(t.path() / "a.tar.gz", "x");
    EXPECT_EQ(unique_download_path(t.path(), "a.tar.gz"), t.path() / "a.tar (1).gz");
}

}  // namespace
}  // namespace tavrix::desktop
