// The League client integration through tavrix-cli: discovery of a real fake-client process, the summoner event
// once per client start, the event relay's frames and events, and the champ-select commands.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "json/document.hpp"
#include "odd_lockfile.hpp"
#include "support/cli_process.hpp"
#include "support/fake_league_client.hpp"
#include "support/files.hpp"
#include "support/league_process.hpp"

namespace tavrix {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::WsFrame;
namespace fs = std::filesystem;

// ---- an independent writer of the champ-select answer: the declared members in table order, defaults for
// absent ones, straight from the client's document ----

struct Field {
    // The JSON name, looked up in the client's document and written to the output unchanged.
    const char* key;
    char kind;  // i integer, s text, b boolean, n list of integers, o optional record, l list, L list of lists
    // Needed for kinds o, l and L, where project dereferences it without a check; the scalar kinds
    // and n leave it null. It points at one of the tables below and owns nothing.
    const std::vector<Field>* record = nullptr;
};
// The order of entries in these tables is the order of members in the expected text. The
// comparison is on whole strings, so swapping two entries changes what the test demands.
const std::vector<Field> kTimer = {{"adjustedTimeLeftInPhase", 'i'}, {"internalNowInEpoch", 'i'}, {"phase", 's'}};
const std::vector<Field> kMember = {{"cellId", 'i'},       {"championId", 'i'}, {"championPickIntent", 'i'},
                                    {"puuid", 's'},        {"assignedPosition", 's'}, {"summonerId", 'i'},
                                    {"spell1Id", 'i'},     {"spell2Id", 'i'},   {"team", 'i'}};
const std::vector<Field> kAction = {{"actorCellId", 'i'}, {"championId", 'i'}, {"completed", 'b'}, {"id", 'i'},
                                    {"type", 's'}};
const std::vector<Field> kBans = {{"myTeamBans", 'n'}, {"theirTeamBans", 'n'}, {"numBans", 'i'}};
const std::vector<Field> kBench = {{"championId", 'i'}};
// The nested tables are held by address, so they have to be declared above this one.
const std::vector<Field> kSession = {{"gameId", 'i'},   {"timer", 'o', &kTimer},      {"myTeam", 'l', &kMember},
                                     {"theirTeam", 'l', &kMember}, {"actions", 'L', &kAction},
                                     {"localPlayerCellId", 'i'}, {"bans", 'o', &kBans}, {"benchChampions", 'l', &kBench}};

// Declared ahead because project and project_list call each other.
std::string project(const json::Document& obj, const std::vector<Field>& fields);

// Writes a list of records, or with nested set a list of lists of records: [[{..}],[]] keeps its
// shape, with each inner record passed through the table. A null v, meaning the member was absent,
// gives "[]".
std::string project_list(const json::Document* v, const std::vector<Field>& fields, bool nested) {
    std::string out = "[";
    if (v != nullptr) {
        for (std::size_t i = 0; i < v->size(); ++i) {
            if (i) out += ',';
            // The inner call passes false, so nesting goes exactly one level deeper and the
            // elements of the inner list are treated as records.
            out += nested ? project_list(&(*v)[i], fields, false) : project((*v)[i], fields);
        }
    }
    return out + "]";
}

// Walks the table rather than the document, so members the table does not name are dropped and
// missing ones are filled in. With kTimer, {"phase":"BAN_PICK"} becomes
// {"adjustedTimeLeftInPhase":0,"internalNowInEpoch":0,"phase":"BAN_PICK"}.
std::string project(const json::Document& obj, const std::vector<Field>& fields) {
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        auto it = obj.find(f.key);
        const json::Document* v = it == obj.end() ? nullptr : &*it;
        if (i) out += ',';
        out += '"' + std::string(f.key) + "\":";
        switch (f.kind) {
            // For the scalar kinds and n, a value that is present is copied as it stands without
            // checking its type; the kind only picks the default for an absent one.
            case 'i': out += v ? json::to_compact_text(*v) : "0"; break;
            case 's': out += v ? json::to_compact_text(*v) : "\"\""; break;
            case 'b': out += v ? json::to_compact_text(*v) : "false"; break;
            case 'n': out += v ? json::to_compact_text(*v) : "[]"; break;
            // An absent record and an explicit null both come out as null, not as a record full of
            // defaults.
            case 'o': out += v && !v->is_null() ? project(*v, *f.record) : "null"; break;
            case 'l': out += project_list(v, *f.record, false); break;
            case 'L': out += project_list(v, *f.record, true); break;
        }
    }
    return out + "}";
}

