#pragma once
// The allocator's policy for the program's large blocks.

namespace tavrix::base {

// Blocks of 1 MiB and more are mapped on their own and go back to the system once freed. By default the allocator
// raises that bound to the largest block freed so far (up to 32 MiB), after which the blocks of large answers are
// carved from the arenas of the threads that made them and stay there once freed, one arena after another. Called
// once at the start of the program.
void settle_allocator();

}  // namespace tavrix::base
