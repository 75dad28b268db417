// The GTK host with a real web view: pages of a small front end call the bridge, receive events and are kept on
// our own scheme. Needs an X display (Xvfb).
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/process_tree.hpp"
#include "desktop/app_context.hpp"
#include "desktop/bridge.hpp"
#include "desktop/generated_assets.hpp"
#include "desktop/gtk/host.hpp"
#include "json/document.hpp"
#include "keyboard_hook/x_threads.hpp"
#include "own_screen.hpp"
#include "support/env.hpp"
#include "support/files.hpp"

namespace tavrix::desktop::host_test_assets {
// Runs the GTK host with real web views inside the test process and checks what its pages,
// windows, downloads and tray do. A page's command goes through the Bridge to `PageRun::handle`,
// which answers it and keeps what the page reports; in the other direction a test emits an event
// and waits for the report that follows. Nothing arrives unless the test thread runs the GTK main
// loop, so waits here pump that loop instead of blocking. A test first asks `PageRun::display`,
// then builds a `Fixture`, and most wait for the page's "listening" report before they go on.
AssetTable asset_table();
}

namespace tavrix::desktop {
namespace {

namespace fs = std::filesystem;

// As in the program: Xlib is made safe for threads before anything else uses it.
[[maybe_unused]] const bool x_threads = (keyboard_hook::init_x_threads(), true);

struct PageRun {
    // Holds the latest value for each name, as a later report replaces an earlier one. A test that
    // waits for a name a second time must erase it first, or the wait ends at once on the old
    // value. Reading a missing name with [] adds a null document, so the comparison fails rather
    // than throws.
    std::map<std::string, json::Document> reports;
    bool hidden = false;

    // GTK must be initialised before any widget is made, so tests call this before they build a
    // Fixture. The static keeps the first result: `gtk_init_check` runs at most once, and not at
    // all without DISPLAY, in which case the tests are skipped.
    static bool display() {
        static const bool ok = std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr);
        return ok;
    }

    // Answers the commands of the test page. The first argument of `respond` tells success from
    // failure and the second is the result as JSON text. False means that the command is not known
    // here, which the page sees as "Command nope not found".
    bool handle(dispatch::Invocation inv) {
        if (inv.command == "report") {
            auto doc = json::parse(inv.payload);
            // A payload that does not parse is left out of the reports but still answered, so a
            // broken report shows up as a wait that times out.
            if (doc.ok()) reports[(*doc)["name"].get<std::string>()] = (*doc)["value"];
            inv.respond(true, "null");
        } else if (inv.command == "echo") {
            inv.respond(true, inv.payload);
        } else if (inv.command == "fail") {
            inv.respond(false, json_string("it failed"));
        } else if (inv.command == "bytes") {
            std::string out = "[";
            // The bytes 0, 1, 255 become "[0,1,255," and the last comma is then overwritten with
            // the closing bracket. Reading them as unsigned char keeps 255 from turning into -1.
            for (unsigned char c : inv.payload) out += std::to_string(c) + ",";
            out.back() = ']';
            // The call succeeds only if the payload came as raw bytes, so the expected [0,1,255]
            // also proves how it was carried over.
            inv.respond(inv.payload_is_bytes, out);
        } else {
            return false;
        }
        return true;
    }

    // Pumps the loop until a report of this name is there or the limit has passed, and returns at
    // once if it already is. The time is looked at between rounds, after the loop has been
    // drained.
    bool wait_for(const std::string& name, std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!reports.contains(name) && std::chrono::steady_clock::now() < end) {
            // With FALSE the call never blocks: it handles what is ready and returns false once
            // nothing is left. The short sleep after it keeps the wait from using a whole core.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(10000);
        }
        return reports.contains(name);
    }

    // Pumps the loop for the whole time given, whatever happens. Tests use it as one step of a
    // poll: 300 steps of 10 ms give a condition about three seconds.
    void spin(std::chrono::milliseconds d) {
        auto end = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(10000);
        }
    }
};

// Finds hidden windows too, which is how the tests tell a hidden window from a destroyed one. Null
// when no title matches; if several do, the last in GTK's list wins. The caller gets no reference,
// so the pointer is good only while the window lives.
GtkWidget* toplevel(const char* title) {
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = all; l; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t && std::string(t) == title) found = GTK_WIDGET(l->data);
    }
    // Only the list belongs to the caller, not the windows in it.
    g_list_free(all);
    return found;
}

