// The champ-select commands against the fake League client: session, queue id, rune pages, rune-page and item-set
// import.
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "commands/champ_select.hpp"
#include "json/document.hpp"
#include "logging/log.hpp"
#include "lcu/champ_select.hpp"
#include "lcu/perks.hpp"
#include "lcu/request.hpp"
#include "support/lcu_fixture.hpp"
#include "support/read_bound.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Both helpers fold a command's outcome, value or error, into one string, so that a table can hold
// successes and failures side by side and compare them with a single expectation.
class ChampSelectTest : public test::LcuFixture {
protected:
    // Clearing the routes first leaves the given reply as the only one on the fake client. A
    // missing session comes out as the text null, since the command returns an optional; a failure
    // gets the prefix "error: ", which no compact JSON text starts with.
    std::string session_answer(Reply reply) {
        lcu.clear_routes();
        lcu.route("GET", "/lol-champ-select/v1/session", {std::move(reply)});
        auto r = run(commands::get_champ_select_session(*state));
        if (!r) return "error: " + r.error().to_string();
        return json::to_compact(*r);
    }
    // The same folding for the queue id, read from the gameflow session rather than the
    // champ-select one. An id that cannot be found shows as 0, so only a leading "error: " tells a
    // failed call from an answer without a queue.
    std::string queue_answer(Reply reply) {
        lcu.clear_routes();
        lcu.route("GET", "/lol-gameflow/v1/session", {std::move(reply)});
        auto r = run(commands::get_current_queue_id(*state));
        if (!r) return "error: " + r.error().to_string();
        return std::to_string(*r);
    }
};

// The session read from an object that has none of the known members: numbers are 0, lists are
// empty, and timer and bans are null. An object given for timer or bans is instead filled with its
// own defaults.
constexpr const char* kEmptySession =
    R"({"gameId":0,"timer":null,"myTeam":[],"theirTeam":[],"actions":[],"localPlayerCellId":0,"bans":null,)"
    R"("benchChampions":[]})";

// A missing member takes its default and an unknown one is passed over, but a member that is
// present must have the right type: null for a number or list, 2.0 for an integer and a key given
// twice all fail the whole read. Ranges are checked per member: team takes -2147483648 but not
// 2147483648, while spell1Id only fails at 9223372036854775808, one past the signed 64-bit
// maximum.
TEST_F(ChampSelectTest, SessionTable) {
    struct Case {
        std::string body;
        std::string want;  // "json" for the decode error
    } cases[] = {
        {"{}", kEmptySession},
        {R"({"timer":null,"bans":null,"extra":{"a":[1]}})", kEmptySession},
        {R"({"timer":{},"bans":{}})",
         R"({"gameId":0,"timer":{"adjustedTimeLeftInPhase":0,"internalNowInEpoch":0,"phase":""},"myTeam":[],)"
         R"("theirTeam":[],"actions":[],"localPlayerCellId":0,"bans":{"myTeamBans":[],"theirTeamBans":[],)"
         R"("numBans":0},"benchChampions":[]})"},
        {R"({"myTeam":[{"cellId":3}]})",
         R"({"gameId":0,"timer":null,"myTeam":[{"cellId":3,"championId":0,"championPickIntent":0,"puuid":"",)"
         R"("assignedPosition":"","summonerId":0,"spell1Id":0,"spell2Id":0,"team":0}],"theirTeam":[],"actions":[],)"
         R"("localPlayerCellId":0,"bans":null,"benchChampions":[]})"},
        {R"({"benchChampions":[{"championId":22,"isPriority":true}],"localPlayerCellId":4,"gameId":-9,)"
         R"("actions":[[{"type":"pick","id":1,"extra":0}],[]]})",
         R"({"gameId":-9,"timer":null,"myTeam":[],"theirTeam":[],"actions":[[{"actorCellId":0,"championId":0,)"
         R"("completed":false,"id":1,"type":"pick"}],[]],"localPlayerCellId":4,"bans":null,)"
         R"("benchChampions":[{"championId":22}]})"},
        {R"({"myTeam":[{"team":-2147483648,"puuid":"p\u00e9\n"}]})",
         R"({"gameId":0,"timer":null,"myTeam":[{"cellId":0,"championId":0,"championPickIntent":0,"puuid":"p)"
         "\xC3\xA9"
         R"(\n","assignedPosition":"","summonerId":0,"spell1Id":0,"spell2Id":0,"team":-2147483648}],)"
         R"("theirTeam":[],"actions":[],"localPlayerCellId":0,"bans":null,"benchChampions":[]})"},
        {R"({"myTeam":[{"championId":null}]})", "json"},
        {R"({"actions":[[{"completed":1}]]})", "json"},
        {R"({"myTeam":[{"cellId":2.0}]})", "json"},
        {R"({"myTeam":[{"team":2147483648}]})", "json"},
        {R"({"myTeam":[{"spell1Id":9223372036854775808}]})", "json"},
        {R"({"gameId":1,"gameId":2})", "json"},
        {R"({"actions":[{"id":1}]})", "json"},  // an outer element that is not an array
        {R"({"myTeam":[5]})", "json"},
        {R"({"myTeam":null})", "json"},
        {R"({"bans":{"numBans":null}})", "json"},
        {"", "json"},
        {"null", "json"},
        {"{} x", "json"},
    };
    // Every refused body gives the same message, whatever was wrong with it, so the table needs
    // only one word for it.
    for (const auto& c : cases) {
        const std::string want = c.want == "json" ? "error: JSON parsing failed: error decoding response body" : c.want;
        EXPECT_EQ(session_answer(Reply::json(c.body)), want) << c.body;
    }
    // The members in any order give the same answer.
    EXPECT_EQ(session_answer(Reply::json(R"({"localPlayerCellId":1,"gameId":2})")),
              session_answer(Reply::json(R"({"gameId":2,"localPlayerCellId":1})")));
}

