#pragma once
// The game notes list of game_notes.json: reading, changing and writing it (the file itself is the caller's).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/records.hpp"

namespace tavrix::analytics {

// The notes of the file's text in file order; none when the text is not one array of complete notes (a note
// without one of its three keys, or with a key given twice, spoils the whole list).
std::optional<std::vector<GameNote>> read_notes(std::string_view text);

// Removes every note of the match id (compared byte for byte) and, when note is not empty, appends the new one.
void set_note(std::vector<GameNote>& notes, std::string_view match_id, std::string_view note, std::int64_t now_ms);

// The file's text: indented by two spaces, "[]" when empty, no final line feed.
std::string write_notes(const std::vector<GameNote>& notes);

}  // namespace tavrix::analytics
