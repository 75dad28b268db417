#include "commands_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/document.hpp"
#include "support/files.hpp"

namespace tavrix::test {

void RiotCommandsTest::SetUp() {
#ifndef TAVRIX_CLI_PATH
    GTEST_SKIP() << "tavrix-cli is not built";
#else
    const auto hooks = server.test_hooks();
    std::vector<std::string> args{"--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                  hooks.extra_ca_file};
    for (const auto& c : hooks.connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    for (const auto& c : extra_connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    cli = std::make_unique<CliProcess>(TAVRIX_CLI_PATH, args);
    ASSERT_TRUE(cli->running());
#endif
}

CommandAnswer RiotCommandsTest::call(const std::string& command, const std::string& args_json) {
    const std::string id = std::to_string(next_id_++);
    std::string line = R"({"id":)" + id + R"(,"cmd":)";
    json::append_escaped(line, command);
    line += R"(,"args":)" + args_json + "}";
    CommandAnswer a;
    auto answer = cli->call(line);
    if (!answer) {
        ADD_FAILURE() << "no answer to " << line << "\nlog:\n" << cli->log();
        return a;
    }
    // {"id":N,"ok":VALUE} keeps the value's own text; {"id":N,"err":"TEXT"} carries the text as a JSON string.
    const std::string ok_prefix = R"({"id":)" + id + R"(,"ok":)";
    const std::string err_prefix = R"({"id":)" + id + R"(,"err":)";
    if (answer->rfind(ok_prefix, 0) == 0) {
        a.ok = true;
        a.value = answer->substr(ok_prefix.size(), answer->size() - ok_prefix.size() - 1);
    } else if (answer->rfind(err_prefix, 0) == 0) {
        auto doc = json::parse(answer->substr(err_prefix.size(), answer->size() - err_prefix.size() - 1));
        if (doc && doc->is_string()) a.error = doc->get<std::string>();
        else ADD_FAILURE() << "bad error answer " << *answer;
    } else {
        ADD_FAILURE() << "unexpected answer " << *answer;
    }
    return a;
}

std::vector<std::string> RiotCommandsTest::targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.host + r.target);
    return out;
}

std::optional<std::string> RiotCommandsTest::real(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(TAVRIX_FIXTURES_DIR) / name;
    if (!std::filesystem::is_regular_file(p)) return std::nullopt;
    return test::read_file(p);
}

}  // namespace tavrix::test