// A status outside the success range means there is no session and is not an error, even where the
// body would read well. A body that breaks off or a connection that is dropped is an error, and
// the two have different prefixes. Only the prefix is compared, as the rest comes from the
// transport.
TEST_F(ChampSelectTest, SessionStatusAndTransport) {
    EXPECT_EQ(session_answer(Reply::json(R"({"errorCode":"RPC_ERROR","httpStatus":404})", 404)), "null");
    EXPECT_EQ(session_answer(Reply::json("{}", 500)), "null");
    EXPECT_EQ(session_answer(Reply::json("{}").cut()).rfind("error: JSON parsing failed: ", 0), 0u);
    EXPECT_EQ(session_answer(Reply::dropped()).rfind("error: HTTP request failed: ", 0), 0u);

    // Port and password present while `connected` is false: the request is sent.
    connect(false);
    // Forget the requests made by the answers above, so that the count below belongs to this one
    // call.
    lcu.clear_requests();
    session_answer(Reply::json("{}"));
    EXPECT_EQ(lcu.requests().size(), 1u);
}

// Unlike the session, this read is lenient: a missing step on the way to the id, a wrong
// container, or an id that is not a 64-bit integer gives 0. 450.0 and 4.5e2 count as non-integers
// although their values are whole, and 9223372036854775808 gives 0 where one less is kept. Only a
// body that is not exactly one JSON document is an error.
TEST_F(ChampSelectTest, QueueIdTable) {
    struct Case {
        std::string body;
        std::string want;
    } cases[] = {
        {R"({"gameData":{"queue":{"id":420,"gameMode":"CLASSIC","x":[1]},"teamOne":null}})", "420"},
        {R"({"gameData":{"queue":{"id":-1}}})", "-1"},
        {R"({"gameData":{"queue":{"id":0}}})", "0"},
        {R"({"gameData":{"queue":{"id":450.0}}})", "0"},
        {R"({"gameData":{"queue":{"id":4.5e2}}})", "0"},
        {R"({"gameData":{"queue":{"id":"450"}}})", "0"},
        {R"({"gameData":{"queue":{"id":true}}})", "0"},
        {R"({"gameData":{"queue":{"id":null}}})", "0"},
        {R"({"gameData":{"queue":{"id":9223372036854775807}}})", "9223372036854775807"},
        {R"({"gameData":{"queue":{"id":9223372036854775808}}})", "0"},
        {R"({"gameData":{"queue":{"id":-9223372036854775808}}})", "-9223372036854775808"},
        {R"({"phase":"Lobby"})", "0"},  // no gameData: the typed session read would fail, here 0
        {R"({"gameData":null})", "0"},
        {R"({"gameData":{"queue":[{"id":420}]}})", "0"},
        {R"([{"gameData":{"queue":{"id":420}}}])", "0"},
        {R"("text")", "0"},
        {"", "error: JSON parsing failed: error decoding response body"},
        {"{} x", "error: JSON parsing failed: error decoding response body"},
    };
    for (const auto& c : cases) EXPECT_EQ(queue_answer(Reply::json(c.body)), c.want) << c.body;
    // The body holds a good id, 420, yet the answer is 0: with a failing status the body's id is
    // not used.
    EXPECT_EQ(queue_answer(Reply::json(R"({"gameData":{"queue":{"id":420}}})", 404)), "0");
    EXPECT_EQ(queue_answer(Reply::dropped()).rfind("error: HTTP request failed: ", 0), 0u);
}

