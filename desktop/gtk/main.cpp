// The program `tavrix`.
#include "base/allocator.hpp"
#include "desktop/gtk/program.hpp"

// Settles the allocator before anything else runs, then returns the program's exit code.
int main() {
    tavrix::base::settle_allocator();
    return tavrix::desktop::run_program({});
}
