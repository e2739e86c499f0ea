#pragma once
// Finishing a request of one of the backend's own URL schemes. Main thread.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell::gtk {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void finish_with_response(WebKitURISchemeRequest* request, int status,
                          const std::string& content_type, std::string body,
                          const HeaderList& headers = {});

// The request fails as a network error would: the page sees no response.
void finish_with_error(WebKitURISchemeRequest* request, std::string_view reason);

}  // namespace shell::gtk
