// tavrix-cli: runs commands against the real AppState and dispatcher, without any window.
//
//   tavrix-cli [options] invoke COMMAND [ARGS_JSON]   the compact JSON answer on stdout, exit 0;
//                                                     or the error text on stdout, exit 1
//   tavrix-cli [options] run                          JSON lines on stdin: {"id":N,"cmd":"...","args":{...}};
//                                                     each dispatched at once, answered as it finishes:
//                                                     {"id":N,"ok":VALUE} or {"id":N,"err":"TEXT"}
// Events and window operations go to stderr, one line each ("event NAME PAYLOAD_JSON",
// "window OP LABEL [DETAILS_JSON]"), and so does the log.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "base/allocator.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/invocation.hpp"
#include "headless_app.hpp"
#include "http/client.hpp"
#include "json/document.hpp"
#include "json/member_text.hpp"
#include "lcu/discovery.hpp"
#include "logging/log.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrix;

constexpr const char* kUsage =
    "usage: tavrix-cli [options] invoke COMMAND [ARGS_JSON]\n"
    "       tavrix-cli [options] run\n"
    "options: --data-dir DIR  --riot-key KEY  --connect-to HOST:PORT:ADDR:PORT (repeatable)  --ca-file FILE\n"
    "         --client-tag TAG (League client discovery sees only client processes started with this tag)\n";

// Holds the result of parse_args. The two optional fields keep "not given" apart from "given but
// empty": an empty riot key is still passed on, while an empty ca_file or client_tag counts as
// absent. args_json starts as an empty object, so invoke without ARGS_JSON still has text that
// parses.
struct Args {
    std::optional<fs::path> data_dir;
    std::optional<std::string> riot_key;
    std::vector<std::string> connect_to;
    std::string ca_file;
    std::string client_tag;
    std::string mode;
    std::string command;
    std::string args_json = "{}";
};

// Options must come before the mode, because the loop stops at the first argument without a
// leading "--". For "--ca-file f invoke cmd", i moves from 1 over the value to 3, where the mode
// is read, then to 4 for the command. A null result comes with `error` filled in for main to
// print.
std::optional<Args> parse_args(int argc, char** argv, std::string& error) {
    Args a;
    int i = 1;
    // Steps i onto the value, and the loop's own ++i then moves past it. An option that is the
    // last argument has no value, so this sets `error` and returns null. A value may itself begin
    // with "--".
    auto value = [&](const char* name) -> const char* {
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return std::nullopt;
            a.data_dir = v;
        } else if (arg == "--riot-key") {
            const char* v = value("--riot-key");
            if (!v) return std::nullopt;
            a.riot_key = v;
        } else if (arg == "--connect-to") {
            const char* v = value("--connect-to");
            if (!v) return std::nullopt;
            a.connect_to.emplace_back(v);
        } else if (arg == "--ca-file") {
            const char* v = value("--ca-file");
            if (!v) return std::nullopt;
            a.ca_file = v;
        } else if (arg == "--client-tag") {
            const char* v = value("--client-tag");
            if (!v) return std::nullopt;
            a.client_tag = v;
        } else if (arg.starts_with("--")) {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else {
            break;
        }
    }
    if (i >= argc) {
        error = "missing mode";
        return std::nullopt;
    }
    a.mode = argv[i++];
    if (a.mode == "invoke") {
        if (i >= argc) {
            error = "invoke needs a COMMAND";
            return std::nullopt;
        }
        a.command = argv[i++];
        if (i < argc) a.args_json = argv[i++];
    } else if (a.mode != "run") {
        error = "unknown mode " + a.mode;
        return std::nullopt;
    }
    // Catches leftovers after the mode, so "run --ca-file f" is rejected here and not read as an
    // option.
    if (i < argc) {
        error = "unexpected argument " + std::string(argv[i]);
        return std::nullopt;
    }
    return a;
}

// The text of an error answer (always a JSON string).
std::string error_text(const std::string& json_value) {
    // Unwraps the JSON string so that the plain text is printed without quotes or escapes. Text
    // that is not a JSON string is returned unchanged.
    auto doc = json::parse(json_value);
    if (doc && doc->is_string()) return doc->get<std::string>();
    return json_value;
}

