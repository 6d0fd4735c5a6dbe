// Feeds arbitrary bundle files to the string-table and template parsers. The
// first byte picks the file kind, the rest is the file. Every string read
// back must survive escaping and reading again, and every template must be
// consistent with what the parser admits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BundleFormat.h"

namespace {

void CheckStringTable(std::string_view text) {
    const ambrel::bundle::StringTable table = ambrel::bundle::ParseStringTable(text);
    for (const auto& [id, value] : table.strings) {
        // A carriage return is not kept by escaping (lines may end in CRLF).
        if (value.find('\r') != std::string::npos)
            continue;
        const std::string line = std::to_string(id) + "=" + ambrel::bundle::EscapeString(value);
        const ambrel::bundle::StringTable again = ambrel::bundle::ParseStringTable(line);
        auto found = again.strings.find(id);
        if (!again.errors.empty() || found == again.strings.end() || found->second != value)
            std::abort();
    }
}

void CheckMenuItems(const std::vector<ambrel::bundle::MenuItem>& items, int depth) {
    for (const ambrel::bundle::MenuItem& item : items) {
        if (item.kind != ambrel::bundle::MenuItem::Kind::Popup && !item.children.empty())
            std::abort();
        if (depth < 64)
            CheckMenuItems(item.children, depth + 1);
    }
}

void CheckTemplates(std::string_view text) {
    const ambrel::bundle::Templates templates = ambrel::bundle::ParseTemplates(text);
    for (const auto& [id, dialog] : templates.dialogs) {
        if (dialog.id != id || templates.menus.count(id) != 0)
            std::abort();
        for (const ambrel::bundle::ControlTemplate& control : dialog.controls) {
            // Known kinds only, and no control id twice in one dialog.
            if (!ambrel::bundle::IsKnownControlKind(control.kind) ||
                dialog.Find(control.id) != &control) {
                std::abort();
            }
            for (const std::string& style : control.styles) {
                if (!ambrel::bundle::IsKnownStyle(style))
                    std::abort();
            }
        }
    }
    for (const auto& [id, menu] : templates.menus) {
        if (menu.id != id)
            std::abort();
        CheckMenuItems(menu.items, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        CheckStringTable(text);
    } else {
        CheckTemplates(text);
    }
    return 0;
}
