/*
 * Turns endpoint templates into URLs: each template is parsed, every placeholder in its normalised
 * text is replaced in both literal and percent-encoded brace form, and the result is parsed again,
 * so a substituted value that breaks the URL is refused.
 */
#include "shell/plugins/updater/endpoint_template.hpp"

#include <utility>

namespace shell::plugins::updater {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not replaced again; in "{{arch}}/{{arch}}" with "x86_64", both occurrences become "x86_64" and
  // the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void fill_placeholder(std::string& text, std::string_view name, std::string_view value) {
  const std::string name_text(name);
  replace_all(text, "{{" + name_text + "}}", value);
  // The parser may have encoded braces in a path, so "{{target}}" there reads
  // "%7B%7Btarget%7D%7D".
  replace_all(text, "%7B%7B" + name_text + "%7D%7D", value);
}

}  // namespace

util::Result<util::Url> fill_endpoint(std::string_view url_template, const UpdatePlatform& platform,
                                      std::string_view running_version) {
  auto parsed = util::parse_url(url_template);
  if (!parsed) {
    return util::Error{"the update endpoint \"" + std::string(url_template) +
                       "\" is not a URL: " + parsed.error()};
  }
  std::string filled = parsed->href();
  fill_placeholder(filled, "target", platform.target);
  fill_placeholder(filled, "arch", platform.arch);
  fill_placeholder(filled, "current_version", running_version);
  auto url = util::parse_url(filled);
  if (!url) {
    return util::Error{"the update endpoint \"" + filled + "\" is not a URL: " + url.error()};
  }
  return url;
}

util::Result<std::vector<util::Url>> fill_endpoints(const std::vector<std::string>& url_templates,
                                                    const UpdatePlatform& platform,
                                                    std::string_view running_version) {
  if (url_templates.empty()) return util::Error{"Updater does not have any endpoints set."};
  std::vector<util::Url> urls;
  for (const std::string& url_template : url_templates) {
    auto url = fill_endpoint(url_template, platform, running_version);
    // The first template that fails ends the loop with its error; no partial list is answered.
    if (!url) return util::Error{url.error()};
    urls.push_back(std::move(*url));
  }
  return urls;
}

}  // namespace shell::plugins::updater