// The rounds give neither port nor password, then the port alone, then the password alone, each
// time with the connected flag set. The flag does not make up for a missing part: what counts is
// that both port and password are present.
TEST_F(ChampSelectTest, NoClientAnswers) {
    for (int which = 0; which < 3; ++which) {
        lcu::LcuConnection c;
        if (which == 1) c.port = lcu.port();
        if (which == 2) c.password = lcu.password();
        c.connected = true;
        set_connection(c);
        // Without a client the three reads succeed with an empty value, so a caller sees no
        // session, queue 0 and no pages. The two imports have to report a failure, because nothing
        // was written.
        auto session = run(commands::get_champ_select_session(*state));
        ASSERT_TRUE(session.ok());
        EXPECT_EQ(*session, std::nullopt);
        EXPECT_EQ(run(commands::get_current_queue_id(*state)).value(), 0);
        EXPECT_TRUE(run(commands::get_rune_pages(*state)).value().empty());
        auto rune = run(commands::import_rune_page(*state, lcu::LcuPerkPage{}));
        ASSERT_FALSE(rune.ok());
        EXPECT_EQ(rune.error().to_string(), "Internal error: LCU not connected");
        auto items = run(commands::import_item_set(*state, lcu::LcuItemSet{}));
        ASSERT_FALSE(items.ok());
        EXPECT_EQ(items.error().to_string(), "Internal error: LCU not connected");
    }
    // None of the fifteen calls, five in each of the three rounds, reached the fake client.
    EXPECT_EQ(lcu.request_count(), 0u);
}

// The edge of each read is first found by calling the reader directly, then the command is given a
// body exactly at the edge and one with a single item more. A command that read with another
// limit, or with none, would answer one of the two wrongly.
TEST_F(ChampSelectTest, EachReadOfTheClientsAnswersIsBounded) {
    // answers of many empty objects (or bare pages): the most the read takes is answered, one more is refused
    const auto document = [](std::string_view text, std::size_t limit) { return json::parse(text, limit).ok(); };
    // Takes the result of any of the commands and drops its value: here it matters only whether
    // the body was read or refused.
    const auto answer = [&](auto result) -> std::string {
        if (!result) return "error: " + result.error().to_string();
        return "read";
    };
    // The head, the repeated item and the tail make up a body of any length. The reads function
    // must take the same road as the command beside it, records or document, because the two need
    // not reach the limit at the same number of items.
    const struct {
        const char* name;
        std::string path, head, item, tail;
        std::function<bool(std::string_view, std::size_t)> reads;  // the road's reading with a limit
        std::function<std::string()> command;
    } cases[] = {
        {"the session's records", "/lol-champ-select/v1/session", R"({"myTeam":[)", "{}", "]}",
         [](std::string_view t, std::size_t limit) { return json::from_text<lcu::ChampSelectSession>(t, limit).ok(); },
         [&] { return answer(run(commands::get_champ_select_session(*state))); }},
        {"the queue's document", "/lol-gameflow/v1/session", R"({"gameData":{"queue":{"id":420}},"x":[)", "{}", "]}",
         document, [&] { return answer(run(commands::get_current_queue_id(*state))); }},
        // the pages' records and their document share the read's bound
        {"the pages' records and document", "/lol-perks/v1/pages", "[",
         R"({"id":1,"name":"","primaryStyleId":0,"subStyleId":0,"selectedPerkIds":[]})", "]",
         [](std::string_view t, std::size_t limit) {
             // The list is read twice, into records and into a document, with half of the limit
             // for each. The edge therefore lies where the first of the two readings runs out, and
             // both must succeed for the list to count as read.
             return json::from_text<std::vector<lcu::LcuPerkPage>>(t, limit / 2).ok() && json::parse(t, limit / 2).ok();
         },
         [&] { return answer(run(commands::get_rune_pages(*state))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = [&](std::size_t n) { return test::repeated_items(c.head, n, c.item, c.tail); };
        // The number of items whose text, with a comma each, fills 8388608 bytes. For the item {}
        // that is 8388608 / 3, or 2796202 items.
        const std::size_t bound = (8u << 20) / (c.item.size() + 1);
        // The search gets a predicate of item count and limit, and builds a new body for each
        // count it tries.
        const std::size_t most =
            test::most_items(lcu::kMaxReadBytes, [&](std::size_t n, std::size_t limit) { return c.reads(body(n), limit); });
        // The edge has to lie between the two figures: the read takes over a thousand items, so
        // ordinary answers fit, and it stops before the items' text alone fills the 8388608 bytes.
        ASSERT_GT(most, 1000u);
        ASSERT_LT(most, bound);
        // Both sides of the edge are checked again at the real limit before the command is tried,
        // so a wrong search result fails here and is not blamed on the command.
        ASSERT_TRUE(c.reads(body(most), lcu::kMaxReadBytes));
        ASSERT_FALSE(c.reads(body(most + 1), lcu::kMaxReadBytes));
        lcu.clear_routes();
        lcu.route("GET", c.path, {Reply::json(body(most))});
        EXPECT_EQ(c.command(), "read");
        // A new route for the same method and path takes over from the earlier one, so the routes
        // need no clearing in between.
        lcu.route("GET", c.path, {Reply::json(body(most + 1))});
        EXPECT_EQ(c.command(), "error: JSON parsing failed: error decoding response body");
    }
}

// ---- rune pages ----

const char* kPages =
    R"([{"id":0,"name":"zero","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[1],"current":false},)"
    R"({"id":5,"name":"current","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[],"current":true},)"
    R"({"id":7,"name":"seven","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[8214,8226],)"
    R"("current":false,"isEditable":true,"lastModified":1700000000000,"order":2},)"
    R"({"id":9,"name":"nine","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[],"current":false}])";

