/*
 * Builds the inline script that lets one page hold several documents: the ids are written as a
 * JavaScript array of JSON strings, followed by a fixed body that shows the article matching the
 * location hash and hides the others. The body also marks the matching navigation item active,
 * scrolls to a heading anchor or to the top, and opens or closes the navigation from its toggle
 * button. It routes once on load and again on each hashchange.
 */
#include "routing_script.h"

#include <cstdio>

namespace pw::page {
namespace {

// A JSON string that cannot end a script element: "<" is always escaped.
void appendJsonString(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<' || static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The document whose article shows: the hash's own id, the id before the first
// "--" of a heading anchor, else the first document.
constexpr std::string_view kScriptBody = R"(  function current(hash) {
    if (ids.indexOf(hash) >= 0) return hash;
    var cut = hash.indexOf("--");
    if (cut > 0 && ids.indexOf(hash.slice(0, cut)) >= 0) return hash.slice(0, cut);
    return ids[0];
  }
  function route() {
    var hash = location.hash.slice(1);
    var id = current(hash);
    var articles = document.querySelectorAll("article.md-doc");
    for (var i = 0; i < articles.length; i++) articles[i].hidden = articles[i].id !== id;
    var items = document.querySelectorAll(".md-nav-item");
    for (var j = 0; j < items.length; j++) {
      items[j].classList.toggle("active", items[j].getAttribute("data-doc") === id);
    }
    var target = hash && hash !== id ? document.getElementById(hash) : null;
    if (target) target.scrollIntoView();
    else window.scrollTo(0, 0);
  }
  var toggle = document.getElementById("md-nav-toggle");
  if (toggle) {
    toggle.addEventListener("click", function () {
      document.body.classList.toggle("md-nav-open");
    });
  }
  window.addEventListener("hashchange", route);
  route();
})();
)";

}  // namespace

std::string routingScript(const std::vector<std::string>& ids) {
  std::string script = "(function () {\n  \"use strict\";\n  var ids = [";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) script += ", ";
    appendJsonString(ids[i], script);
  }
  script += "];\n";
  script += kScriptBody;
  return script;
}

}  // namespace pw::page
