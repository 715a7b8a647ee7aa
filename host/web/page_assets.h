// The page's files (page/index.html, page/rilo.js, page/rilo.css) as the build embeds them.
#pragma once

namespace host::web::assets {

extern const char kHtml[];
extern const char kScript[];
extern const char kStyle[];

}  // namespace host::web::assets
