#pragma once
// Xlib in a program with several threads.

namespace tavrix::keyboard_hook {

// Makes Xlib safe to use from several threads (XInitThreads): the key source opens connections of its own on its
// thread while the toolkit uses its own on the main thread. A program that uses Xlib on more than one thread calls
// it first, before any other Xlib call; only the first call does something.
void init_x_threads();

}  // namespace tavrix::keyboard_hook