// One host with its own temporary folder. The bridge's handler captures `this` to reach `run`, so
// a Fixture must stay where it was built, and `run` is declared before `bridge` so that it
// outlives the Fixture's hold on it.
struct Fixture {
    fs::path dir;
    std::shared_ptr<AppContext> context;
    PageRun run;
    std::shared_ptr<Bridge> bridge;
    std::shared_ptr<WindowEvents> events;
    std::shared_ptr<GtkHost> host;

    // `icon` is the tray's picture, which one test replaces with broken data; the window icon is
    // passed separately as raw pixels. The `minimize_to_tray` hook returns true, so closing the
    // main window takes the path that hides it.
    explicit Fixture(AssetTable table, std::span<const unsigned char> icon = generated::app_icon_png())
        : dir(make_dir()),
          context(std::make_shared<AppContext>(
              build_app_context(table, generated::page_api_script(), icon, generated::window_icon_rgba()))),
          bridge(std::make_shared<Bridge>(context->capability,
                                          [this](dispatch::Invocation inv) { return run.handle(std::move(inv)); })),
          events(std::make_shared<WindowEvents>(WindowEventHooks{.minimize_to_tray = [] { return true; },
                                                                 .tray_shown = nullptr,
                                                                 .overlay_save_generation = [] { return nullptr; },
                                                                 .spawn = nullptr,
                                                                 .save_overlay_geometry = nullptr,
                                                                 .end_program = nullptr})) {
        // State, cache and the autostart entry all lie below `dir`, so a run leaves the user's own
        // settings alone.
        host = std::make_shared<GtkHost>(context, bridge, events, dir / "state", dir / "cache",
                                         Autostart(dir / "autostart" / "t.desktop", "/bin/true"));
        host->create_start_windows();
    }
    ~Fixture() {
        // The host goes first because its state and cache folders are inside the folder removed
        // next. The error code keeps a failed removal from throwing out of the destructor.
        host.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static fs::path make_dir() {
        // `mkdtemp` replaces the six X's in place, so it needs a writable string, and it creates
        // the folder under that new name.
        std::string t = (fs::temp_directory_path() / "tavrix-host-XXXXXX").string();
        return mkdtemp(t.data());
    }
};

TEST(GtkHostTest, PagesReachTheBridgeAndReceiveEvents) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    Fixture f(host_test_assets::asset_table());
    PageRun& r = f.run;
    // On a timeout the message shows the page's own "error" report, if it sent one. The checks
    // below rely on the page sending its other start reports before "listening".
    ASSERT_TRUE(r.wait_for("listening")) << (r.reports.contains("error") ? r.reports["error"].get<std::string>() : "");

    EXPECT_EQ(r.reports["label"], "main");
    EXPECT_EQ(json::to_compact_text(r.reports["echo"]), R"({"a":1,"s":"x"})");
    EXPECT_EQ(r.reports["nope"], "Command nope not found");
    EXPECT_EQ(r.reports["fail"], "it failed");
    EXPECT_EQ(r.reports["denied"], "plugin:window|hide not allowed on window `main`");
    EXPECT_EQ(json::to_compact_text(r.reports["bytes"]), "[0,1,255]");
    // The listed inline script runs; the inline event-handler attribute does not.
    EXPECT_EQ(json::to_compact_text(r.reports["csp"]), R"({"handler":false,"inline":true})");

    // Sent before "ping" on purpose: once the later event has come back, a page that also received
    // this one would have had its chance to report it, which gives the check for its absence some
    // weight.
    f.host->emit("unheard", "{}");
    f.host->emit("ping", R"({"n":1})");
    ASSERT_TRUE(r.wait_for("event"));
    const json::Document& e = r.reports["event"];
    EXPECT_EQ(e["event"], "ping");
    EXPECT_TRUE(e["id"].is_number_unsigned()) << json::to_compact_text(e);
    EXPECT_EQ(json::to_compact_text(e["payload"]), R"({"n":1})");
    EXPECT_FALSE(r.reports.contains("unheard"));

    // Navigation away from our scheme is refused: the page stays.
    f.host->emit("navigate", "null");
    ASSERT_TRUE(r.wait_for("after-navigation"));
    EXPECT_EQ(r.reports["after-navigation"], "tavrix://app/index.html");

