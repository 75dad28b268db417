// The program `tavrix`.
#include "desktop/gtk/program.hpp"

int main() { return tavrix::desktop::run_program({}); }
