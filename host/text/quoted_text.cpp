#include "host/text/quoted_text.h"

#include "pc/program.h"

namespace host {

std::string QuotedLine(std::string_view text, size_t most) {
    if (text.size() <= most) return pc::Printable(text);
    return pc::Printable(text.substr(0, most)) + "...";
}

std::string QuotedLines(std::string_view text, size_t most) {
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        out += QuotedLine(text.substr(0, end), most);
        if (end == std::string_view::npos) break;
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace host