    // The page's close takes the close-request path: with minimize to tray set, the window hides.
    GtkWidget* main = toplevel("Tavrix");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(main));
    f.host->emit("close-me", "null");
    for (int i = 0; i < 300 && gtk_widget_get_visible(main); ++i) r.spin(std::chrono::milliseconds(10));
    EXPECT_FALSE(gtk_widget_get_visible(main));
    EXPECT_EQ(toplevel("Tavrix"), main);  // hidden, not destroyed

    // Every window's icon is the small default icon, not the tray's large picture.
    GList* icons = gtk_window_get_default_icon_list();
    ASSERT_EQ(g_list_length(icons), 1u);
    GdkPixbuf* icon = GDK_PIXBUF(icons->data);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 16);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 16);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
    // Its pixels are the context's, row by row (a corner, the rim, the peak).
    const std::span<const unsigned char> rgba = generated::window_icon_rgba();
    // Rows of a pixbuf may be padded, so its offsets use the row stride, while the context's
    // pixels are packed at 16 × 4 bytes a row. Pixel (15,9) starts at byte (9 × 16 + 15) × 4 = 636
    // there.
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    const int stride = gdk_pixbuf_get_rowstride(icon);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 8}, std::pair{8, 5}, std::pair{15, 9}}) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        EXPECT_EQ(std::vector<guchar>(pixels + y * stride + x * 4, pixels + y * stride + x * 4 + 4),
                  std::vector<guchar>(rgba.begin() + (y * 16 + x) * 4, rgba.begin() + (y * 16 + x) * 4 + 4));
    }
    // Frees the list only; the pictures in it stay with GTK.
    g_list_free(icons);
    EXPECT_EQ(gtk_window_get_icon(GTK_WINDOW(main)), nullptr);  // none of its own: the default applies
}

// Waits on the GTK loop until `done` holds.
bool spin_until(PageRun& r, const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // For conditions that no report announces, such as a file on disk. `done` is asked once more
    // after the limit, so it must bear being called repeatedly.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) r.spin(std::chrono::milliseconds(20));
    return done();
}

std::string file_text(const fs::path& p) {
    // A file that cannot be opened reads as empty text, so callers that care check that it exists.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GtkHostTest, PageDownloadsLandInTheDownloadFolderNeverOverAFile) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    Fixture f(host_test_assets::asset_table());
    PageRun& r = f.run;
    ASSERT_TRUE(r.wait_for("listening"));
    // The download folder as xdg-user-dirs gives it, below a configuration folder of this test.
    const fs::path config = f.dir / "config";
    // The name has a space in it, and only the configuration folder is created below, so the host
    // must make this one itself.
    const fs::path downloads = f.dir / "Downloads here";
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    // Set when the host is already running, so the test passes only if the host looks up the
    // folder no earlier than the first download.
    const test::ScopedEnv config_home("XDG_CONFIG_HOME", config.string());

    f.host->emit("download", R"({"name":"EUW1_7001.json","text":"{\"a\":1}"})");
    // Compares the content as well, since a file can exist before all of it has been written.
    ASSERT_TRUE(spin_until(r, [&] { return fs::exists(downloads / "EUW1_7001.json") && file_text(downloads / "EUW1_7001.json") == R"({"a":1})"; }));
    // The same name again: a new file beside it; the first stays as it was.
    f.host->emit("download", R"({"name":"EUW1_7001.json","text":"second"})");
    ASSERT_TRUE(spin_until(r, [&] { return fs::exists(downloads / "EUW1_7001 (1).json") && file_text(downloads / "EUW1_7001 (1).json") == "second"; }));
    EXPECT_EQ(file_text(downloads / "EUW1_7001.json"), R"({"a":1})");
    // A data: link, and an offered name with a path in it: only its last part is used.
    f.host->emit("download", R"({"name":"../../escape.csv","text":"puuid,champion\n","data":true})");
    ASSERT_TRUE(spin_until(r, [&] { return fs::exists(downloads / "escape.csv") && file_text(downloads / "escape.csv") == "puuid,champion\n"; }));
    EXPECT_FALSE(fs::exists(f.dir / "escape.csv"));
    // The page stays where it was.
    ASSERT_TRUE(r.wait_for("downloaded-../../escape.csv"));
    EXPECT_EQ(r.reports["downloaded-../../escape.csv"], "tavrix://app/index.html");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(downloads)) ++files;
    // The two JSON files and the CSV file, so no download left a partial or extra file behind.
    EXPECT_EQ(files, 3u);

}

