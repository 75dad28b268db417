#include <gtest/gtest.h>

#include <string>

#include "../fuzz/json_fuzz_body.hpp"

namespace {

// The fuzz target's checks over inputs that reach the tricky corners of the roads.
TEST(JsonFuzzInputs, RoadsAgree) {
    const std::string inputs[] = {
        R"({"text":"a","text":"b"})",
        R"({"text":"a","number":"x","number":2})",
        R"({"text":"a","leaves":[{"id":1,"id":2},null]})",
        R"({"text":null,"number":null})",
        R"(["t",1,null,2.5,[[1,"n"]],{"a":1,"a":2},{"x":[null]}])",
        R"(["t",1,null,2.5,[],{},null,8])",
        R"({"text":"t","counts":{"a":-1}})",
        R"({"text":"t","any":{"a":null,"b":[null,{"c":null}]}} )",
        R"({"text":"t"} x)",
        R"({"text":"t","number":1,"number":null})",
        R"({"text":"t","flag":true,"flag":null})",
        R"({"text":"t","counts":{"a":1,"a":null}})",
        R"({"text":"t","counts":{"a":null}})",
        R"({"text":"t","number":99999999999999999999})",
        R"({"text":"t","ratio":-99999999999999999999,"counts":{"a":18446744073709551616},"any":[1e400]})",
        R"(["t",-9223372036854775809,null,99999999999999999999])",
        std::string(200, '['),
        "{\"text\":\"\\ud800\"}",
        "",
    };
    for (const auto& in : inputs) {
        tavrix::json::fuzz::run_one(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    }
    SUCCEED();
}

}  // namespace
