/*
 * Builds the page's assets by putting the escaped program title into the embedded HTML; the script
 * and style pass through unchanged.
 */
#include "host/web/page.h"

#include "host/web/page_assets.h"

namespace host::web {
namespace {

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    // Only the first placeholder is replaced, and text without one comes back as it was.
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

PageAssets Page(const std::string& title) {
    return {Replace(assets::kHtml, "{{TITLE}}", HtmlEscaped(title)), assets::kScript, assets::kStyle};
}

}  // namespace host::web