// Waits on the main loop for an answer that the host gives on it.
template <class T>
std::optional<T> answer(PageRun& r, const std::function<void(std::function<void(T)>)>& ask) {
    // Empty on return means that no answer came within about five seconds. T is often an optional
    // itself, so the outer layer says whether the host answered and the inner one what it said.
    std::optional<T> out;
    ask([&out](T v) { out = std::move(v); });
    for (int i = 0; i < 500 && !out; ++i) r.spin(std::chrono::milliseconds(10));
    return out;
}

// An answer that was given, holding `v`.
template <class T>
std::optional<T> given(T v) {
    // Building in place always fills the outer layer, even around an empty optional.
    // `given(OptBool())` is thus the answer "no such window", which differs from no answer at all.
    return std::optional<T>(std::in_place, std::move(v));
}

host::WindowOptions postgame_options() {
    host::WindowOptions o;
    o.label = "postgame";
    o.page = "postgame.html?matchId=EUW1_7";
    o.title = "Post-Game Analysis";
    o.inner_size = {500, 600};
    o.center = true;
    o.resizable = false;
    return o;
}

TEST(GtkHostTest, WindowOperationsFromAnotherThread) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    Fixture f(host_test_assets::asset_table());
    PageRun& r = f.run;
    ASSERT_TRUE(r.wait_for("listening"));

    // The outer optional is filled when the callback runs; the inner one holds the error text, or
    // nothing on success.
    std::optional<std::optional<std::string>> built, duplicate;
    std::optional<bool> unknown_exists;
    // The thread is joined while nobody runs the main loop, so these calls must queue their work
    // and return. A call that waited for the GTK thread would hang the test here.
    std::thread([&] {
        f.host->build_window(postgame_options(), [&](std::optional<std::string> e) { built = e; });
        f.host->build_window(postgame_options(), [&](std::optional<std::string> e) { duplicate = e; });
        f.host->window_exists("nope", [&](bool e) { unknown_exists = e; });
    }).join();
    // Drops the main window's report so that the next wait is for the new window. None can be
    // lost, because the loop has not run since the calls were queued.
    r.reports.erase("listening");
    // The new window loads its page (the fallback page here, the query dropped) with its own label.
    ASSERT_TRUE(r.wait_for("listening"));
    EXPECT_EQ(r.reports["label"], "postgame");
    ASSERT_TRUE(built && duplicate && unknown_exists);
    EXPECT_EQ(*built, std::nullopt);
    EXPECT_EQ(*duplicate, std::optional<std::string>("a window with the label `postgame` already exists"));
    EXPECT_FALSE(*unknown_exists);
    GtkWidget* postgame = toplevel("Post-Game Analysis");
    ASSERT_NE(postgame, nullptr);
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(postgame)));

    using OptBool = std::optional<bool>;
    EXPECT_EQ(answer<OptBool>(r, [&](auto d) { f.host->window_visible("postgame", d); }), given(OptBool(true)));
    EXPECT_EQ(answer<OptBool>(r, [&](auto d) { f.host->window_visible("nope", d); }), given(OptBool()));
    using OptScale = std::optional<double>;
    EXPECT_EQ(answer<OptScale>(r, [&](auto d) { f.host->window_scale_factor("postgame", d); }), given(OptScale(1.0)));
    EXPECT_EQ(answer<OptScale>(r, [&](auto d) { f.host->window_scale_factor("nope", d); }), given(OptScale()));
    using OptPos = std::optional<host::Position>;
    EXPECT_EQ(answer<OptPos>(r, [&](auto d) { f.host->window_outer_position("nope", d); }), given(OptPos()));
    using OptSize = std::optional<host::Size>;
    std::optional<OptSize> size;
    // The window gets its final size only after some turns of the loop, so the question is
    // repeated until the width is 500. The check stands after the loop, so a failure shows the
    // last size seen.
    for (int i = 0; i < 100; ++i) {
        size = answer<OptSize>(r, [&](auto d) { f.host->window_inner_size("postgame", d); });
        if (size && *size && (*size)->width == 500) break;
        r.spin(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(size, given(OptSize(host::Size{500, 600})));

    // Calls from one thread run in their order: the question after the hide sees it.
    auto visible_after = [&](void (GtkHost::*op)(std::string_view)) {
        std::optional<OptBool> seen;
        // The operation and the question come from the same thread, and both are queued before the
        // loop runs again, so a wrong order would show the old visibility.
        std::thread([&] {
            ((*f.host).*op)("postgame");
            f.host->window_visible("postgame", [&](OptBool v) { seen = v; });
        }).join();
        for (int i = 0; i < 300 && !seen; ++i) r.spin(std::chrono::milliseconds(10));
        return seen;
    };
    EXPECT_EQ(visible_after(&GtkHost::hide_window), given(OptBool(false)));
    EXPECT_EQ(visible_after(&GtkHost::show_window), given(OptBool(true)));

    std::thread([&] { f.host->close_window("postgame"); }).join();
    for (int i = 0; i < 300 && toplevel("Post-Game Analysis"); ++i) r.spin(std::chrono::milliseconds(10));
    // `toplevel` also finds hidden windows, so null proves that the window was destroyed, although
    // closing the main window from its page merely hides it.
    EXPECT_EQ(toplevel("Post-Game Analysis"), nullptr);
    EXPECT_EQ(answer<bool>(r, [&](auto d) { f.host->window_exists("postgame", d); }), given(false));
}

// An overlay at a given place: placed there, without a frame, kept above, out of the taskbar; without a
// compositor (Xvfb) it is built opaque rather than failed.
TEST(GtkHostTest, AnOverlayIsBuiltWhereAskedAndOpaqueWithoutACompositor) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    Fixture f(host_test_assets::asset_table());
    PageRun& r = f.run;
    ASSERT_TRUE(r.wait_for("listening"));
    host::WindowOptions o;
    o.label = "overlay";
    o.page = "overlay.html";
    o.title = "Flash Timer Overlay";
    o.inner_size = {260, 160};
    o.min_inner_size = host::Size{200, 80};
    o.position = host::Position{100, 120};
    o.decorations = false;
    o.transparent = true;
    o.always_on_top = true;
    o.skip_taskbar = true;
    std::optional<std::optional<std::string>> built;
    std::thread([&] { f.host->build_window(o, [&](std::optional<std::string> e) { built = e; }); }).join();
    for (int i = 0; i < 300 && !built; ++i) r.spin(std::chrono::milliseconds(10));
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, std::nullopt);
    GtkWidget* overlay = toplevel("Flash Timer Overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(overlay)));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(overlay)));
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(overlay));
    // Compares two yes-or-no values: the overlay has the screen's RGBA visual exactly when the
    // screen is composited, so the check holds with and without a compositor.
    EXPECT_EQ(gtk_widget_get_visual(overlay) == gdk_screen_get_rgba_visual(gtk_widget_get_screen(overlay)), composited);
    std::optional<std::optional<host::Position>> pos;
    // The position may not be in place as soon as the window is built, so it is asked for again
    // until it matches or 100 rounds have passed.
    for (int i = 0; i < 100; ++i) {
        pos = answer<std::optional<host::Position>>(r, [&](auto d) { f.host->window_outer_position("overlay", d); });
        if (pos && *pos && **pos == host::Position{100, 120}) break;
        r.spin(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pos, given(std::optional<host::Position>(host::Position{100, 120})));
}

