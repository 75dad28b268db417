#pragma once
// The global hotkeys: Alt+` shows or hides the Flash-timer overlay, Alt+1 to Alt+5 start an enemy's Flash
// timer, Alt+Shift+1 to Alt+Shift+5 reset it. The keys are fixed; every key, a hotkey included, still reaches the
// focused window.
//
// A platform key source turns each key event into (down, Alt, Shift, virtual-key code) and asks hotkey_for; an
// event goes over the hotkey channel, whose sending end sits in a process-wide slot, to the dispatch thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrix::keyboard_hook {

struct HotkeyEvent {
    enum class Kind : std::uint8_t { ToggleOverlay, StartFlashTimer, ResetFlashTimer };
    Kind kind = Kind::ToggleOverlay;
    std::uint8_t index = 0;  // enemy 0 to 4, for the two timer kinds
    friend bool operator==(const HotkeyEvent&, const HotkeyEvent&) = default;
};

// Virtual-key codes (the Windows numbering every key source maps to).
inline constexpr std::uint32_t kVkGrave = 0xC0;  // the ` and ~ key of a US layout
inline constexpr std::uint32_t kVk0 = 0x30;
inline constexpr std::uint32_t kVk1 = 0x31;
inline constexpr std::uint32_t kVk5 = 0x35;
inline constexpr std::uint32_t kVkNumpad0 = 0x60;
inline constexpr std::uint32_t kVkLShift = 0xA0, kVkRShift = 0xA1;
inline constexpr std::uint32_t kVkLControl = 0xA2, kVkRControl = 0xA3;
inline constexpr std::uint32_t kVkLMenu = 0xA4, kVkRMenu = 0xA5;  // the Alt keys

// The one mapping of a key event to a hotkey: only key presses with Alt down count; ` without Shift toggles the
// overlay, the main-row digits 1 to 5 start (or with Shift reset) timer digit − 1. Control is not looked at.
std::optional<HotkeyEvent> hotkey_for(bool key_down, bool alt, bool shift, std::uint32_t vk);

// An X keysym (the key's unshifted symbol) as a virtual-key code; 0 for keys that have none here. AltGr
// (ISO_Level3_Shift) is not Alt.
std::uint32_t virtual_key_for_keysym(unsigned long keysym);

// Which modifier keys are down, from the stream of presses and releases of one keyboard (key codes 0 to 255).
class KeyboardState {
public:
    // Notes the event and answers its hotkey, if any.
    std::optional<HotkeyEvent> on_key(bool down, std::uint8_t keycode, std::uint32_t vk);
    bool alt() const;
    bool shift() const;

private:
    std::uint32_t down_vk_[256] = {};  // the virtual key of each key that is down, 0 when up
};

// ---- the hotkey channel: unbounded, many senders, one receiver; sending never waits ----

namespace detail {
struct Channel {
    std::mutex m;
    std::condition_variable ready;
    std::deque<HotkeyEvent> queue;
    std::size_t senders = 0;
    bool receiver_gone = false;
};
}  // namespace detail

class HotkeySender {
public:
    explicit HotkeySender(std::shared_ptr<detail::Channel> c);
    HotkeySender(const HotkeySender& o);
    HotkeySender& operator=(const HotkeySender& o);
    HotkeySender(HotkeySender&& o) noexcept = default;
    HotkeySender& operator=(HotkeySender&& o) noexcept;
    ~HotkeySender();
    // False when the receiver is gone.
    bool send(HotkeyEvent e) const;

private:
    void release();
    std::shared_ptr<detail::Channel> c_;
};

class HotkeyReceiver {
public:
    explicit HotkeyReceiver(std::shared_ptr<detail::Channel> c) : c_(std::move(c)) {}
    HotkeyReceiver(HotkeyReceiver&&) noexcept = default;
    HotkeyReceiver& operator=(HotkeyReceiver&&) noexcept = default;
    ~HotkeyReceiver();
    // The next event, waiting for it; none once every sender is gone and nothing is queued.
    std::optional<HotkeyEvent> recv();

private:
    std::shared_ptr<detail::Channel> c_;
};

struct HotkeyChannel {
    HotkeySender sender;
    HotkeyReceiver receiver;
};
HotkeyChannel hotkey_channel();

// The process-wide sender slot. Putting a sender there drops the one it held.
void set_hotkey_sender(std::optional<HotkeySender> sender);
// Sends through the slot; false when the slot is empty or the receiver is gone.
bool send_hotkey(HotkeyEvent e);

}  // namespace tavrix::keyboard_hook
