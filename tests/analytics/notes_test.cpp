// The game-notes list: reading the file's text, one save, the written text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/notes.hpp"

namespace tavrix::test {
namespace {

using analytics::GameNote;
using Notes = std::vector<GameNote>;

// Each row gives a text and the expected outcome, where nullopt means the whole text is refused.
// One bad note is enough for that: no partial list is expected for a missing createdAt, a null or
// a repeated key.
TEST(GameNotes, ReadingTheFile) {
    struct Case {
        const char* name;
        std::string text;
        // An engaged but empty list differs from nullopt: "[]" must give the former and an empty
        // file the latter.
        std::optional<Notes> notes;
    };
    const std::vector<Case> cases = {
        {"empty list", "[]", Notes{}},
        {"white space around", " \n[ ]\t\r\n", Notes{}},
        {"notes in file order, other keys ignored",
         R"([{"matchId":"B","note":"b","createdAt":2,"x":[1]},{"createdAt":1,"note":"a","matchId":"A"}])",
         Notes{{"B", "b", 2}, {"A", "a", 1}}},
        {"two notes of one id are kept", R"([{"matchId":"A","note":"1","createdAt":1},{"matchId":"A","note":"2","createdAt":2}])",
         Notes{{"A", "1", 1}, {"A", "2", 2}}},
        {"a note without createdAt", R"([{"matchId":"A","note":"a"}])", std::nullopt},
        {"a key given twice", R"([{"matchId":"A","matchId":"B","note":"a","createdAt":1}])", std::nullopt},
        {"null member", R"([{"matchId":"A","note":null,"createdAt":1}])", std::nullopt},
        {"fractional time", R"([{"matchId":"A","note":"a","createdAt":1.5}])", std::nullopt},
        {"something after the array", R"([] [])", std::nullopt},
        {"an object", R"({"matchId":"A","note":"a","createdAt":1})", std::nullopt},
        {"empty file", "", std::nullopt},
        {"cut short", R"([{"matchId":"A","note":"a","crea)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(analytics::read_notes(c.text), c.notes);
    }
}

// The steps share one list, so each expectation depends on the saves before it. A save takes out
// what the id had and appends the new note, which is why NA1_1 ends up behind B and C after its
// third save.
TEST(GameNotes, SaveMovesTheNoteToTheEnd) {
    Notes notes;
    analytics::set_note(notes, "NA1_1", "first", 10);
    EXPECT_EQ(notes, (Notes{{"NA1_1", "first", 10}}));
    analytics::set_note(notes, "NA1_1", "second", 20);
    EXPECT_EQ(notes, (Notes{{"NA1_1", "second", 20}}));
    analytics::set_note(notes, "B", "b", 21);
    analytics::set_note(notes, "C", "c", 22);
    analytics::set_note(notes, "NA1_1", "third", 23);
    EXPECT_EQ(notes, (Notes{{"B", "b", 21}, {"C", "c", 22}, {"NA1_1", "third", 23}}));
    analytics::set_note(notes, "b", " ", 24);  // another id; a note of spaces is a note
    analytics::set_note(notes, "B", "", 25);   // deleted
    // Ids compare by exact case: deleting "B" leaves the note of "b" in place, and C and NA1_1
    // keep their order.
    EXPECT_EQ(notes, (Notes{{"C", "c", 22}, {"NA1_1", "third", 23}, {"b", " ", 24}}));
    // An empty text for an unknown id must neither add an entry nor remove one.
    analytics::set_note(notes, "nothing", "", 26);
    EXPECT_EQ(notes.size(), 3u);
    // The reader keeps two notes of one id, so a save has to replace both of them, not just the
    // first it finds.
    Notes twice{{"A", "1", 1}, {"X", "x", 2}, {"A", "2", 3}};
    analytics::set_note(twice, "A", "3", 4);
    EXPECT_EQ(twice, (Notes{{"X", "x", 2}, {"A", "3", 4}}));
}

// The comparison covers member order, the two-space indent and the escaping of quotes and line
// feeds.
TEST(GameNotes, WrittenIndentedWithoutFinalLineFeed) {
    EXPECT_EQ(analytics::write_notes({}), "[]");
    EXPECT_EQ(analytics::write_notes({{"EUW1_1", "a \"quoted\"\nline", 1700000000000}}),
              "[\n  {\n    \"matchId\": \"EUW1_1\",\n    \"note\": \"a \\\"quoted\\\"\\nline\",\n"
              "    \"createdAt\": 1700000000000\n  }\n]");
    // The two bytes are one UTF-8 letter; a zero and a negative time must also survive writing and
    // reading back.
    const Notes notes{{"a", "\xc3\xa9", 0}, {"b", "x", -1}};
    EXPECT_EQ(analytics::read_notes(analytics::write_notes(notes)), notes);
}

}  // namespace
}  // namespace tavrix::test
