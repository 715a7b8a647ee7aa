// Feeds arbitrary bytes, in arbitrary pieces, to the request reader, and judges what it reads.
// The reader never takes more than the limit, and a request without the token is never served.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/web/http_request.h"
#include "host/web/web_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::web::HttpRequestReader reader;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t piece = size > 0 ? data[0] % 32 + 1 : 1;
    size_t taken = 0;
    auto state = host::web::HttpRequestReader::State::NeedMore;
    for (size_t at = 0; at < size && state == host::web::HttpRequestReader::State::NeedMore; at += piece) {
        size_t used = 0;
        state = reader.Feed(bytes.substr(at, piece), used);
        taken += used;
    }
    if (taken > host::web::kMostRequestBytes) abort();
    if (state != host::web::HttpRequestReader::State::Done) return 0;
    const host::web::Identity server{"127.0.0.1:8080", "http://127.0.0.1:8080", "0123456789abcdef0123456789abcdef"};
    const host::web::Resource r = host::web::Judge(reader.Request(), server);
    const bool hasToken = bytes.find(server.token) != std::string_view::npos;
    if (!hasToken && r != host::web::Resource::Refused) abort();
    return 0;
}