// A temporary data directory removed at exit.
class TempDataDir {
public:
    TempDataDir() {
        std::string tmpl = (fs::temp_directory_path() / "tavrix-cli-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of tmpl. On
        // failure path_ stays empty, which main checks and which makes the destructor skip the
        // removal.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDataDir() {
        if (!path_.empty()) {
            // The error_code overload reports file system errors through ec, so a failed removal
            // throws nothing out of the destructor.
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Program {
    // Declared before core, so it is built first and destroyed last, and outlives the HeadlessApp
    // use of it during core's teardown.
    cli::Output output;
    // Owns the runtime, the state and the dispatcher; stopped in its fixed order when this goes.
    app::Program core;

    Program() {
        core.attach(std::make_shared<cli::HeadlessApp>(output, [this](int code) {
            // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered
            // lines have to be written out first.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(code);
        }));
    }

    // Dispatches one call; `done` receives the answer (not-found included) exactly once.
    void call(std::string command, std::string payload, std::function<void(bool, std::string)> done) {
        // command and done are copied, not moved, because the not-found branch below still needs
        // both after inv has been moved away.
        dispatch::Invocation inv{command, std::move(payload), false, done};
        if (!core.invoke(std::move(inv))) {
            std::string err;
            json::append_escaped(err, dispatch::not_found_text(command));
            done(false, std::move(err));
        }
    }
};

// Blocks until the one answer arrives. Returns 2 for arguments that do not parse, 0 for an ok
// answer and 1 for an error answer. The parse is only a check: the command receives the original
// text.
int invoke(Program& p, const Args& a) {
    auto args = json::parse(a.args_json);
    if (!args) {
        p.output.err("invalid ARGS_JSON: " + args.error().to_string());
        return 2;
    }
    std::promise<std::pair<bool, std::string>> answer;
    auto f = answer.get_future();
    p.call(a.command, a.args_json, [&answer](bool ok, std::string json) { answer.set_value({ok, std::move(json)}); });
    auto [ok, json_value] = f.get();
    if (ok) {
        p.output.out(json_value);
        return 0;
    }
    p.output.out(error_text(json_value));
    return 1;
}

// Reads requests until end of input and then waits for the outstanding answers. Answers may come
// in a different order from the requests, so callers match them by id. An error answer does not
// change the return value.
int run(Program& p) {
    std::mutex m;
    std::condition_variable cv;
    std::size_t in_flight = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Stays "null" when the line does not parse, is not an object or has no id. Otherwise the
        // id is echoed as compact JSON, whatever its type.
        std::string id = "null";
        auto request = json::parse(line);
        std::string problem;
        std::string cmd;
        std::string payload = "{}";
        if (!request) {
            problem = "invalid request: " + request.error().to_string();
        } else if (!request->is_object()) {
            problem = "invalid request: not an object";
        } else {
            // Read before cmd is checked, so that a complaint about cmd still carries the caller's
            // id.
            if (auto it = request->find("id"); it != request->end()) id = json::to_compact_text(*it);
            const auto c = request->find("cmd");
            if (c == request->end() || !c->is_string()) {
                problem = "invalid request: `cmd` must be a string";
            } else {
                cmd = c->get<std::string>();
                if (auto args = request->find("args"); args != request->end()) {
                    // As written: a parsed copy would keep only the later of two equal keys.
                    auto text = json::member_text(line, "args");
                    payload = text ? std::string(*text) : json::to_compact_text(*args);
                }
            }
        }
        if (!problem.empty()) {
            std::string err;
            json::append_escaped(err, problem);
            p.output.out("{\"id\":" + id + ",\"err\":" + err + "}");
            continue;
        }
        {
            std::lock_guard l(m);
            // Counted before the call, since an unknown command is answered inside p.call itself,
            // and decrementing from 0 would wrap the unsigned counter. The lock is released first
            // because that same answer locks m on this thread.
            ++in_flight;
        }
        p.call(cmd, std::move(payload), [&, id](bool ok, std::string json_value) {
            // Written before the count drops, so run cannot return while an answer is still
            // unprinted.
            p.output.out({"{\"id\":", id, ok ? ",\"ok\":" : ",\"err\":", json_value, "}"});
            std::lock_guard l(m);
            --in_flight;
            // Notifying with m held keeps run from returning and destroying cv and m while this
            // callback still uses cv.
            cv.notify_all();
        });
    }
    std::unique_lock l(m);
    // With nothing in flight, as after empty input, the predicate holds at once and there is no
    // wait.
    cv.wait(l, [&] { return in_flight == 0; });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    base::settle_allocator();
    std::string error;
    const auto args = parse_args(argc, argv, error);
    if (!args) {
        std::fprintf(stderr, "tavrix-cli: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (!log::install(log::options_from_env(log::Output::Stderr))) {
        std::fprintf(stderr, "Unable to install global subscriber\n");
        return 1;
    }
    if (!args->connect_to.empty() || !args->ca_file.empty())
        http::set_test_hooks(http::TestHooks{args->connect_to, args->ca_file, {}});

    // Declared outside the block that holds Program, so the directory is removed only after the
    // Program using it has been destroyed.
    std::optional<TempDataDir> temp;
    app::SetupOptions options;
    options.start_hotkeys = false;  // no keyboard here
    if (args->data_dir) {
        options.app_data_dir = args->data_dir;
    } else {
        temp.emplace();
        if (temp->path().empty()) {
            std::fprintf(stderr, "tavrix-cli: cannot create a temporary data directory\n");
            return 1;
        }
        options.app_data_dir = temp->path();
    }
    // Without --riot-key, the program's own: TAVRIX_RIOT_API_KEY, else the key file of the data directory.
    if (args->riot_key) options.riot_api_key = args->riot_key;

    if (!args->client_tag.empty()) lcu::set_test_client_tag(args->client_tag);

    int code = 0;
    {
        // The inner block ends the Program, and with it the runtime and state, before main returns
        // its code.
        Program p;
        auto st = p.core.setup(options);
        if (!st) {
            p.output.err(st.error());
            return 1;
        }
        code = args->mode == "invoke" ? invoke(p, *args) : run(p);
    }
    return code;
}
