// Build step: compresses every file of the front-end folder into a Brotli stream, computes the script digests and
// writes them as one C++ source with the asset table.
//
//   tavrix-assetgen <out.cpp> <namespace> <front-end dir> [<page api script> <icon png> <window icon rgba>]
//   tavrix-assetgen --policies <out.json> <front-end dir>
// The second form writes, for every HTML page, the content-security policy that the program sends with it, as one
// JSON object from page key to policy line (the page tests serve the front end under the same policies).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "desktop/csp.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string compress(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

void write_bytes(std::ostream& o, const std::string& name, const std::string& bytes) {
    o << "alignas(16) const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) o << "\n    ";
        o << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
    }
    if (bytes.empty()) o << "0";
    o << "\n};\n";
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool ends_with(const std::string& s, const std::string& ext) {
    return s.size() >= ext.size() && s.compare(s.size() - ext.size(), ext.size(), ext) == 0;
}

std::map<std::string, std::string> read_tree(const fs::path& root) {
    std::map<std::string, std::string> files;  // key -> bytes, ordered by key bytes
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), root).generic_string();
        files["/" + rel] = read_file(e.path());
    }
    return files;
}

void write_if_changed(const fs::path& out_path, const std::string& text) {
    std::error_code ec;
    if (fs::exists(out_path, ec) && read_file(out_path) == text) return;
    fs::create_directories(out_path.parent_path(), ec);
    std::ofstream f(out_path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f) throw std::runtime_error("cannot write " + out_path.string());
}

// The policy of every page: the script files' digests in key order, then the page's inline scripts' digests.
int write_policies(const fs::path& out_path, const fs::path& root) {
    const auto files = read_tree(root);
    std::vector<std::string> global;
    for (const auto& [key, bytes] : files)
        if (ends_with(key, ".js")) global.push_back(tavrix::desktop::sha256_source(bytes));
    const tavrix::desktop::PolicyOrigins origins = tavrix::desktop::build_policy_origins();
    std::string o = "{";
    bool first = true;
    for (const auto& [key, bytes] : files) {
        if (!ends_with(key, ".html")) continue;
        std::vector<std::string> digests = global;
        for (const std::string& script : tavrix::desktop::inline_scripts(bytes))
            digests.push_back(tavrix::desktop::sha256_source(script));
        std::vector<std::string_view> views(digests.begin(), digests.end());
        o += first ? "\n  " : ",\n  ";
        first = false;
        o += json_text(key) + ": " + json_text(tavrix::desktop::content_security_policy(origins, views));
    }
    o += "\n}\n";
    write_if_changed(out_path, o);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc == 4 && std::string(argv[1]) == "--policies") return write_policies(argv[2], argv[3]);
    if (argc != 4 && argc != 7) {
        std::cerr << "usage: tavrix-assetgen <out.cpp> <namespace> <front-end dir>"
                     " [<page api script> <icon png> <window icon rgba>]\n";
        return 2;
    }
    const fs::path out_path = argv[1];
    const std::string ns = argv[2];
    const fs::path root = argv[3];

    const std::map<std::string, std::string> files = read_tree(root);

    std::ostringstream o;
    o << "// Generated by tavrix-assetgen from " << root.filename().string() << "/. Do not edit.\n"
      << "#include \"desktop/generated_assets.hpp\"\n\n"
      << "namespace " << ns << " {\nnamespace {\nusing tavrix::desktop::AssetEntry;\nusing tavrix::desktop::PageDigests;\n\n";

    std::size_t n = 0;
    std::vector<std::string> global;
    std::vector<std::pair<std::string, std::vector<std::string>>> pages;
    for (const auto& [key, bytes] : files) {
        write_bytes(o, "asset" + std::to_string(n++), compress(bytes));
        if (ends_with(key, ".js")) global.push_back(tavrix::desktop::sha256_source(bytes));
        if (ends_with(key, ".html")) {
            std::vector<std::string> digests;
            for (const std::string& script : tavrix::desktop::inline_scripts(bytes))
                digests.push_back(tavrix::desktop::sha256_source(script));
            pages.emplace_back(key, std::move(digests));
        }
    }
    o << "\nconst AssetEntry entries[] = {\n";
    n = 0;
    for (const auto& [key, bytes] : files) {
        std::string name = "asset" + std::to_string(n++);
        o << "    {" << cpp_string(key) << ", {" << name << ", sizeof " << name << "}},\n";
    }
    if (files.empty()) o << "    {\"\", {}},\n";
    o << "};\n\nconst std::string_view global_digests[] = {";
    for (const std::string& d : global) o << "\n    " << cpp_string(d) << ',';
    if (global.empty()) o << "\"\"";
    o << "\n};\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        o << "const std::string_view page" << i << "[] = {";
        for (const std::string& d : pages[i].second) o << cpp_string(d) << ", ";
        if (pages[i].second.empty()) o << "\"\"";
        o << "};\n";
    }
    o << "const PageDigests pages[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        o << "    {" << cpp_string(pages[i].first) << ", {page" << i << ", " << pages[i].second.size() << "}},\n";
    if (pages.empty()) o << "    {\"\", {}},\n";
    o << "};\n";

    const bool extras = argc == 7;
    if (extras) {
        o << "\nconst char page_api[] = " << cpp_string(read_file(argv[4])) << ";\n";
        write_bytes(o, "icon", read_file(argv[5]));
        write_bytes(o, "window_icon", read_file(argv[6]));
    }
    o << "}  // namespace\n\n"
      << "tavrix::desktop::AssetTable asset_table() {\n"
      << "    return {std::span<const AssetEntry>(entries, " << files.size() << "), std::span<const std::string_view>(global_digests, "
      << global.size() << "), std::span<const PageDigests>(pages, " << pages.size() << ")};\n}\n";
    if (extras) {
        o << "std::string_view page_api_script() { return {page_api, sizeof page_api - 1}; }\n"
          << "std::span<const unsigned char> app_icon_png() { return icon; }\n"
          << "std::span<const unsigned char> window_icon_rgba() { return window_icon; }\n";
    }
    o << "}  // namespace " << ns << "\n";

    // Rewrite only on change so that the build does not recompile for nothing.
    write_if_changed(out_path, o.str());
    return 0;
} catch (const std::exception& e) {
    std::cerr << "tavrix-assetgen: " << e.what() << "\n";
    return 1;
}