// The page to import. Its name occurs in none of the pages in kPages, which lets a test tell the
// post of this page from the post that restores a deleted one. The id stays at its default, 0, and
// is sent as such.
lcu::LcuPerkPage new_page() {
    lcu::LcuPerkPage p;
    p.name = "Tavrix: Ahri";
    p.primaryStyleId = 3;
    p.subStyleId = 4;
    p.selectedPerkIds = {1, 2};
    p.current = true;
    return p;
}

class RunePagesTest : public test::LcuFixture {
protected:
    // Method and path of each request in the order of arrival. The import tests compare the whole
    // list, so an extra request, a missing one or a changed order all fail.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : lcu.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
};

// Pages come back in the client's order, and members that the record does not have, such as
// isEditable, are left out of the answer.
TEST_F(RunePagesTest, ListsThePagesInOrder) {
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kPages)});
    auto pages = run(commands::get_rune_pages(*state));
    ASSERT_TRUE(pages.ok()) << pages.error().to_string();
    ASSERT_EQ(pages->size(), 4u);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the text begins with the first page.
    EXPECT_EQ(json::to_compact(*pages).rfind(
                  R"([{"id":0,"name":"zero","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[1],"current":false},)",
                  0),
              0u);
    EXPECT_EQ((*pages)[2].selectedPerkIds, (std::vector<std::int64_t>{8214, 8226}));

    // The id and the current flag may be missing and then read as 0 and false; the table also
    // shows that the name may not. An explicit null is not the same as missing and fails. One bad
    // page fails the whole list, while a failing status gives an empty list even though the body
    // is readable.
    struct Case {
        Reply reply;
        std::string want;
    } cases[] = {
        {Reply::json(kPages, 404), "[]"},
        {Reply::json(kPages, 500), "[]"},
        {Reply::json(R"([{"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         R"([{"id":0,"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[],"current":false}])"},
        {Reply::json(R"([{"id":1,"primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         "JSON parsing failed: error decoding response body"},  // no name
        {Reply::json(R"([{"id":9223372036854775808,"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         "JSON parsing failed: error decoding response body"},
        {Reply::json(R"([{"id":null,"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         "JSON parsing failed: error decoding response body"},
        {Reply::json(R"([{"id":7.0,"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         "JSON parsing failed: error decoding response body"},
        {Reply::json(R"([{"name":"n","name":"m","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])"),
         "JSON parsing failed: error decoding response body"},  // a key given twice
        {Reply::json(R"([{"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[1.5]}])"),
         "JSON parsing failed: error decoding response body"},
        {Reply::json(R"([{"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[],"current":null}])"),
         "JSON parsing failed: error decoding response body"},
        {Reply::json(R"({"pages":[]})"), "JSON parsing failed: error decoding response body"},
        {Reply::json("[] x"), "JSON parsing failed: error decoding response body"},
        {Reply::json(" [ ] "), "[]"},
    };
    for (const auto& c : cases) {
        lcu.clear_routes();
        lcu.route("GET", "/lol-perks/v1/pages", {c.reply});
        auto r = run(commands::get_rune_pages(*state));
        EXPECT_EQ(r ? json::to_compact(*r) : r.error().to_string(), c.want);
    }
}

