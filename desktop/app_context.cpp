/*
 * Keeps the compile-time table of the program's windows and gathers the start-up configuration.
 * window_defs and window_def hand out views into the table, and window_options turns one row into
 * the options the host opens a window with. build_app_context copies the rows marked for start-up
 * and joins them with the page policy, the capability and the assets. run_on_context_thread does
 * not touch the table: it runs a given function on a thread of fixed stack size and reports how it
 * ended.
 */
#include "desktop/app_context.hpp"

#include <pthread.h>

#include <exception>

#include "tavrix/build_config.hpp"

namespace tavrix::desktop {

namespace {

// Traits shared by the overlays. create_at_start keeps its default of false, so build_app_context
// leaves these windows out and they have to be opened later through their table row.
constexpr WindowDef overlay(std::string_view label, std::string_view page, std::string_view title, int w, int h) {
    WindowDef s{label, page, title};
    s.width = w;
    s.height = h;
    s.decorations = false;
    s.transparent = true;
    s.always_on_top = true;
    s.skip_taskbar = true;
    s.takes_focus = false;
    return s;
}

constexpr WindowDef main_window() {
    WindowDef s{"main", "index.html", "Tavrix"};
    s.width = 1400;
    s.height = 900;
    s.min_width = 1024;
    s.min_height = 700;
    s.center = true;
    s.decorations = false;
    s.create_at_start = true;
    return s;
}

constexpr WindowDef flash_overlay() {
    WindowDef s = overlay("overlay", "overlay.html", "Flash Timer Overlay", 260, 160);
    s.min_width = 200;
    s.min_height = 80;
    return s;
}

constexpr WindowDef loading_insights() {
    WindowDef s = overlay("loading-insights", "loading-insights.html", "Loading Screen Insights", 800, 500);
    s.center = true;
    return s;
}

constexpr WindowDef postgame() {
    WindowDef s{"postgame", "postgame.html", "Post-Game Analysis"};
    s.width = 500;
    s.height = 600;
    s.center = true;
    s.resizable = false;
    return s;
}

constexpr WindowDef kWindows[] = {
    main_window(),
    flash_overlay(),
    overlay("skill-overlay", "skill-overlay.html", "Skill Order Overlay", 300, 100),
    overlay("objective-overlay", "objective-overlay.html", "Objective Timers Overlay", 250, 200),
    overlay("benchmark-overlay", "benchmark-overlay.html", "Benchmarking Overlay", 220, 120),
    loading_insights(),
    postgame(),
};

}  // namespace

std::span<const WindowDef> window_defs() { return kWindows; }

// Gives a pointer into the static table, valid for the whole run, or null for an unknown label.
// The first match wins, so two rows must not share a label.
const WindowDef* window_def(std::string_view label) {
    for (const WindowDef& s : kWindows)
        if (s.label == label) return &s;
    return nullptr;
}

host::WindowOptions window_options(const WindowDef& def) {
    host::WindowOptions o;
    o.label = std::string(def.label);
    o.page = std::string(def.page);
    o.title = std::string(def.title);
    o.inner_size = {def.width, def.height};
    // One positive side is enough to set a minimum. With both at 0, as for the postgame window,
    // the option stays unset.
    if (def.min_width > 0 || def.min_height > 0) o.min_inner_size = host::Size{def.min_width, def.min_height};
    o.center = def.center;
    o.decorations = def.decorations;
    o.transparent = def.transparent;
    o.always_on_top = def.always_on_top;
    o.skip_taskbar = def.skip_taskbar;
    o.resizable = def.resizable;
    o.takes_focus = def.takes_focus;
    return o;
}

// The icon spans and the asset table are kept as views, so the bytes behind them must outlive the
// returned context; the script text is copied.
AppContext build_app_context(AssetTable assets, std::string_view page_api_script,
                             std::span<const unsigned char> icon_png, std::span<const unsigned char> window_icon_rgba) {
    std::vector<WindowDef> start;
    for (const WindowDef& s : kWindows)
        if (s.create_at_start) start.push_back(s);
    return AppContext{
        .product_name = "Tavrix",
        .version = build::kVersion,
        .identifier = build::kAppIdentifier,
        .description = "Tavrix - League of Legends Desktop Analytics Client",
        .package_name = "tavrix",
        .windows = std::move(start),
        .policy = build_policy_origins(),
        .capability = Capability::standard(),
        .assets = AssetProvider(assets),
        .page_api_script = std::string(page_api_script),
        .icon_png = icon_png,
        .window_icon_rgba = window_icon_rgba,
    };
}

namespace {
struct ThreadJob {
    const std::function<void()>* body;
    std::string* error;
    bool failed = false;
};

void* context_thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    // An exception that left a thread's start function would end the process, so it is turned into
    // a flag and a text for the waiting caller.
    try {
        (*job->body)();
    } catch (const std::exception& e) {
        job->failed = true;
        *job->error = e.what();
    } catch (...) {
        job->failed = true;
        *job->error = "unknown error";
    }
    return nullptr;
}
}  // namespace

ContextThreadOutcome run_on_context_thread(const std::function<void()>& body, std::string& error) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return ContextThreadOutcome::ThreadNotCreated;
    // The job lives in this stack frame and the new thread writes to it, so once the thread exists
    // this function must not return before the join.
    ThreadJob job{&body, &error};
    pthread_t thread;
    // If the stack size is refused, pthread_create is skipped, so the body does not run on a
    // default stack.
    bool created = pthread_attr_setstacksize(&attr, kContextStackSize) == 0 &&
                   pthread_create(&thread, &attr, context_thread_main, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!created) return ContextThreadOutcome::ThreadNotCreated;
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    // The join has ended the thread, so its writes to the flag and to the error text are visible
    // here without a lock.
    return job.failed ? ContextThreadOutcome::Failed : ContextThreadOutcome::Done;
}

}  // namespace tavrix::desktop
