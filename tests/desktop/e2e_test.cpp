// Starts the real program on the test's own X server (Xvfb, 1920 by 1080, whatever display the suite runs on) with a
// fresh data directory and a private session bus on which this test is the tray host, then checks the main window,
// the page's first command, the tray, and Quit.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tavrix/build_config.hpp"
#include "support/files.hpp"
#include "support/time_scale.hpp"
#include "own_screen.hpp"
#include "tray_host.hpp"

using tavrix::test::item_property;
using tavrix::test::menu_items;
using tavrix::test::read_file;
using tavrix::test::send_menu_event;
using tavrix::test::serve_bus_until;
using tavrix::test::TrayWatcher;

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string window_name(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return name;
}

struct MappedWindow {
    Window id;
    int width;
    int height;
    int x;
    int y;
};

std::optional<MappedWindow> find_mapped(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return std::nullopt;
    std::optional<MappedWindow> found;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (window_name(d, children[i]) == title) found = MappedWindow{children[i], a.width, a.height, a.x, a.y};
    }
    if (children) XFree(children);
    return found;
}

TEST(DesktopEndToEnd, MainWindowPageTrayAndQuit) {
    // The window is 1400 by 900 and centred: on this program's own screen, of a known size.
    const char* own_display = std::getenv("DISPLAY");
    if (!own_display) GTEST_SKIP() << "cannot start Xvfb (install the xvfb package)";
    const std::string x_display = own_display;
    Display* display = XOpenDisplay(x_display.c_str());
    ASSERT_NE(display, nullptr) << "cannot open the display " << x_display;
    // Windows of other clients may go away while the tree is walked: such errors are not the test's.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    const fs::path artifacts = TAVRIX_ARTIFACTS_DIR;
    fs::create_directories(artifacts);
    std::string tmpl = (fs::temp_directory_path() / "tavrix-e2e-XXXXXX").string();
    const fs::path home = mkdtemp(tmpl.data());

    GTestDBus* dbus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(dbus);
    // A failed assertion must not leave the private bus or the program running.
    bool bus_down = false;
    struct BusGuard {
        GTestDBus* dbus;
        bool& down;
        ~BusGuard() {
            if (!down) g_test_dbus_down(dbus);
        }
    } bus_guard{dbus, bus_down};
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");

    std::optional<TrayWatcher> watcher_on_bus;
    watcher_on_bus.emplace(bus);
    TrayWatcher& watcher = *watcher_on_bus;
    ASSERT_TRUE(watcher.ready());

    // A fresh home: no settings, no web storage, no autostart entry.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("TAVRIX_LOG=") || v.starts_with("DISPLAY="))
            continue;
        env.push_back(v);
    }
    for (const char* dir : {"data", "config", "state", "cache", "runtime"}) fs::create_directories(home / dir);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    env.push_back("DISPLAY=" + x_display);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_STATE_HOME=" + (home / "state").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    env.push_back("TAVRIX_LOG=tavrix=debug,warn");
    env.push_back("NO_COLOR=1");
    env.push_back("NO_AT_BRIDGE=1");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    const fs::path log = artifacts / "e2e-tavrix.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = TAVRIX_DESKTOP_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool reaped = false;
    int status = 0;
    auto exited = [&] {
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
        return reaped;
    };
    struct ChildGuard {
        pid_t pid;
        bool& reaped;
        ~ChildGuard() {
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } child_guard{pid, reaped};

    // The main window.
    std::optional<MappedWindow> main;
    EXPECT_TRUE(serve_bus_until([&] { return exited() || (main = find_mapped(display, "Tavrix")).has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(main) << read_file(log);
    EXPECT_EQ(main->width, 1400);
    EXPECT_EQ(main->height, 900);
    // Centred on the screen, no smaller than 1024 by 700, without the system's frame.
    const Screen* screen = DefaultScreenOfDisplay(display);
    ASSERT_EQ(WidthOfScreen(screen), tavrix::test::kScreenWidth);
    EXPECT_EQ(main->x, (WidthOfScreen(screen) - 1400) / 2);
    EXPECT_EQ(main->y, (HeightOfScreen(screen) - 900) / 2);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, main->id, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1024);
    EXPECT_EQ(hints.min_height, 700);
    {
        Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        Atom type;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(display, main->id, motif, 0, 5, False, AnyPropertyType, &type, &format, &n,
                                     &after, &data),
                  Success);
        ASSERT_NE(data, nullptr) << "no decoration hints";
        ASSERT_GE(n, 3u);
        const auto* fields = reinterpret_cast<const unsigned long*>(data);
        EXPECT_TRUE(fields[0] & 2u) << "decorations field not set";  // MWM_HINTS_DECORATIONS
        EXPECT_EQ(fields[2], 0u);
        XFree(data);
    }

    // The page's get_settings call, answered through the bridge.
    EXPECT_TRUE(serve_bus_until(
        [&] {
            std::string text = read_file(log);
            return exited() || text.find("Command answered command=get_settings ok=true") != std::string::npos;
        },
        std::chrono::seconds(60)))
        << read_file(log);
    // The screenshot, once the page has painted (a blank window compresses to a few hundred bytes).
    const fs::path shot = artifacts / "e2e-main-window.png";
    std::string id = std::to_string(main->id);
    std::string shot_arg = shot.string();
    char import_name[] = "import";
    char window_flag[] = "-window";
    char* import_argv[] = {import_name, window_flag, id.data(), shot_arg.data(), nullptr};
    bool painted = false;
    for (int attempt = 0; attempt < 40 && !painted && !exited(); ++attempt) {
        fs::remove(shot);
        pid_t import_pid = 0;
        ASSERT_EQ(posix_spawnp(&import_pid, "import", nullptr, nullptr, import_argv, envp.data()), 0)
            << "ImageMagick's import is missing";
        int import_status = 0;
        waitpid(import_pid, &import_status, 0);
        ASSERT_TRUE(WIFEXITED(import_status) && WEXITSTATUS(import_status) == 0);
        painted = fs::exists(shot) && fs::file_size(shot) > 4000;
        if (!painted) serve_bus_until([] { return false; }, std::chrono::seconds(0)), g_usleep(250000);
    }
    EXPECT_TRUE(painted) << shot;

    // The tray: registered with our watcher, with its id, title and the two menu items.
    ASSERT_TRUE(serve_bus_until([&] { return exited() || !watcher.item_bus.empty(); }, std::chrono::seconds(30))) << read_file(log);
    ASSERT_FALSE(watcher.item_bus.empty());
    EXPECT_EQ(item_property(bus, watcher, "Id"), "tavrix-tray");
    EXPECT_EQ(item_property(bus, watcher, "Title"), "Tavrix");
    EXPECT_EQ(item_property(bus, watcher, "Status"), "Active");
    // Its picture: the program's own icon, as the file in the folder that the item names.
    const std::string icon_dir = item_property(bus, watcher, "IconThemePath");
    const std::string icon_name = item_property(bus, watcher, "IconName");
    ASSERT_FALSE(icon_dir.empty());
    ASSERT_FALSE(icon_name.empty());
    // The folder is the run's own and private, in the session's runtime folder (emptied when the session ends),
    // not in the shared temporary folder where a killed run would leave it.
    EXPECT_EQ(fs::path(icon_dir).parent_path(), home / "runtime");
    EXPECT_EQ(fs::status(icon_dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_file(std::filesystem::path(icon_dir) / (icon_name + ".png")),
              read_file(std::filesystem::path(TAVRIX_SOURCE_DIR) / "icons/icon.png"));
    const std::string menu = item_property(bus, watcher, "Menu");
    ASSERT_FALSE(menu.empty());

    std::vector<std::pair<int, std::string>> items;
    EXPECT_TRUE(serve_bus_until(
        [&] {
            items = menu_items(bus, watcher, menu);
            return items.size() >= 2;
        },
        std::chrono::seconds(10)));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].second, "Show");
    EXPECT_EQ(items[1].second, "Quit");
    EXPECT_FALSE(exited());

    // Closing the main window hides it to the tray (the default settings) and writes nothing.
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = main->id;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, main->id, False, NoEventMask, &close);
    XFlush(display);
    EXPECT_TRUE(serve_bus_until([&] { return exited() || !find_mapped(display, "Tavrix"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(exited());
    EXPECT_FALSE(fs::exists(home / "data" / tavrix::build::kAppIdentifier / "config.json"));

    // The tray's Show brings it back.
    auto menu_event = [&](int item) { EXPECT_TRUE(send_menu_event(bus, watcher, menu, item)); };
    menu_event(items[0].first);
    EXPECT_TRUE(serve_bus_until([&] { return exited() || find_mapped(display, "Tavrix").has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(exited());

    // Quit from the tray ends the program with 0.
    menu_event(items[1].first);
    bool ended = serve_bus_until(exited, std::chrono::seconds(20));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        reaped = true;
    }
    EXPECT_TRUE(ended) << read_file(log);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(log);
    EXPECT_FALSE(fs::exists(icon_dir)) << "the tray picture's folder is removed at the end";

    watcher_on_bus.reset();
    g_object_unref(bus);
    g_test_dbus_down(dbus);
    bus_down = true;
    g_object_unref(dbus);
    XCloseDisplay(display);
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace
