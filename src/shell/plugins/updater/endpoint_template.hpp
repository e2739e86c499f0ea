#pragma once
// Update endpoints are URL templates: "{{target}}", "{{arch}}" and
// "{{current_version}}" stand for the platform and the running version.

#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/update_platform.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

// Parses the template, fills the placeholders of its parsed form (where the
// URL parser has percent-encoded the braces of a path, and kept those of a
// query) and parses the result.
util::Result<util::Url> fill_endpoint(std::string_view url_template, const UpdatePlatform& platform,
                                      std::string_view running_version);

// Every template filled, in their order; an empty list or any template that is
// no URL refuses the lot.
util::Result<std::vector<util::Url>> fill_endpoints(const std::vector<std::string>& url_templates,
                                                    const UpdatePlatform& platform,
                                                    std::string_view running_version);

}  // namespace shell::plugins::updater
