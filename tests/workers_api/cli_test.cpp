// The champion-data commands through tavrix-cli, its backend reached on a fake server through --connect-to.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/document.hpp"
#include "support/fake_server.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"
#include "support/files.hpp"

using tavrix::test::read_file;

using namespace tavrix;
using test::Reply;

namespace {

namespace fs = std::filesystem;

// Runs the built command line program as a child process and compares its exit code and standard
// output with exact text. The fixture owns a temporary directory and a fake server; its invoke
// method points the backend and Data Dragon hosts at that server, starts the program and collects
// what it wrote. A test registers its routes first, then invokes commands, and last reads the
// recorded requests to see which ones were sent and in what order.
const std::string kHost = test::host_of_url(build::kBackendBase);

// The code stays -1 when the child did not exit by itself, for example when a signal ended it.
struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

class CliCommands : public ::testing::Test {
protected:
    CliCommands() {
        char tmpl[] = "/tmp/tavrix-h5-cli-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    ~CliCommands() override {
        // The overload with an error code reports a failed removal without throwing, since an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs one command to its end. Each call is a new process, so nothing held in memory carries
    // over, but calls within one test share the same data directory.
    CliResult invoke(const std::string& command, const std::string& args) {
        std::vector<std::string> argv_s = {TAVRIX_CLI_PATH, "--data-dir", (dir_ / "data").string(), "--ca-file",
                                           server.ca_file()};
        for (const auto& c : server.connect_to({kHost, test::host_of_url(build::kDdragonBase)})) {
            argv_s.push_back("--connect-to");
            argv_s.push_back(c);
        }
        // The JSON arguments travel as a single argv element with no shell between, so their
        // quotes need no escaping.
        argv_s.insert(argv_s.end(), {"invoke", command, args});
        // These pointers refer into the strings of argv_s, which must not change from here on.
        // execv needs the null pointer at the end.
        std::vector<char*> argv;
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        const fs::path out = dir_ / "out", err = dir_ / "err";
        const pid_t pid = ::fork();
        // The child sends its output to files, so the parent can simply wait without draining a
        // pipe. Its environment changes do not touch the test process. If execv fails, _exit
        // leaves with 127 without running the destructors or exit handlers copied from the parent.
        if (pid == 0) {
            // Both files are reused by later calls, and O_TRUNC keeps the text of a longer earlier
            // run from showing up behind a shorter one.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setenv("NO_COLOR", "1", 1);
            ::unsetenv("TAVRIX_LOG");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The files are read only after waitpid has returned, when the child has finished writing
        // them.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    // Path and query of each recorded request, without the method.
    std::vector<std::string> targets() const {
        std::vector<std::string> t;
        for (const auto& r : server.requests()) t.push_back(r.target);
        return t;
    }

    fs::path dir_;
    test::FakeServer server;
};

// Written with the member order and number forms that the program prints, so the same text serves
// as the backend's reply and as the expected output.
const std::string kTierRow =
    R"({"championId":103,"championKey":"Ahri","name":"Ahri","imageUrl":"a.png","role":"mid","tier":"S",)"
    R"("winRate":0.515,"pickRate":0.1,"banRate":0.05,"avgKda":2.8,"matches":1200,"winRateChange":-0.01,)"
    R"("counters":[{"championId":7,"championKey":"Leblanc","name":"LeBlanc","imageUrl":"l.png","winRate":0.52}]})";

}  // namespace

TEST_F(CliCommands, TierList) {
    server.route(kHost, "/api/v1/tierlist", [](const test::RecordedRequest& r) {
        if (r.target == "/api/v1/tierlist?role=mid") {
            std::string row = kTierRow;
            // Position 1 is just behind the opening brace. The expected output lacks this member,
            // which shows that unknown members, even nested ones, are dropped.
            row.insert(1, R"("popularity":{"rank":[1,2]},)");
            return Reply::json("[" + row + "]");
        }
        // A successful answer of the wrong shape: the request goes out, and the command then fails
        // while reading the body.
        if (r.target == "/api/v1/tierlist?role=top&patch=14.10") return Reply::json(R"({"rows":[]})");
        return Reply::json("[]");
    });
    struct Case {
        std::string args;
        int code;
        std::string out;
    };
    // A null role counts as absent, while an empty one is sent as "role=". Failures print their
    // message to standard output and exit with 1.
    const std::vector<Case> cases = {
        {R"({"role":"mid"})", 0, "[" + kTierRow + "]\n"},
        {R"({})", 0, "[]\n"},
        {R"({"role":null,"patch":"14.10"})", 0, "[]\n"},
        {R"({"role":""})", 0, "[]\n"},
        {R"({"role":"top","patch":"14.10"})", 1,
         "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 1\n"},
        // the dispatcher's own reason follows
        {R"({"role":5})", 1, "invalid args `role` for command `get_tier_list`: "},
    };
    for (const auto& c : cases) {
        const auto r = invoke("get_tier_list", c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        // An expected text that ends in a line break is compared whole; one without it is only the
        // start of the message.
        if (c.out.ends_with('\n'))
            EXPECT_EQ(r.out, c.out) << c.args;
        else
            EXPECT_TRUE(r.out.starts_with(c.out)) << c.args << "\n got: " << r.out;
    }
    // Six cases make five requests, because the numeric role is refused before anything is sent.
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/v1/tierlist?role=mid", "/api/v1/tierlist",
                                                   "/api/v1/tierlist?patch=14.10", "/api/v1/tierlist?role=",
                                                   "/api/v1/tierlist?role=top&patch=14.10"}));
}

TEST_F(CliCommands, ChampionDetail) {
    // The replies are used in turn: the first call gets the champion, the second gets the 404.
    server.route(kHost, "/api/v1/champion/103",
                 {Reply::json(R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","imageUrl":"a.png"},)"
                              R"("stats":{"tier":"S","winRate":0.5,"pickRate":0.1,"banRate":0,"avgKda":3,"matches":10},)"
                              R"("spells":[{"spell1":"Flash","spell2":"Ignite","games":7}],"extra":[1]})"),
                  Reply::status(404, "not found")});
    const auto ok = invoke("get_champion_detail", R"({"championId":103,"patch":"14.10","role":"mid"})");
    EXPECT_EQ(ok.code, 0) << ok.err;
    // Members absent from the reply appear with defaults, such as an empty title and an empty list
    // of roles. Rates given as whole numbers are printed as 0.0 and 3.0, while the match count
    // stays 10.
    EXPECT_EQ(ok.out,
              R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","title":"","imageUrl":"a.png","roles":[]},)"
              R"("stats":{"role":"","tier":"S","winRate":0.5,"pickRate":0.1,"banRate":0.0,"avgKda":3.0,"matches":10,)"
              R"("winRateChange":0.0},"builds":[],"runes":[],)"
              R"("spells":[{"spell1":"Flash","spell2":"Ignite","games":7,"winRate":0.0}],"skillOrders":[],)"
              R"("counters":[],"strongCounters":[]})"
              "\n");
    // With a null role and no patch the URL has no query at all.
    const auto missing = invoke("get_champion_detail", R"({"championId":103,"role":null})");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "HTTP request failed: Workers API returned 404 Not Found: not found\n");
    // arguments that never reach the backend
    for (const std::string bad : {R"({"championId":12.5})", R"({"championId":"103"})", R"({})", R"({"championId":1e2})"}) {
        // The id must be written as an integer: 1e2 is refused although its value is 100.
        const auto r = invoke("get_champion_detail", bad);
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_TRUE(r.out.starts_with("invalid args `championId` for command `get_champion_detail`: ")) << r.out;
    }
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/v1/champion/103?patch=14.10&role=mid", "/api/v1/champion/103"}));
}