// The web processes among this process's descendants (their names, as the kernel shortens them).
std::vector<std::string> web_processes() {
    std::vector<std::string> out;
    // The kernel keeps 15 characters of a process name, so the 16 of "WebKitWebProcess" lose their
    // last letter and the shortened form is what must be matched.
    for (const auto& [pid, name] : tavrix::bench::program_tree(getpid()))
        if (name.starts_with("WebKitWebProces")) out.push_back(std::to_string(pid) + " " + name);
    return out;
}

// The overlays' and the post-game's views run in the main view's web process, each with its own page, script and
// label; without that every view would start a web process of its own.
TEST(GtkHostTest, LaterViewsShareTheMainViewsWebProcess) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    Fixture f(host_test_assets::asset_table());
    PageRun& r = f.run;
    ASSERT_TRUE(r.wait_for("listening"));
    ASSERT_EQ(web_processes().size(), 1u) << ::testing::PrintToString(web_processes());
    for (const char* label : {"overlay", "skill-overlay", "objective-overlay", "benchmark-overlay", "postgame"}) {
        // Removes the previous view's reports, so that "listening" and "label" can come only from
        // pages that report after this point.
        r.reports.clear();
        host::WindowOptions o;
        o.label = label;
        o.page = std::string("index.html?window=") + label;
        o.title = label;
        o.inner_size = {300, 200};
        std::optional<std::optional<std::string>> built;
        // Called on the GTK thread itself, where the host answers before it returns; that is why
        // `built` is checked without running the loop.
        f.host->build_window(o, [&](std::optional<std::string> e) { built = e; });
        ASSERT_TRUE(built) << label;  // answered at once on this thread
        ASSERT_EQ(*built, std::nullopt) << label;
        ASSERT_TRUE(r.wait_for("listening")) << label;
        EXPECT_EQ(r.reports["label"], label);
    }
    // The windows built above are still open, so one process here serves the main view and the
    // five later ones together.
    const std::vector<std::string> processes = web_processes();
    EXPECT_EQ(processes.size(), 1u) << ::testing::PrintToString(processes);
}

