// libFuzzer entry for the JSON reader (built by the fuzz preset; run with scripts/fuzz).
#include "json_fuzz_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrix::json::fuzz::run_one(data, size);
    return 0;
}
