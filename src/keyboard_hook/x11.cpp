// The X11 key source: the RECORD extension reports every key press and release of the display to a second
// connection, while the keys go on to their windows as usual.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "keyboard_hook/threads.hpp"
#include "keyboard_hook/x_threads.hpp"
#include "logging/guard.hpp"
#include "logging/log.hpp"

// Last: the X headers define macros (Bool, Status, None) that other headers do not expect.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

namespace tavrix::keyboard_hook {

struct KeySource::Impl {
    std::mutex m;
    int wake[2] = {-1, -1};  // stop() writes to wake[1]
    bool stopped = false;

    KeyboardState keyboard;
    std::array<std::uint32_t, 256> vk_of{};  // virtual key by key code, from the unshifted keysyms
};

namespace {

void cannot_listen(std::string_view why) {
    log::error(kPlatformTarget, "Failed to install low-level keyboard hook", {{"error", why}});
}

// Called by Xlib from XRecordProcessReplies.
void on_record(XPointer closure, XRecordInterceptData* data) {
    log::guarded(kPlatformTarget, "record", [&] {
        auto* impl = reinterpret_cast<KeySource::Impl*>(closure);
        if (data->category == XRecordFromServer && data->data_len * 4 >= 2) {
            const unsigned char type = data->data[0] & 0x7f;
            const unsigned char keycode = data->data[1];
            if (type == KeyPress || type == KeyRelease) {
                if (auto hotkey = impl->keyboard.on_key(type == KeyPress, keycode, impl->vk_of[keycode]))
                    (void)send_hotkey(*hotkey);
            }
        }
    });
    XRecordFreeData(data);
}

}  // namespace

void init_x_threads() {
    static const bool ready = XInitThreads() != 0;
    if (!ready) log::warn(kPlatformTarget, "Xlib cannot be made safe for threads");
}

KeySource::KeySource() : impl_(std::make_unique<Impl>()) {
    if (pipe(impl_->wake) != 0) impl_->wake[0] = impl_->wake[1] = -1;
}

KeySource::~KeySource() {
    for (int fd : impl_->wake)
        if (fd >= 0) close(fd);
}

void KeySource::stop() {
    std::lock_guard l(impl_->m);
    if (impl_->stopped) return;
    impl_->stopped = true;
    if (impl_->wake[1] >= 0) (void)!write(impl_->wake[1], "x", 1);
}

void KeySource::run() {
    {
        std::lock_guard l(impl_->m);
        if (impl_->stopped) return;
    }
    if (impl_->wake[0] < 0) return cannot_listen("cannot create the wake-up pipe");
    // One connection to control the context, one that receives what it records.
    Display* control = XOpenDisplay(nullptr);
    if (!control) return cannot_listen("cannot open the X display");
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        XCloseDisplay(control);
        return cannot_listen("the X server has no RECORD extension");
    }
    Display* data = XOpenDisplay(nullptr);
    if (!data) {
        XCloseDisplay(control);
        return cannot_listen("cannot open the X display");
    }

    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(control, &min_keycode, &max_keycode);
    for (int kc = min_keycode; kc <= max_keycode && kc < 256; ++kc)
        impl_->vk_of[static_cast<std::size_t>(kc)] =
            virtual_key_for_keysym(XkbKeycodeToKeysym(control, static_cast<KeyCode>(kc), 0, 0));

    XRecordRange* range = XRecordAllocRange();
    XRecordContext context = 0;
    if (range) {
        range->device_events.first = KeyPress;
        range->device_events.last = KeyRelease;
        XRecordClientSpec clients = XRecordAllClients;
        context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
        XFree(range);
    }
    XSync(control, False);
    if (!context || !XRecordEnableContextAsync(data, context, on_record, reinterpret_cast<XPointer>(impl_.get()))) {
        if (context) XRecordFreeContext(control, context);
        XCloseDisplay(data);
        XCloseDisplay(control);
        return cannot_listen("cannot enable a RECORD context");
    }
    XFlush(data);

    // Replies are handled as they are read: each pass takes up everything that has come in on the connection,
    // what Xlib read ahead before the loop included, and then the thread sleeps until more comes or stop().
    for (;;) {
        XRecordProcessReplies(data);
        pollfd fds[2] = {{ConnectionNumber(data), POLLIN, 0}, {impl_->wake[0], POLLIN, 0}};
        const int n = poll(fds, 2, -1);
        if (n > 0 && (fds[1].revents & POLLIN)) break;
        if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP))) break;
    }

    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XSync(control, False);
    XCloseDisplay(data);
    XCloseDisplay(control);
}

}  // namespace tavrix::keyboard_hook