class LcuCliTest : public ::testing::Test {
protected:
    // The assignment builds the new process before it destroys an old one, so a test that starts
    // several resets cli first to avoid two running together.
    void start_cli() { cli = std::make_unique<test::CliProcess>(TAVRIX_CLI_PATH, std::vector<std::string>{"--client-tag", tag}); }
    // The caller owns the process and ends it by dropping the pointer. The region given here is
    // what the summoner event later shows as its platform.
    std::unique_ptr<test::LeagueProcess> start_client() {
        return std::make_unique<test::LeagueProcess>(test::LeagueProcessOptions{
            .args = {"--install-directory=" + install.posix_path(), "--region=EUW1", "--locale=en_GB"}, .tag = tag});
    }
    // Splits the whole log afresh on each call and keeps, in log order, the lines that begin with
    // the prefix. An empty prefix would match every line.
    std::vector<std::string> log_lines(std::string_view prefix) const {
        std::vector<std::string> out;
        std::string text = cli->log();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t nl = text.find('\n', start);
            // A last line without a newline still counts; start then moves past the end of the
            // text and the loop stops.
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(start, nl - start);
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
            start = nl + 1;
        }
        return out;
    }
    // Waits for at least n matching lines, counted from the start of the current process's log. A
    // second event is therefore awaited with n = 2, not 1. Callers that need an exact number check
    // log_lines afterwards.
    bool wait_lines(std::string_view prefix, std::size_t n, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log_lines(prefix).size() >= n) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Sends one command with the fixed id 1, which is why every expected answer starts with it.
    // Both strings are pasted in unescaped, so args must already be valid JSON. start_cli must
    // have run.
    std::string call(const std::string& cmd, const std::string& args = "{}") {
        auto line = cli->call(R"({"id":1,"cmd":")" + cmd + R"(","args":)" + args + "}", 30s);
        // A timeout becomes ordinary text, so the comparison in the test fails and shows it
        // instead of the test reading an empty optional.
        return line.value_or("(no answer)");
    }

    // Handed to both tavrix-cli and the fake client process, so the two carry the same tag within
    // a test.
    std::string tag = test::unique_client_tag();
    test::FakeLeagueClient lcu{"cli-password"};
    test::ClientInstall install;
    // Declared last and so destroyed first: the process is gone before the install directory and
    // the fake server it may be using.
    std::unique_ptr<test::CliProcess> cli;
};

