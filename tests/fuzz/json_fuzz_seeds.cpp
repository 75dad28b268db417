// Cuts JSON documents into small seeds for the fuzzer: every array and object inside them whose compact text is
// at most --max bytes, each distinct text once, at most --per-file from one document.
//   json_fuzz_seeds OUT_DIR [--max 4096] [--per-file 200] FILE...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "json/document.hpp"

namespace {

using tavrix::json::Document;

void collect(const Document& d, std::size_t max, std::vector<std::string>& out) {
    if (!d.is_object() && !d.is_array()) return;
    const std::string text = tavrix::json::to_compact_text(d);
    if (text.size() <= max) {
        out.push_back(text);
        return;  // its parts are in it already
    }
    for (const auto& child : d) collect(child, max, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: json_fuzz_seeds OUT_DIR [--max N] [--per-file N] FILE...\n");
        return 2;
    }
    const std::filesystem::path out_dir = argv[1];
    std::size_t max = 4096, per_file = 200;
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--max" || a == "--per-file") && i + 1 < argc) {
            (a == "--max" ? max : per_file) = std::strtoul(argv[++i], nullptr, 10);
        } else {
            files.emplace_back(a);
        }
    }
    std::filesystem::create_directories(out_dir);
    std::set<std::size_t> seen;
    std::size_t written = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto doc = tavrix::json::parse(text);
        if (!doc) continue;
        std::vector<std::string> pieces;
        collect(*doc, max, pieces);
        // spread the picks over the whole document
        const std::size_t step = pieces.size() > per_file ? pieces.size() / per_file : 1;
        std::size_t taken = 0;
        for (std::size_t i = 0; i < pieces.size() && taken < per_file; i += step) {
            const std::size_t h = std::hash<std::string>{}(pieces[i]);
            if (!seen.insert(h).second) continue;
            char name[32];
            std::snprintf(name, sizeof name, "%016zx.json", h);
            std::ofstream(out_dir / name, std::ios::binary) << pieces[i];
            ++taken;
        }
        written += taken;
    }
    std::printf("%zu seeds in %s\n", written, out_dir.c_str());
    return 0;
}
