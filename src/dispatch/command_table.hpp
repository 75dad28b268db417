#pragma once
// The program's command table: every command name the pages may call, in registration order.
#include <span>

#include "dispatch/command.hpp"

namespace tavrix::dispatch {

std::span<const CommandEntry> command_table();

}  // namespace tavrix::dispatch
