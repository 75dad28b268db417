#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/document.hpp"
#include "support/files.hpp"

using tavrix::test::read_file;

namespace tavrix::json {
namespace {

namespace fs = std::filesystem;

// Every real document reads into a document, writes out and reads back to the same document.
TEST(JsonFixtures, RealDocumentsRoundTrip) {
    const fs::path dir = TAVRIX_FIXTURES_DIR;
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no fixtures at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const std::string text = read_file(entry.path());
        auto doc = parse(text);
        ASSERT_TRUE(doc) << entry.path() << ": " << doc.error().to_string();
        for (const std::string& out : {to_compact_text(*doc), to_pretty_text(*doc)}) {
            auto back = parse(out);
            ASSERT_TRUE(back) << entry.path() << ": " << back.error().to_string();
            EXPECT_EQ(*back, *doc) << entry.path();
        }
        // nlohmann's own reader agrees on the content
        EXPECT_EQ(Document::parse(text), *doc) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 30);
}

}  // namespace
}  // namespace tavrix::json
