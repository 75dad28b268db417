#pragma once
// The program's command table: every command name the pages may call, in registration order.
#include <span>

#include "dispatch/command.hpp"

namespace tavrix::app {

std::span<const dispatch::CommandEntry> command_table();

}  // namespace tavrix::app
