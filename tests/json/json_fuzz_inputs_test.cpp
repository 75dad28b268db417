/*
 * Runs the fuzz target's body over a fixed list of texts, so that the inputs known to be tricky
 * are tried in every ordinary test run and not only while fuzzing. Each text goes to run_one() as
 * raw bytes with a length, one after the other. The list mixes valid records, records with wrong
 * or repeated members, and texts that are no JSON at all. No expected results stand here, so
 * adding a case means adding its text.
 */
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
        // every kind of member on the document road over text: a key given twice sends the read there
        R"({"text":"a","text":"b","pair":[1,"x"],"byId":{"2":{"id":2},"1":{"id":1,"id":3}},"label":"l"})",
        R"({"text":"a","text":"b","pair":[1],"triple":[true,1.5,{"id":1}]})",
        R"({"text":"a","text":"b","pair":[1,"x",3]})",
        R"({"text":"a","text":"b","triple":[true,1.5,[4,"n"],9]})",
        R"({"text":"a","text":"b","triple":[true,1.5,[4,"n",0]]})",
        R"({"text":"a","text":"b","triple":[true,1.5,[]],"pair":{}})",
        R"({"text":"a","text":"b","byId":{"x":{"id":1}}})",
        R"({"text":"a","text":"b","byId":{"1":null}})",
        R"({"text":"a","text":"b","label":1,"label":"second","label":[1]})",
        R"({"text":"a","text":"b","label":"first","label":{"a":1}})",
        R"({"text":"a","text":"b","tags":[{"key":"k","size":null},{"key":"k","size":2,"key":"j"}]})",
        R"({"text":"a","text":"b","tags":[{"size":2}]})",
        R"({"text":"a","text":"b","tags":[["k",1]]})",
        R"({"text":"a","text":"b","tags":{"key":"k"},"leaves":[[7,"n"],[8],[9,"m",1]]})",
        R"({"text":"a","text":"b","number":{"deep":[1,2]},"counts":[1]})",
        R"({"text":"a","text":"b","flag":[1,{"a":null}],"ratio":{}})",
        R"({"text":{"a":1},"text":"b","leaves":{"id":1},"any":{"z":null,"a":[1,{"b":null}]}})",
        R"({"text":"a","text":"b","leaves":[{"id":1},{"name":5}],"counts":{"b":1,"a":"x"}})",
        R"(["t",1,null,2.5,[],{},null,[1,"p"],{"3":{}},"lab",[{"key":"k"}],[false,0,[]]])",
        R"(["t",1,null,2.5,[],{},null,[1,"p"],{"3":{}},"lab",[{"key":"k"}],[false,0,[]],{},1])",
        // every width of integer at and past its range, as plain integers and as the document road's
        R"({"text":"a","widths":{"i8":-128,"i16":32767,"u8":255,"u16":65535,"u64":18446744073709551615,"oi32":null,"ou64":12345678}})",
        R"({"text":"a","widths":{"i8":-129}})",
        R"({"text":"a","widths":{"u8":256,"u16":-1}})",
        R"({"text":"a","widths":{"u64":18446744073709551616,"oi32":2147483648}})",
        R"({"text":"a","widths":{"ou64":-0,"oi32":1e3}})",
        R"({"text":"a","text":"b","widths":{"i8":127,"i16":-32769,"oi32":-2147483648}})",
        R"({"text":"a","text":"b","widths":[1,2,3,4,5,null,7]})",
        R"({"text":"a","widths":{"i8":12345678,"i16":1.0,"u16":00}})",
        R"({"text":"a","text":"b","leaves":[{"id":1,"name":null},{"id":2,"name":null,"name":"n"}]})",
        R"({"text":"a","text":"b","leaves":[],"leaves":null})",
        R"({"b":{"c":[{"d":null}]},"text":"a","text":"b","a":1})",
    };
    for (const auto& in : inputs) {
        // The size comes from the string and not from a terminator, so the empty text arrives as
        // zero bytes.
        tavrix::json::fuzz::run_one(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    }
    // No result of run_one() is looked at in the loop, so a disagreement has to be reported from
    // inside it. Getting here means that it returned for every text.
    SUCCEED();
}

}  // namespace