TEST_F(CliCommands, AllRunes) {
    // The tree's own name is not part of the printed record, while a rune keeps its name and gets
    // empty texts for its missing key and description.
    server.route(kHost, "/api/v1/runes",
                 {Reply::json(R"([{"treeId":8100,"name":"Domination","slots":{"0":[{"id":8112,"name":"Electrocute",)"
                              R"("iconUrl":"e.png"}],"1":[]}},{"treeId":8000,"slots":{}}])")});
    const auto r = invoke("get_all_runes", "{}");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              R"([{"treeId":8100,"slots":{"0":[{"id":8112,"runeKey":"","name":"Electrocute","iconUrl":"e.png",)"
              R"("description":""}],"1":[]}},{"treeId":8000,"slots":{}}])"
              "\n");
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/v1/runes"}));
}

TEST_F(CliCommands, OtherBackendCommands) {
    server.route(kHost, "/api/v1/items", {Reply::json(R"([{"id":1001,"name":"Boots","gold":300}])")});
    // One reply serves all three skill requests below: the last reply of a route is repeated.
    server.route(kHost, "/api/v1/champion/-1/skills", {Reply::json(R"({"championId":-1,"skillOrder":["Q"]})")});
    server.route(kHost, "/api/v1/champion/103/benchmarks", {Reply::json(R"({"kda":3})")});
    server.route(kHost, "/api/v1/health", {Reply::json(R"({"status":"ok","version":2})")});
    struct Case {
        std::string command, args, out;
    };
    // A negative champion id is passed through to the path unchanged. Missing members come out as
    // empty text or zero, and the unknown version in the health reply is dropped.
    const std::vector<Case> cases = {
        {"get_all_items", "{}",
         R"([{"id":1001,"itemKey":"","name":"Boots","description":"","imageUrl":"","gold":300,"patch":""}])"},
        {"get_skill_recommendation", R"({"championId":-1})",
         R"({"championId":-1,"skillOrder":["Q"],"maxOrder":"","currentLevel":0,"nextSkill":""})"},
        {"get_skill_recommendation", R"({"championId":-1,"role":null})",
         R"({"championId":-1,"skillOrder":["Q"],"maxOrder":"","currentLevel":0,"nextSkill":""})"},
        {"get_skill_recommendation", R"({"championId":-1,"role":""})",
         R"({"championId":-1,"skillOrder":["Q"],"maxOrder":"","currentLevel":0,"nextSkill":""})"},
        {"get_benchmark_data", R"({"championId":103,"role":"mid"})",
         R"({"csPerMin":0.0,"goldPerMin":0.0,"kda":3.0,"avgCsPerMin":0.0,"avgGoldPerMin":0.0,"avgKda":0.0})"},
        {"get_workers_health", "{}", R"({"status":"ok","patch":"","lastSync":""})"},
    };
    for (const auto& c : cases) {
        const auto r = invoke(c.command, c.args);
        EXPECT_EQ(r.code, 0) << c.command << "\n" << r.err;
        EXPECT_EQ(r.out, c.out + "\n") << c.command;
    }
    // a null role asks the same URL as none; the empty text adds an empty one
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/v1/items", "/api/v1/champion/-1/skills",
                                                   "/api/v1/champion/-1/skills", "/api/v1/champion/-1/skills?role=",
                                                   "/api/v1/champion/103/benchmarks?role=mid", "/api/v1/health"}));
}

