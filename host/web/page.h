// The page the web view serves: its HTML, its script and its style, all our own and all from
// the same origin, so the Content-Security-Policy can say default-src 'self'.
#pragma once
#include <string>

#include "host/web/web_server.h"

namespace host::web {

// `title` names the program in the page's title.
PageAssets Page(const std::string& title);

}  // namespace host::web
