/*
 * Maps key events to hotkeys and carries the hotkeys between threads over a queue. KeyboardState
 * tracks which keys are down and passes the modifiers on to hotkey_for. The channel's two ends
 * share one Channel guarded by its mutex: the count of senders tells recv() when to end, and
 * receiver_gone tells send() when to refuse. send_hotkey goes through the process-wide slot,
 * taking the slot's mutex and then the channel's.
 */
#include "keyboard_hook/hotkey.hpp"

namespace tavrix::keyboard_hook {

std::optional<HotkeyEvent> hotkey_for(bool key_down, bool alt, bool shift, std::uint32_t vk) {
    if (!key_down || !alt) return std::nullopt;
    if (vk == kVkGrave) {
        if (shift) return std::nullopt;
        return HotkeyEvent{HotkeyEvent::Kind::ToggleOverlay, 0};
    }
    if (vk >= kVk1 && vk <= kVk5) {
        // 0x33, the digit 3, gives index 2.
        const auto index = static_cast<std::uint8_t>(vk - kVk1);
        return HotkeyEvent{shift ? HotkeyEvent::Kind::ResetFlashTimer : HotkeyEvent::Kind::StartFlashTimer, index};
    }
    return std::nullopt;
}

std::uint32_t virtual_key_for_keysym(unsigned long keysym) {
    // Keysym values of the X protocol (keysymdef.h).
    if (keysym >= 0x30 && keysym <= 0x39) return static_cast<std::uint32_t>(keysym);              // 0 to 9
    // Letters share the upper-case code: c, 0x63, becomes 0x43.
    if (keysym >= 0x61 && keysym <= 0x7a) return static_cast<std::uint32_t>(keysym - 0x61 + 0x41);  // a to z
    if (keysym >= 0x41 && keysym <= 0x5a) return static_cast<std::uint32_t>(keysym);              // A to Z
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return static_cast<std::uint32_t>(keysym - 0xffb0 + kVkNumpad0);
    switch (keysym) {
        case 0x60: return kVkGrave;  // grave
        case 0x20: return 0x20;      // space
        case 0xffe1: return kVkLShift;
        case 0xffe2: return kVkRShift;
        case 0xffe3: return kVkLControl;
        case 0xffe4: return kVkRControl;
        case 0xffe9: return kVkLMenu;  // Alt_L
        case 0xffea: return kVkRMenu;  // Alt_R
        // The keypad with Num Lock off: its navigation symbols.
        case 0xff9c: return 0x23;  // KP_End
        case 0xff99: return 0x28;  // KP_Down
        case 0xff9b: return 0x22;  // KP_Next
        case 0xff96: return 0x25;  // KP_Left
        case 0xff9d: return 0x0C;  // KP_Begin
        case 0xff98: return 0x27;  // KP_Right
        case 0xff95: return 0x24;  // KP_Home
        case 0xff97: return 0x26;  // KP_Up
        case 0xff9a: return 0x21;  // KP_Prior
        case 0xff9e: return 0x2D;  // KP_Insert
        default: return 0;
    }
}

std::optional<HotkeyEvent> KeyboardState::on_key(bool down, std::uint8_t keycode, std::uint32_t vk) {
    // Stored by key code, so with both Alt keys down, letting go of one leaves the other counted.
    // Noted before the lookup, which reads the modifiers from this table.
    down_vk_[keycode] = down ? vk : 0;
    return hotkey_for(down, alt(), shift(), vk);
}

bool KeyboardState::alt() const {
    for (std::uint32_t vk : down_vk_)
        if (vk == kVkLMenu || vk == kVkRMenu) return true;
    return false;
}

bool KeyboardState::shift() const {
    for (std::uint32_t vk : down_vk_)
        if (vk == kVkLShift || vk == kVkRShift) return true;
    return false;
}

// ---- channel ----

HotkeySender::HotkeySender(std::shared_ptr<detail::Channel> c) : c_(std::move(c)) {
    std::lock_guard l(c_->m);
    ++c_->senders;
}

HotkeySender::HotkeySender(const HotkeySender& o) : c_(o.c_) {
    if (!c_) return;
    std::lock_guard l(c_->m);
    ++c_->senders;
}

// Copying first counts the new sender before the move assignment releases the old one, so the
// count cannot touch zero when both share a channel.
HotkeySender& HotkeySender::operator=(const HotkeySender& o) {
    if (this == &o) return *this;
    HotkeySender copy(o);
    return *this = std::move(copy);
}

HotkeySender& HotkeySender::operator=(HotkeySender&& o) noexcept {
    if (this != &o) {
        release();
        c_ = std::move(o.c_);
    }
    return *this;
}

HotkeySender::~HotkeySender() { release(); }

void HotkeySender::release() {
    if (!c_) return;
    {
        std::lock_guard l(c_->m);
        --c_->senders;
    }
    // Wakes a waiting recv() so that it sees the count at zero; c_ is let go only afterwards, as
    // it may be the last hold on the channel.
    c_->ready.notify_all();
    c_.reset();
}

bool HotkeySender::send(HotkeyEvent e) const {
    if (!c_) return false;
    {
        std::lock_guard l(c_->m);
        if (c_->receiver_gone) return false;
        c_->queue.push_back(e);
    }
    c_->ready.notify_one();
    return true;
}

HotkeyReceiver::~HotkeyReceiver() {
    // A moved-from receiver has no channel left to mark.
    if (!c_) return;
    std::lock_guard l(c_->m);
    c_->receiver_gone = true;
    c_->queue.clear();
}

std::optional<HotkeyEvent> HotkeyReceiver::recv() {
    std::unique_lock l(c_->m);
    // Queued events still come out after the last sender has gone; none is returned only once the
    // queue is empty too.
    c_->ready.wait(l, [&] { return !c_->queue.empty() || c_->senders == 0; });
    if (c_->queue.empty()) return std::nullopt;
    HotkeyEvent e = c_->queue.front();
    c_->queue.pop_front();
    return e;
}

HotkeyChannel hotkey_channel() {
    auto c = std::make_shared<detail::Channel>();
    return HotkeyChannel{HotkeySender(c), HotkeyReceiver(c)};
}

namespace {
struct SenderSlot {
    std::mutex m;
    std::optional<HotkeySender> sender;
};
// Never destroyed: the key source may still send while the process exits.
SenderSlot& slot() {
    static SenderSlot* s = new SenderSlot;
    return *s;
}
}  // namespace

void set_hotkey_sender(std::optional<HotkeySender> sender) {
    // Declared outside the block so that the old sender is destroyed after the slot's mutex is
    // unlocked; its release takes the channel's mutex and wakes the receiver.
    std::optional<HotkeySender> old;
    {
        std::lock_guard l(slot().m);
        old = std::move(slot().sender);
        slot().sender = std::move(sender);
    }
}

bool send_hotkey(HotkeyEvent e) {
    std::lock_guard l(slot().m);
    if (!slot().sender) return false;
    return slot().sender->send(e);
}

}  // namespace tavrix::keyboard_hook