TEST(GtkHostTest, ATrayIconThatDoesNotDecodeFailsTheTray) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    // Starts with the PNG signature, so it passes for a PNG at first sight, but the three bytes
    // after it form no valid chunk.
    static const unsigned char broken[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    Fixture f(host_test_assets::asset_table(), broken);
    auto error = f.host->build_tray();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("Failed to load tray icon: ")) << *error;
    // The text must go on after the fixed prefix, so the reason for the failure is not lost.
    EXPECT_GT(error->size(), std::string("Failed to load tray icon: ").size());
}

TEST(GtkHostTest, ATrayWhoseRuntimeFolderCannotBeUsedKeepsItsPictureInTheTemporaryFolder) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    // The session's runtime folder is a file, and there is no session bus (the indicator falls back); set before the
    // host starts its threads.
    const test::TempDir outside("tavrix-host-runtime");
    std::ofstream(outside.path() / "runtime") << "not a folder";
    // Declared before the Fixture and so restored after it: the host sees these settings from its
    // start to its end.
    test::ScopedEnv env("XDG_RUNTIME_DIR", (outside.path() / "runtime").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (outside.path() / "no-bus").string());
    Fixture f(host_test_assets::asset_table());
    ASSERT_EQ(f.host->build_tray(), std::nullopt);

    // The indicator's folder is in the icon theme's search path: one of this run's own, private, with the picture.
    std::vector<fs::path> folders;
    gchar** search_path = nullptr;
    gint search_count = 0;
    gtk_icon_theme_get_search_path(gtk_icon_theme_get_default(), &search_path, &search_count);
    // The search path belongs to GTK's default theme and lists the system's folders too, so the
    // tray's folder is picked out by the start of its name.
    for (gint i = 0; i < search_count; ++i)
        if (fs::path(search_path[i]).filename().string().starts_with("tavrix-tray-")) folders.emplace_back(search_path[i]);
    g_strfreev(search_path);
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = folders.front();
    EXPECT_EQ(folder.parent_path(), fs::path(g_get_tmp_dir()));
    // The mask leaves just the nine permission bits, which must be 0700: full access for the owner
    // and none for others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    const auto icon = generated::app_icon_png();
    EXPECT_EQ(file_text(folder / "tavrix-tray.png"), std::string(reinterpret_cast<const char*>(icon.data()), icon.size()));

    // The host's end removes it.
    f.host.reset();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(GtkHostTest, AnInlineScriptWhoseDigestIsStaleDoesNotRun) {
    if (!PageRun::display()) GTEST_SKIP() << "needs an X display (Xvfb)";
    // A copy, so the digests replaced below affect this test alone.
    AssetTable table = host_test_assets::asset_table();
    static const std::string_view stale[] = {"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"};
    static const PageDigests pages[] = {{"/index.html", stale}};
    table.inline_digests = pages;
    Fixture f(table);
    // This report arrives even though the inline script is blocked, so the wait does not depend on
    // the script under test. The first test, with the right digests, gets true for "inline" from
    // the same page.
    ASSERT_TRUE(f.run.wait_for("csp"));
    EXPECT_EQ(json::to_compact_text(f.run.reports["csp"]), R"({"handler":false,"inline":false})");
}

}  // namespace
}  // namespace tavrix::desktop