// Page 0 is passed over for its id and page 5 because it is the current one, so page 7 is the
// first that may go. Page 9 would qualify too but stays, as one import deletes at most one page.
// The delete comes before the post, so the place is free when the new page arrives.
TEST_F(RunePagesTest, ImportDeletesTheFirstQualifyingPageThenPosts) {
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kPages)});
    lcu.route("DELETE", "/lol-perks/v1/pages/7", {Reply::status(204)});
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::json("{}", 200)});
    log::Capture cap;
    auto r = run(commands::import_rune_page(*state, new_page()));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(calls(), (std::vector<std::string>{"GET /lol-perks/v1/pages", "DELETE /lol-perks/v1/pages/7",
                                                 "POST /lol-perks/v1/pages"}));
    const auto posts = lcu.requests("POST");
    // The new page is written from the record, with its members in declared order. A restored page
    // is written from the parsed document and has its keys sorted.
    EXPECT_EQ(posts[0].body, R"({"id":0,"name":"Tavrix: Ahri","primaryStyleId":3,"subStyleId":4,)"
                             R"("selectedPerkIds":[1,2],"current":true})");
    EXPECT_EQ(posts[0].headers.get("Content-Type"), std::optional<std::string_view>("application/json"));
    EXPECT_NE(cap.text().find("INFO tavrix::commands::champ_select: Rune page imported successfully "
                              "name=Tavrix: Ahri"),
              std::string::npos)
        << cap.text();
}

// A page may be deleted only if its id is above 0 and it is not current: id 3 is current, -4 is
// negative, and the page without an id reads as 0. A failing status counts as having no pages and
// the import goes on, but a list that arrives with 200 and cannot be read ends it before anything
// is changed.
TEST_F(RunePagesTest, WhatIsDeleted) {
    struct Case {
        std::string list;
        Reply list_reply_status;
        std::vector<std::string> want;
    } cases[] = {
        {R"([{"id":3,"name":"a","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[],"current":true},)"
         R"({"id":-4,"name":"b","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]},)"
         R"({"name":"no id","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])",
         Reply::status(200),
         {"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
        {"[]", Reply::status(200), {"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
        {kPages, Reply::status(404), {"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
        {kPages, Reply::status(500), {"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
        {R"([{"id":2,"primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])", Reply::status(200),
         {"GET /lol-perks/v1/pages"}},  // unreadable: nothing deleted or posted
    };
    for (const auto& c : cases) {
        lcu.clear_routes();
        lcu.clear_requests();
        // The second field of a case lends only its status code; the body is the case's list.
        Reply list = Reply::json(c.list, c.list_reply_status.status_code);
        lcu.route("GET", "/lol-perks/v1/pages", {list});
        lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(201)});
        auto r = run(commands::import_rune_page(*state, new_page()));
        EXPECT_EQ(calls(), c.want) << c.list;
        // Two requests mean that the post was sent, and then the import succeeds, 201 counting as
        // success like 200. With the list request alone it must have failed.
        EXPECT_EQ(r.ok(), c.want.size() == 2u) << c.list;
    }
}

// A refused delete and a dropped connection are treated alike: the new page is still posted, and
// the import's result depends on that post alone.
TEST_F(RunePagesTest, AFailedDeleteIsDisregarded) {
    for (Reply del : {Reply::status(500), Reply::dropped()}) {
        lcu.clear_routes();
        lcu.clear_requests();
        lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kPages)});
        lcu.route("DELETE", "/lol-perks/v1/pages/7", {del});
        lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(200)});
        EXPECT_TRUE(run(commands::import_rune_page(*state, new_page())).ok());
        EXPECT_EQ(lcu.requests("POST").size(), 1u);  // nothing to restore: the page was not deleted
    }
}

