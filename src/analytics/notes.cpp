/*
 * Turns the notes list from and into JSON text and edits it in memory.
 */
#include "analytics/notes.hpp"

#include <algorithm>

namespace tavrix::analytics {

std::optional<std::vector<GameNote>> read_notes(std::string_view text) {
    auto notes = json::from_text<std::vector<GameNote>>(text);
    if (!notes) return std::nullopt;
    return std::move(*notes);
}

void set_note(std::vector<GameNote>& notes, std::string_view match_id, std::string_view note, std::int64_t now_ms) {
    // Erasing first leaves one note at most for this id: an empty note only deletes, an edited one
    // moves to the end.
    std::erase_if(notes, [&](const GameNote& n) { return n.matchId == match_id; });
    if (!note.empty()) notes.push_back(GameNote{std::string(match_id), std::string(note), now_ms});
}

std::string write_notes(const std::vector<GameNote>& notes) { return json::to_pretty(notes); }

}  // namespace tavrix::analytics