TEST_F(LcuCliTest, NoClientRunning) {
    start_cli();
    ASSERT_TRUE(cli->running());
    const std::string page = R"({"page":{"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}})";
    const std::string set = R"({"itemSet":{"title":"T","type":"custom","map":"any","mode":"any","blocks":[]}})";
    // Without a connection the reads answer with empty values (null, 0, an empty list), while the
    // two imports below report an error.
    EXPECT_EQ(call("get_champ_select_session"), R"({"id":1,"ok":null})");
    EXPECT_EQ(call("get_current_queue_id"), R"({"id":1,"ok":0})");
    EXPECT_EQ(call("get_rune_pages"), R"({"id":1,"ok":[]})");
    EXPECT_EQ(call("import_rune_page", page), R"({"id":1,"err":"Internal error: LCU not connected"})");
    EXPECT_EQ(call("import_item_set", set), R"({"id":1,"err":"Internal error: LCU not connected"})");
    // An argument that does not read is refused before the body runs.
    const auto refused = [&](const std::string& cmd, const std::string& args, const std::string& key) {
        const std::string answer = call(cmd, args);
        // rfind with position 0 is a starts-with test. Only the part naming the argument and
        // command is fixed; the reason after the colon may vary.
        EXPECT_EQ(answer.rfind(R"({"id":1,"err":"invalid args `)" + key + "` for command `" + cmd + "`: ", 0), 0u)
            << answer;
    };
    // This page lacks selectedPerkIds, which the accepted page above gives as an empty list.
    refused("import_rune_page", R"({"page":{"name":"n","primaryStyleId":1,"subStyleId":2}})", "page");
    // The sortrank is 2147483648, one more than a signed 32-bit integer can hold.
    refused("import_item_set",
            R"({"itemSet":{"title":"T","type":"custom","map":"any","mode":"any","blocks":[],"sortrank":2147483648}})",
            "itemSet");
    // The item id is the number 1 here, whereas the item in the duplicate-key cases further down
    // gives it as the text "1".
    refused("import_item_set",
            R"({"itemSet":{"title":"T","type":"c","map":"m","mode":"m","blocks":[{"type":"b","items":[{"id":1,"count":1}]}]}})",
            "itemSet");
    EXPECT_TRUE(log_lines("event ").empty()) << cli->log();
    // The fake server is up throughout, but no lockfile was written to lead to it.
    EXPECT_EQ(lcu.request_count(), 0u);
}

TEST_F(LcuCliTest, OddLockfilesNeitherStopDiscoveryNorTheExit) {
    lcu.route("GET", "/lol-summoner/v1/current-summoner", {Reply::json(R"({"gameName":"Faker","tagLine":"KR1"})")});
    // One client process serves all the kinds, while each kind gets a fresh tavrix-cli whose first
    // pass meets that lockfile.
    auto client = start_client();
    for (test::OddLockfile kind : test::odd_lockfiles()) {
        const std::string name = test::odd_lockfile_name(kind);
        test::place_odd_lockfile(install, kind, lcu.port(), lcu.password());
        start_cli();
        std::this_thread::sleep_for(1s);  // the first pass, at once, has met the lockfile
        // The summoner route is ready to answer, so null means that no connection came out of the
        // odd lockfile.
        EXPECT_EQ(call("get_lcu_summoner"), R"({"id":1,"ok":null})") << name;
        if (kind == test::OddLockfile::Fifo) {
            // The next pass finds a good lockfile put there meanwhile.
            test::place_good_lockfile(install, lcu.port(), lcu.password());
            EXPECT_TRUE(wait_lines("event lcu-summoner-detected", 1, 15s)) << cli->log();
        }
        const auto status = cli->finish(5s);
        // Has to come before the assertion, which returns from the test when it fails and would
        // skip the release.
        if (!status) test::release_fifo_reader(install);
        ASSERT_TRUE(status) << name << ": no exit\n" << cli->log();
        // The status is in the form wait gives, so it is decoded first: death by a signal fails
        // here just as a non-zero exit code does.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << name << ": " << *status;
        cli.reset();
    }
}

TEST_F(LcuCliTest, DiscoveryRelayAndCommands) {
    const std::string champ_topic = "OnJsonApiEvent_lol-champ-select_v1_session";
    const std::string gameflow_topic = "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase";
    // The event carries only the two name parts and the platform. The summonerId of 42 matters
    // later, in the path of the item-set request.
    lcu.route("GET", "/lol-summoner/v1/current-summoner",
              {Reply::json(R"({"gameName":"Faker","tagLine":"KR1","puuid":"p","summonerId":42})")});
    // Of these frames only the first, the BAN_PICK one and the last are expected as events. The
    // binary frame, null data, the unsubscribed topic, the opcode written 8.0, the broken JSON and
    // the ping must pass without an event and without ending the relay.
    lcu.ws_script({
        WsFrame::text(R"([8,")" + gameflow_topic + R"(",{"data":"ChampSelect","eventType":"Update"}])"),
        WsFrame::binary(R"([8,")" + gameflow_topic + R"(",{"data":"Binary"}])"),
        WsFrame::text(R"([8,")" + gameflow_topic + R"(",{"data":null}])"),
        WsFrame::text(R"([8,"OnJsonApiEvent_lol-lobby_v2_lobby",{"data":{}}])"),
        WsFrame::text(R"([8.0,")" + champ_topic + R"(",{}])"),
        WsFrame::text("not json"),
        WsFrame::ping("ping"),
        WsFrame::text(R"([8,")" + champ_topic + R"(",{"data":{"timer":{"phase":"BAN_PICK"}},"uri":"/s"}])"),
        WsFrame::text(R"([8,"OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block",{"data":{"gameId":7}}])"),
    });
    // The routes, the frame script and the lockfile are all in place before tavrix-cli starts, so
    // its first pass can already connect.
    install.write_lockfile(lcu.port(), lcu.password());
    auto client = start_client();
    start_cli();
    // The end-of-game frame is the last in the script, so once its event is logged the earlier
    // frames have been dealt with and the list of relayed events can be compared whole.
    ASSERT_TRUE(wait_lines("event lcu-end-of-game", 1, 30s)) << cli->log();
    ASSERT_TRUE(wait_lines("event lcu-summoner-detected", 1, 30s)) << cli->log();

    // The subscriptions, byte for byte, in order.
    EXPECT_EQ(lcu.ws_messages(),
              (std::vector<std::string>{R"([5,"OnJsonApiEvent_lol-champ-select_v1_session"])",
                                        R"([5,"OnJsonApiEvent_lol-gameflow_v1_gameflow-phase"])",
                                        R"([5,"OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block"])"}));
    // Discovery announces the summoner and the relay forwards its events in two tasks of their own, so only the
    // relay's events have an order between them.
    EXPECT_EQ(log_lines("event lcu-summoner-detected"),
              (std::vector<std::string>{
                  R"(event lcu-summoner-detected {"gameName":"Faker","tagLine":"KR1","platform":"EUW1"})"}))
        << cli->log();
    std::vector<std::string> relayed = log_lines("event ");
    // The summoner line may fall anywhere among the others, so it is removed before the order is
    // checked.
    std::erase_if(relayed, [](const std::string& l) { return l.starts_with("event lcu-summoner-detected"); });
    EXPECT_EQ(relayed,
              (std::vector<std::string>{
                  R"(event lcu-gameflow-phase "ChampSelect")",
                  R"(event lcu-champ-select {"data":{"timer":{"phase":"BAN_PICK"}},"uri":"/s"})",
                  R"(event lcu-end-of-game {"data":{"gameId":7}})"}))
        << cli->log();
    EXPECT_EQ(cli->log().find(lcu.password()), std::string::npos);

    // Every real champ-select session, written back in table order.
    const fs::path real = TAVRIX_FIXTURES_DIR;
    // Without the fixture directory this part is skipped, and the rest of the test still runs.
    if (fs::exists(real)) {
        int seen = 0;
        for (const auto& e : fs::directory_iterator(real)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("lcu.champ-select.session.", 0) != 0) continue;
            ++seen;
            const std::string body = test::read_file(e.path());
            // Set anew for each file, so the command's answer is compared with the projection of
            // the same document.
            lcu.route("GET", "/lol-champ-select/v1/session", {Reply::json(body)});
            auto doc = json::parse(body);
            ASSERT_TRUE(doc) << name;
            EXPECT_EQ(call("get_champ_select_session"), R"({"id":1,"ok":)" + project(*doc, kSession) + "}") << name;
        }
        // Guards against a loop that matched nothing and so compared nothing. Adding or removing a
        // session fixture means changing this number.
        EXPECT_EQ(seen, 4);
    }

    // The rune import whose post fails puts the deleted page back.
    lcu.route("GET", "/lol-perks/v1/pages",
              {Reply::json(R"([{"id":5,"name":"old","primaryStyleId":8000,"subStyleId":8100,)"
                           R"("selectedPerkIds":[8005],"current":false,"order":1}])")});
    lcu.route("DELETE", "/lol-perks/v1/pages/5", {Reply::status(204)});
    // The replies are used in turn: the first POST, with the new page, gets the 400, and the
    // second, putting the old page back, gets the 200.
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(400, "too many pages"), Reply::status(200)});
    EXPECT_EQ(call("import_rune_page",
                   R"({"page":{"name":"new","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[1,2],"current":true}})"),
              R"({"id":1,"err":"Internal error: Failed to import rune page: too many pages"})");
    auto posts = lcu.requests("POST");
    ASSERT_EQ(posts.size(), 2u);
    // The new page is written in declared order with an id of 0.
    EXPECT_EQ(posts[0].body,
              R"({"id":0,"name":"new","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[1,2],"current":true})");
    // The old page goes back with all the members the GET returned, including order, which the
    // import argument does not declare; its keys are in alphabetical order.
    EXPECT_EQ(posts[1].body, R"({"current":false,"id":5,"name":"old","order":1,"primaryStyleId":8000,)"
                             R"("selectedPerkIds":[8005],"subStyleId":8100})");

    // The item-set import whose document cannot be read sends no PUT.
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::status(500, "busy")});
    EXPECT_EQ(call("import_item_set",
                   R"({"itemSet":{"title":"T","type":"custom","map":"any","mode":"any","blocks":[]}})"),
              R"({"id":1,"err":"Internal error: Failed to import item set: cannot read item sets"})");
    EXPECT_TRUE(lcu.requests("PUT").empty());

    // A key of either argument given twice, at any depth, refuses the call before anything is sent.
    lcu.clear_requests();
    // Each want is pasted unescaped into the expected JSON answer, so it must not contain a double
    // quote or a backslash.
    const struct {
        std::string cmd, args, want;
    } repeated[] = {
        {"import_rune_page",
         R"({"page":{"name":"a","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[1],"name":"b"}})",
         "invalid args `page` for command `import_rune_page`: duplicate field `name`"},
        {"import_rune_page",
         R"({"page":{"name":"a","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[1],"current":true,)"
         R"("current":false}})",
         "invalid args `page` for command `import_rune_page`: duplicate field `current`"},
        {"import_item_set",
         R"({"itemSet":{"title":"T","title":"U","type":"custom","map":"any","mode":"any","blocks":[]}})",
         "invalid args `itemSet` for command `import_item_set`: duplicate field `title`"},
        {"import_item_set",
         R"({"itemSet":{"title":"T","type":"custom","map":"any","mode":"any",)"
         R"("blocks":[{"type":"b","items":[{"id":"1","count":1,"count":2}]}]}})",
         "invalid args `itemSet` for command `import_item_set`: duplicate field `count`"},
    };
    for (const auto& c : repeated)
        EXPECT_EQ(call(c.cmd, c.args), R"({"id":1,"err":")" + c.want + R"("})") << c.args;
    // Counts from the clear above, so it covers all four refused calls and no earlier traffic.
    EXPECT_EQ(lcu.request_count(), 0u);
    // An undeclared key given twice is passed over, as any undeclared key is.
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(200)});
    EXPECT_EQ(call("import_rune_page", R"({"page":{"name":"a","primaryStyleId":8200,"subStyleId":8300,)"
                                       R"("selectedPerkIds":[1],"order":1,"order":2}})"),
              R"({"id":1,"ok":null})");
    EXPECT_EQ(lcu.requests("POST").size(), 1u);

    // One announcement per client start: the client quits and starts again (on the same port).
    client.reset();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The fake server still runs and its pages route still returns page 5, so an empty list can
    // only mean that tavrix-cli has dropped its connection. Each call is a round trip, which paces
    // the loop.
    while (call("get_rune_pages") != R"({"id":1,"ok":[]})" && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(call("get_rune_pages"), R"({"id":1,"ok":[]})");  // the record is empty once discovery has looked
    client = start_client();
    // The first announcement is still in the same log, hence two lines.
    ASSERT_TRUE(wait_lines("event lcu-summoner-detected", 2, 20s)) << cli->log();
    std::this_thread::sleep_for(6s);  // a further pass with the client up announces nothing
    // wait_lines is content with more than two, so the exact count is checked here, after the
    // extra time.
    EXPECT_EQ(log_lines("event lcu-summoner-detected").size(), 2u) << cli->log();
}

}  // namespace
}  // namespace tavrix