// Once a page has been deleted, a failed post would leave the user one page short, so the import
// posts the deleted page back. The caller still gets the error of the import, whether or not the
// restore works.
TEST_F(RunePagesTest, AFailedPostRestoresTheDeletedPage) {
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kPages)});
    lcu.route("DELETE", "/lol-perks/v1/pages/7", {Reply::status(204)});
    // Replies are handed out in turn: the import's post gets the 400 and the restore's post gets
    // the 200.
    lcu.route("POST", "/lol-perks/v1/pages",
              {Reply::status(400, "Max pages reached"), Reply::status(200)});
    log::Capture cap;
    auto r = run(commands::import_rune_page(*state, new_page()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "Internal error: Failed to import rune page: Max pages reached");
    const auto posts = lcu.requests("POST");
    ASSERT_EQ(posts.size(), 2u);
    // The deleted page as the client wrote it, every member kept.
    EXPECT_EQ(posts[1].body, R"({"current":false,"id":7,"isEditable":true,"lastModified":1700000000000,)"
                             R"("name":"seven","order":2,"primaryStyleId":8200,"selectedPerkIds":[8214,8226],)"
                             R"("subStyleId":8300})");
    EXPECT_NE(cap.text().find("WARN tavrix::commands::champ_select: Failed to import rune page body=Max pages reached"),
              std::string::npos)
        << cap.text();
    EXPECT_EQ(cap.text().find("restore"), std::string::npos);  // the restore succeeded

    // The restore fails too: a WARN event, and the import's own error.
    lcu.clear_requests();
    // The first reply breaks off in its body, so there is no text to put after the colon of the
    // error. The second refuses the restore, and its status appears only in the log.
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(500).cut(), Reply::status(503)});
    log::Capture cap2;
    auto r2 = run(commands::import_rune_page(*state, new_page()));
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error().to_string(), "Internal error: Failed to import rune page: ");  // unreadable body
    EXPECT_EQ(lcu.requests("POST").size(), 2u);
    EXPECT_NE(cap2.text().find("WARN tavrix::commands::champ_select: Failed to restore the deleted rune page "
                               "error=503 Service Unavailable"),
              std::string::npos)
        << cap2.text();

    // A post that cannot be sent after the delete: restored as well.
    lcu.clear_requests();
    // The reply is chosen by the body and not by turn: a post that carries the new page's name is
    // dropped however often it is sent, and any other, here the restore, gets 200. If the import
    // were sent again after the drop, the count below would be above two.
    lcu.route("POST", "/lol-perks/v1/pages", [](const test::RecordedRequest& r) {
        return r.body.find("Tavrix: Ahri") != std::string::npos ? Reply::dropped() : Reply::status(200);
    });
    auto r3 = run(commands::import_rune_page(*state, new_page()));
    ASSERT_FALSE(r3.ok());
    // The transport error reaches the caller as it is, without the "Failed to import rune page"
    // text that a refusal by the client gets.
    EXPECT_EQ(r3.error().to_string().rfind("HTTP request failed: ", 0), 0u);
    const auto posted = lcu.requests("POST");
    ASSERT_EQ(posted.size(), 2u);  // the import once, then the restore
    EXPECT_NE(posted.back().body.find(R"("name":"seven")"), std::string::npos);
}

// The page argument follows the same rules as a page from the client: unknown members are ignored,
// and a missing id or current flag takes its default.
TEST(RunePageRecord, TheArgumentsReading) {
    // Read as the command convention reads the `page` argument.
    auto page = json::from_document<lcu::LcuPerkPage>(
        *json::parse(R"({"name":"n","primaryStyleId":3,"subStyleId":4,"selectedPerkIds":[1,2],"extra":true})"));
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(json::to_compact(*page),
              R"({"id":0,"name":"n","primaryStyleId":3,"subStyleId":4,"selectedPerkIds":[1,2],"current":false})");
    // In turn: the required perk list is missing, an integer is written as 3.0, the id is null
    // where it could have been left out, and a number stands where a boolean belongs.
    for (const char* bad : {R"({"name":"n","primaryStyleId":3,"subStyleId":4})",
                            R"({"name":"n","primaryStyleId":3.0,"subStyleId":4,"selectedPerkIds":[]})",
                            R"({"id":null,"name":"n","primaryStyleId":3,"subStyleId":4,"selectedPerkIds":[]})",
                            R"({"name":"n","primaryStyleId":3,"subStyleId":4,"selectedPerkIds":[],"current":1})"})
        EXPECT_FALSE(json::from_document<lcu::LcuPerkPage>(*json::parse(bad)).ok()) << bad;
}

// ---- item sets ----

lcu::LcuItemSet item_set(const std::string& title) {
    // Only the title varies, because it decides which of the client's sets are replaced. Priority,
    // sortrank and the associated maps keep their defaults, so the tests also see those written
    // out.
    lcu::LcuItemSet s;
    s.title = title;
    s.type = "custom";
    s.map = "SR";
    s.mode = "CLASSIC";
    s.blocks = {lcu::LcuItemSetBlock{"Core", {lcu::LcuItemSetItem{"3089", 1}}}};
    s.associatedChampions = {1};
    return s;
}

// The set that item_set makes for the title T, as it appears inside the document sent to the
// client: keys sorted, defaults included. A change to either one needs the same change in the
// other.
constexpr const char* kConverted =
    R"({"associatedChampions":[1],"associatedMaps":[],"blocks":[{"items":[{"count":1,"id":"3089"}],"type":"Core"}],)"
    R"("map":"SR","mode":"CLASSIC","priority":false,"sortrank":0,"title":"T","type":"custom"})";

// Each import makes three requests in turn: the current summoner, that summoner's item sets, and
// the put of the whole changed document.
class ItemSetTest : public test::LcuFixture {
protected:
    // The summoner id 42 becomes part of both item-set paths. The route for reading the sets is
    // left to each test, since that answer is what differs between them; a test may also route
    // these two again to override them.
    ItemSetTest() {
        lcu.route("GET", "/lol-summoner/v1/current-summoner", {Reply::json(R"({"summonerId":42,"gameName":"x"})")});
        lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {Reply::status(201)});
    }
};