TEST_F(CliCommands, StaticData) {
    const std::string dd = test::host_of_url(build::kDdragonBase);
    // each run is a process of its own, so each asks for the versions
    const auto versions = Reply::json(R"(["14.10.1","14.9.1"])");
    // The first two runs read the full list and the third gets an empty one.
    server.route(dd, "/api/versions.json", {versions, versions, Reply::json("[]")});
    // The map pairs the numeric key with the id, not the display name, so 62 gives MonkeyKing
    // rather than Wukong. The entry whose key is not a number is left out without failing the
    // command. The path holds the first version of the list.
    server.route(dd, "/cdn/14.10.1/data/en_US/champion.json",
                 {Reply::json(R"({"data":{"MonkeyKing":{"key":"62","id":"MonkeyKing","name":"Wukong"},)"
                              R"("Ahri":{"key":"103","id":"Ahri"},"Bad":{"key":"x","id":"Bad"}}})")});
    const auto version = invoke("get_ddragon_version", "{}");
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, "\"14.10.1\"\n");

    const auto names = invoke("get_champion_names_map", "{}");
    EXPECT_EQ(names.code, 0) << names.err;
    auto doc = json::parse(names.out);
    ASSERT_TRUE(doc) << names.out;
    // Compared as parsed documents, not as printed text.
    EXPECT_EQ(*doc, json::parse(R"({"62":"MonkeyKing","103":"Ahri"})").value());

    const auto empty = invoke("get_ddragon_version", "{}");
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.out, "Internal error: Data Dragon versions list is empty\n");
    // Neither kind of static data request may carry the Riot API key header.
    for (const auto& r : server.requests()) EXPECT_FALSE(r.headers.contains("X-Riot-Token"));
}
