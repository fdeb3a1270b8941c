/*
 * Decides what to do with a URL a page tries to open, and hands out labels for new windows. parse
 * extracts a lowercased scheme and host by plain string scanning. classify_link compares them with
 * the program's own page scheme and host and a short list of schemes.
 */
#include <algorithm>
#include <cctype>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct ParsedUrl {
  std::string scheme;
  std::string host;
};

// Scheme and host of an absolute URL; an empty scheme when it is not one.
ParsedUrl parse(std::string_view url) {
  ParsedUrl parsed;
  std::size_t colon = url.find(':');
  // A letter must come first and a colon must follow the scheme: "C:\file" gets scheme c and no
  // host, while ":x" and "/a:b" get no scheme.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return parsed;
  }
  std::string_view scheme = url.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    return parsed;
  }
  parsed.scheme = lower(scheme);
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parsed;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t port = authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
  parsed.host = lower(authority.substr(0, port));
  return parsed;
}

}  // namespace

LinkDecision classify_link(std::string_view url) {
  ParsedUrl parsed = parse(url);
  if (parsed.scheme == page_scheme && parsed.host == page_host) return LinkDecision::own_page;
  if (parsed.scheme == "mailto") return LinkDecision::external;
  if (parsed.scheme == "http" || parsed.scheme == "https") {
    // An http or https link without an authority, such as "http:foo", has an empty host and is
    // refused.
    return parsed.host.empty() ? LinkDecision::refuse : LinkDecision::external;
  }
  if (parsed.scheme == "about" || parsed.scheme == "blob" || parsed.scheme == "data") {
    return LinkDecision::stay;
  }
  return LinkDecision::refuse;
}

std::string WindowLabels::next(const std::function<bool(std::string_view)>& in_use) {
  for (;;) {
    // fetch_add gives each call a distinct number; the loop ends once in_use reports the label
    // free.
    std::string label = "doc-" + std::to_string(counter_.fetch_add(1));
    if (!in_use(label)) return label;
  }
}

}  // namespace pw::shell