// Titles are compared exactly and as texts. Both sets titled T go, uid 1 and uid 4, while t, T
// with a trailing space, the number 5, the set without a title and the entry that is not an object
// all stay in their order. The new set is added at the end.
TEST_F(ItemSetTest, ReplacesSetsOfTheSameTitle) {
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets",
              {Reply::json(R"({"timestamp":1.5e3,"accountId":7,"itemSets":[)"
                           R"({"title":"T","uid":"1"},{"title":"t","uid":"2"},{"title":"T ","uid":"3"},)"
                           R"({"title":"T","uid":"4"},{"title":5,"uid":"5"},{"uid":"6","z":{"b":1,"a":2}},"odd"]})")});
    log::Capture cap;
    auto r = run(commands::import_item_set(*state, item_set("T")));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    const auto puts = lcu.requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    // The other members of the document are carried over, as the put replaces it whole. Keys come
    // out sorted at every depth, and the timestamp 1.5e3 is written as 1500.0: the same value,
    // still a floating-point number.
    EXPECT_EQ(puts[0].body, std::string(R"({"accountId":7,"itemSets":[{"title":"t","uid":"2"},{"title":"T ","uid":"3"},)"
                                        R"({"title":5,"uid":"5"},{"uid":"6","z":{"a":2,"b":1}},"odd",)") +
                                kConverted + R"(],"timestamp":1500.0})");
    EXPECT_EQ(puts[0].headers.get("Content-Type"), std::optional<std::string_view>("application/json"));
    EXPECT_NE(cap.text().find("INFO tavrix::commands::champ_select: Item set imported successfully title=T"),
              std::string::npos);
    // The order is fixed by what each step needs: the id for the path, then the present sets for
    // the new document.
    std::vector<std::string> order;
    for (const auto& q : lcu.requests()) order.push_back(q.method + " " + q.target);
    EXPECT_EQ(order, (std::vector<std::string>{"GET /lol-summoner/v1/current-summoner",
                                               "GET /lol-item-sets/v1/item-sets/42/sets",
                                               "PUT /lol-item-sets/v1/item-sets/42/sets"}));
}

// A 404 is the one failure taken to mean that there are no sets yet, and a fresh document with
// account id and timestamp 0 is sent.
TEST_F(ItemSetTest, ANewDocumentOnlyWhenTheClientHasNone) {
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"message":"none"})", 404)});
    ASSERT_TRUE(run(commands::import_item_set(*state, item_set("T"))).ok());
    ASSERT_EQ(lcu.requests("PUT").size(), 1u);
    EXPECT_EQ(lcu.requests("PUT")[0].body,
              std::string(R"({"accountId":0,"itemSets":[)") + kConverted + R"(],"timestamp":0})");

    // In all other cases the client may hold sets that could not be read, and a put would
    // overwrite them, so the import stops. The two messages separate an answer that cannot be read
    // from JSON that has no itemSets array.
    struct Case {
        Reply reply;
        std::string error;
    } cases[] = {
        {Reply::status(500), "Internal error: Failed to import item set: cannot read item sets"},
        {Reply::json("{}", 403), "Internal error: Failed to import item set: cannot read item sets"},
        {Reply::json("not json"), "Internal error: Failed to import item set: cannot read item sets"},
        {Reply::json("{\"itemSets\":[]}").cut(), "Internal error: Failed to import item set: cannot read item sets"},
        {Reply::json(R"({"itemSets":null,"accountId":7})"),
         "Internal error: Failed to import item set: unexpected item-set document"},
        {Reply::json(R"({"accountId":7})"), "Internal error: Failed to import item set: unexpected item-set document"},
        {Reply::json(R"([{"title":"T"}])"), "Internal error: Failed to import item set: unexpected item-set document"},
    };
    for (const auto& c : cases) {
        // The put of the successful import above is still recorded; without this the check for no
        // put would fail on the first case.
        lcu.clear_requests();
        lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {c.reply});
        auto r = run(commands::import_item_set(*state, item_set("T")));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(), c.error);
        EXPECT_TRUE(lcu.requests("PUT").empty()) << c.error;
    }
}

