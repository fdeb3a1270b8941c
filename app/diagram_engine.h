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

inline DiagramReplacement drawDiagrams(std::string_view containerHtml, std::string_view idPrefix) {
  diagram::RenderOptions options;
  options.idPrefix = std::string(idPrefix);
  diagram::Replaced replaced = diagram::replaceMermaidContainers(containerHtml, options);
  DiagramReplacement out{std::move(replaced.html), {}};
  for (diagram::Diagnostic& d : replaced.warnings) {
    out.warnings.push_back({std::move(d.code), std::move(d.detail), d.line});
  }
  return out;
}

}  // namespace pw::app
