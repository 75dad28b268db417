/*
 * Drives tavrix-cli child processes against a fake server and turns their answer lines into
 * CommandAnswer values. SetUp prepares the environment and restart starts the runner with the
 * arguments from runner_args; a call then takes a fresh id from next_id_, request_line builds the
 * JSON line, and parse_answer splits the reply that carries the same id. Concurrent calls may be
 * answered in another order, so call_all and call_in_runners use the ids to put answers back in
 * call order. Without TAVRIX_CLI_PATH the tests are skipped and no process is started.
 */
#include "commands_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include "json/document.hpp"
#include "support/files.hpp"

namespace tavrix::test {

void RiotCommandsTest::SetUp() {
#ifndef TAVRIX_CLI_PATH
    GTEST_SKIP() << "tavrix-cli is not built";
#else
    ::setenv("NO_COLOR", "1", 1);  // log lines without colour codes
    ::unsetenv("TAVRIX_LOG");      // the default filter unless a test sets its own
    // The child copies the environment when it is spawned, so the variables must be set before
    // this.
    restart();
#endif
}

std::vector<std::string> RiotCommandsTest::runner_args() const {
    const auto hooks = server.test_hooks();
    std::vector<std::string> args{"--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                  hooks.extra_ca_file, "--data-dir", data_dir().string()};
    for (const auto& c : hooks.connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    for (const auto& c : extra_connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return args;
}

void RiotCommandsTest::restart() {
#ifdef TAVRIX_CLI_PATH
    // The old runner must be gone first: assigning straight away would start the new one while the
    // old one still used the same data directory.
    cli.reset();
    cli = std::make_unique<CliProcess>(TAVRIX_CLI_PATH, runner_args());
    ASSERT_TRUE(cli->running());
#endif
}

std::vector<std::vector<CommandAnswer>> RiotCommandsTest::call_in_runners(
    const std::vector<std::vector<std::pair<std::string, std::string>>>& calls) {
    std::vector<std::vector<CommandAnswer>> out(calls.size());
#ifdef TAVRIX_CLI_PATH
    std::vector<std::unique_ptr<CliProcess>> runners;
    for (std::size_t r = 0; r < calls.size(); ++r) {
        runners.push_back(std::make_unique<CliProcess>(TAVRIX_CLI_PATH, runner_args()));
        // An answer to this first call proves the runner is up before any batch goes out. Id 0
        // cannot clash, as next_id_ starts at 1.
        if (!runners.back()->call(request_line("0", "get_settings", "{}"))) {
            ADD_FAILURE() << "runner " << r << " did not start\nlog:\n" << runners.back()->log();
            return out;
        }
    }
    std::vector<std::vector<std::string>> ids(calls.size());
    for (std::size_t r = 0; r < calls.size(); ++r) {
        std::string lines;
        for (const auto& [command, args] : calls[r]) {
            ids[r].push_back(std::to_string(next_id_++));
            // Joined with newlines into a single send, so a runner gets its whole batch together;
            // send adds the last newline.
            lines += (lines.empty() ? "" : "\n") + request_line(ids[r].back(), command, args);
        }
        if (!runners[r]->send(lines)) ADD_FAILURE() << "runner " << r << " refused its calls";
    }
    // Runners are read one after another; answers of the later ones wait in their pipes meanwhile.
    for (std::size_t r = 0; r < calls.size(); ++r) {
        // Answers that never come keep the default, ok false with empty texts.
        out[r].resize(calls[r].size());
        for (std::size_t got = 0; got < calls[r].size(); ++got) {
            auto answer = runners[r]->read_line();
            if (!answer) {
                ADD_FAILURE() << "runner " << r << " is missing answers\nlog:\n" << runners[r]->log();
                break;
            }
            // The comma ends the id, so id 1 does not match an answer that begins with {"id":10,.
            for (std::size_t i = 0; i < ids[r].size(); ++i)
                if (answer->rfind(R"({"id":)" + ids[r][i] + ",", 0) == 0) out[r][i] = parse_answer(ids[r][i], *answer);
        }
    }
#endif
    return out;
}

// args_json goes in as it is and must already be valid JSON; only the command name is escaped.
std::string RiotCommandsTest::request_line(const std::string& id, const std::string& command,
                                           const std::string& args_json) const {
    std::string line = R"({"id":)" + id + R"(,"cmd":)";
    json::append_escaped(line, command);
    line += R"(,"args":)" + args_json + "}";
    return line;
}

CommandAnswer RiotCommandsTest::parse_answer(const std::string& id, const std::string& answer) const {
    CommandAnswer a;
    // {"id":N,"ok":VALUE} keeps the value's own text; {"id":N,"err":"TEXT"} carries the text as a JSON string.
    const std::string ok_prefix = R"({"id":)" + id + R"(,"ok":)";
    const std::string err_prefix = R"({"id":)" + id + R"(,"err":)";
    if (answer.rfind(ok_prefix, 0) == 0) {
        a.ok = true;
        // Leaves out the closing brace of the answer: {"id":3,"ok":[]} has 16 characters and a
        // prefix of 13, so 16 - 13 - 1 = 2 remain, the [].
        a.value = answer.substr(ok_prefix.size(), answer.size() - ok_prefix.size() - 1);
    } else if (answer.rfind(err_prefix, 0) == 0) {
        auto doc = json::parse(answer.substr(err_prefix.size(), answer.size() - err_prefix.size() - 1));
        if (doc && doc->is_string()) a.error = doc->get<std::string>();
        else ADD_FAILURE() << "bad error answer " << answer;
    } else {
        ADD_FAILURE() << "unexpected answer " << answer;
    }
    return a;
}

CommandAnswer RiotCommandsTest::call(const std::string& command, const std::string& args_json,
                                     std::chrono::milliseconds timeout) {
    const std::string id = std::to_string(next_id_++);
    const std::string line = request_line(id, command, args_json);
    auto answer = cli->call(line, timeout);
    if (!answer) {
        ADD_FAILURE() << "no answer to " << line << "\nlog:\n" << cli->log();
        cli->kill();  // a runner stuck on the call would keep at it, and its file, until the fixture ends
        return {};
    }
    return parse_answer(id, *answer);
}

std::vector<CommandAnswer> RiotCommandsTest::call_all(const std::vector<std::pair<std::string, std::string>>& calls) {
    std::vector<std::string> ids;
    for (const auto& [command, args] : calls) {
        ids.push_back(std::to_string(next_id_++));
        if (!cli->send(request_line(ids.back(), command, args))) ADD_FAILURE() << "runner refused " << command;
    }
    std::vector<CommandAnswer> out(calls.size());
    // A line read here may belong to any of the calls: the loop counts lines, while the ids decide
    // the slot.
    for (std::size_t got = 0; got < calls.size(); ++got) {
        auto answer = cli->read_line();
        if (!answer) {
            ADD_FAILURE() << "missing answers\nlog:\n" << cli->log();
            break;
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (answer->rfind(R"({"id":)" + ids[i] + ",", 0) == 0) out[i] = parse_answer(ids[i], *answer);
    }
    return out;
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