// The summoner id has to be a JSON integer above 0 that fits 64 signed bits: the text "42", 42.5,
// -3, 0 and 9223372036854775808 are all refused with one message. A body that is not JSON is
// reported differently, with the parser's own message and position.
TEST_F(ItemSetTest, TheCurrentSummoner) {
    struct Case {
        Reply reply;
        std::string error;  // empty: goes on with summoner 42
    } cases[] = {
        {Reply::json(R"({"summonerId":42})"), ""},
        {Reply::json(R"({"summonerId":42})", 404), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"gameName":"x"})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"summonerId":"42"})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"summonerId":42.5})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"summonerId":-3})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"summonerId":0})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"({"summonerId":9223372036854775808})"), "Internal error: Cannot get current summoner"},
        {Reply::json(R"([42])"), "Internal error: Cannot get current summoner"},
        {Reply::json("{"), "JSON parsing failed: EOF while parsing an object at line 1 column 1"},
    };
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"itemSets":[]})")});
    for (const auto& c : cases) {
        lcu.clear_requests();
        // Takes the place of the constructor's route for this path; the put route from there stays
        // in use.
        lcu.route("GET", "/lol-summoner/v1/current-summoner", {c.reply});
        auto r = run(commands::import_item_set(*state, item_set("T")));
        EXPECT_EQ(r.ok() ? std::string() : r.error().to_string(), c.error);
        // Three requests are the full import. One means that it stopped at the summoner, before
        // the item sets were even read.
        EXPECT_EQ(lcu.request_count(), c.error.empty() ? 3u : 1u) << c.error;
    }
}

// A refused put is a failure that carries the client's own text, to the caller and to the log.
TEST_F(ItemSetTest, ARefusedPut) {
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"itemSets":[]})")});
    // The first import gets the 400 with its text, the second the 500 that breaks off. As with
    // rune pages, a body that cannot be read leaves the error without a text after the colon.
    lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {Reply::status(400, "bad set"), Reply::status(500).cut()});
    log::Capture cap;
    auto r = run(commands::import_item_set(*state, item_set("T")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "Internal error: Failed to import item set: bad set");
    EXPECT_NE(cap.text().find("WARN tavrix::commands::champ_select: Failed to import item set body=bad set"),
              std::string::npos);
    auto r2 = run(commands::import_item_set(*state, item_set("T")));
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error().to_string(), "Internal error: Failed to import item set: ");
}

TEST_F(ItemSetTest, ARefusalThatQuotesThePasswordIsMasked) {
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"itemSets":[]})")});
    // The form in which HTTP basic authentication carries the user name and password. It does not
    // contain the password as plain text, so masking the password alone would leave it standing.
    const std::string credential = base::base64_encode("riot:" + lcu.password());
    lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets",
              {Reply::status(403, "no " + lcu.password() + " (Basic " + credential + ")")});
    log::Capture cap;
    auto r = run(commands::import_item_set(*state, item_set("T")));
    ASSERT_FALSE(r.ok());
    // Both forms are replaced and the words around them are kept, so the refusal can still be
    // understood. The log line below has to show the same masked text.
    EXPECT_EQ(r.error().to_string(), "Internal error: Failed to import item set: no [redacted] (Basic [redacted])");
    EXPECT_NE(cap.text().find("Failed to import item set body=no [redacted] (Basic [redacted])"), std::string::npos)
        << cap.text();
    // Looks through the whole captured log, not just the warning, for the plain password.
    EXPECT_EQ(cap.text().find(lcu.password()), std::string::npos);
}

// Only title, type, map, mode and blocks are given here; the remaining members take their defaults
// and are still written out, in sorted order because the set goes through a document.
TEST(ItemSetRecord, ReadingAndConversion) {
    // The parse result is used without a check, so the texts below must be valid JSON; the bad
    // ones are wrong only in their shape.
    auto doc = [](std::string_view t) { return *json::parse(t); };
    auto minimal = json::from_document<lcu::LcuItemSet>(
        doc(R"({"title":"T","type":"custom","map":"any","mode":"any","blocks":[]})"));
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(json::to_compact_text(json::to_document(*minimal)),
              R"({"associatedChampions":[],"associatedMaps":[],"blocks":[],"map":"any","mode":"any",)"
              R"("priority":false,"sortrank":0,"title":"T","type":"custom"})");
    // Sortrank and count are 32-bit, so 2147483648 is one too many for both. An item's id must be
    // a text, the blocks may be empty but not missing, null is refused even for priority, which
    // could have been left out, and 1.0 or 11.0 is not taken as an integer.
    for (const char* bad : {
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[],"sortrank":2147483648})",
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[{"type":"b","items":[{"id":3089,"count":1}]}]})",
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[{"type":"b","items":[{"id":"1","count":2147483648}]}]})",
             R"({"title":"T","type":"c","map":"m","mode":"m"})",
             R"({"title":null,"type":"c","map":"m","mode":"m","blocks":[]})",
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[{"type":"b","items":[{"id":"1","count":1.0}]}]})",
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[],"priority":null})",
             R"({"title":"T","type":"c","map":"m","mode":"m","blocks":[],"associatedMaps":[11.0]})",
         })
        EXPECT_FALSE(json::from_document<lcu::LcuItemSet>(doc(bad)).ok()) << bad;
}

}  // namespace
}  // namespace tavrix
