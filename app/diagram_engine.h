// The diagram engine as the build request's DiagramEngine, for the callers that link it (the
// command line, the diagram module of the web front end). Header only: the build request
// itself never depends on the engine.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app.h"
#include "diagram.h"

namespace pw::app {

// The engine's detail, with what was expected where the engine names only what it met.
inline std::string explained(std::string_view code, std::string detail) {
  if (code != "diagram/unknown-type") return detail;
  const std::size_t label = detail.find(": ");
  const std::size_t start = label == std::string::npos ? 0 : label + 2;
  if (detail.compare(start, std::string::npos, "empty source") == 0) {
    return detail + " (expected a diagram kind such as pie or flowchart)";
  }
  return detail.substr(0, start) + "\"" + detail.substr(start) +
         "\" names no diagram kind (expected one such as pie or flowchart first)";
}

inline DiagramReplacement drawDiagrams(std::string_view containerHtml, std::string_view idPrefix) {
  diagram::RenderOptions options;
  options.idPrefix = std::string(idPrefix);
  diagram::Replaced replaced = diagram::replaceMermaidContainers(containerHtml, options);
  DiagramReplacement out{std::move(replaced.html), {}};
  for (diagram::Diagnostic& d : replaced.warnings) {
    std::string detail = explained(d.code, std::move(d.detail));
    out.warnings.push_back({std::move(d.code), std::move(detail), d.line});
  }
  return out;
}

}  // namespace pw::app
