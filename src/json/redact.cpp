#include "json/redact.hpp"

#include <utility>
#include <vector>

namespace tavrix::json {

void redact_strings(Document& doc, const base::Secrets& secrets) {
    if (secrets.empty()) return;
    if (doc.is_string()) {
        auto& text = doc.get_ref<std::string&>();
        if (secrets.found_in(text)) text = secrets.redact(text);
    } else if (doc.is_array()) {
        for (auto& element : doc) redact_strings(element, secrets);
    } else if (doc.is_object()) {
        std::vector<std::string> renamed;
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            redact_strings(it.value(), secrets);
            if (secrets.found_in(it.key())) renamed.push_back(it.key());
        }
        // A key that holds a secret is renamed; keys that become equal keep one of their values.
        for (const std::string& key : renamed) {
            auto node = doc.find(key);
            Document value = std::move(*node);
            doc.erase(node);
            doc[secrets.redact(key)] = std::move(value);
        }
    }
}

}  // namespace tavrix::json
