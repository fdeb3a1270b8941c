// The diagram module's operations: the engine's four members and the converter's diagram
// pass over a built page.
#include <array>

#include "app.h"
#include "diagram_engine.h"
#include "boundary.h"
#include "diagram.h"
#include "json_io.h"

namespace pw::wasm {
namespace {

Out diagnosticsJson(const diagram::Diagnostics& warnings) {
  Out list = Out::array();
  for (const diagram::Diagnostic& d : warnings) {
    list.push_back(
        {{"code", d.code}, {"line", d.line}, {"column", d.column}, {"detail", d.detail}});
  }
  return list;
}

// The source as the engine's callers convert it: absent or null is the empty text.
std::string source(const Json& request) {
  const Json* value = member(request, "source");
  if (!value || value->is_null()) return {};
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// Unknown fields are ignored; a field of the wrong type counts as not given, except the
// id prefix, which is judged as text and warned about like any bad prefix.
diagram::RenderOptions renderOptions(const Json* options) {
  diagram::RenderOptions out;
  if (!options || !options->is_object()) return out;
  const Json& o = *options;
  if (const Json* limits = member(o, "limits"); limits && limits->is_object()) {
    out.limits.maxSourceBytes = number(member(*limits, "maxSourceBytes"));
    out.limits.maxNodes = number(member(*limits, "maxNodes"));
    out.limits.maxEdges = number(member(*limits, "maxEdges"));
  }
  if (const Json* prefix = member(o, "idPrefix"); prefix && !prefix->is_null()) {
    out.idPrefix = prefix->is_string() ? prefix->get<std::string>() : prefix->dump();
  }
  out.fontSize = number(member(o, "fontSize"));
  if (const std::string* theme = stringOf(member(o, "theme"))) out.theme = *theme;
  if (const std::string* title = stringOf(member(o, "title"))) out.title = *title;
  return out;
}

std::string render(std::string_view request) {
  const Json r = parseRequest(request);
  const diagram::RenderResult result =
      diagram::render(source(r), renderOptions(member(r, "options")));
  return dump({{"svg", result.svg ? Out(*result.svg) : Out(nullptr)},
               {"family", result.family ? Out(*result.family) : Out(nullptr)},
               {"warnings", diagnosticsJson(result.warnings)}});
}

std::string detect(std::string_view request) {
  const std::optional<std::string> family = diagram::detect(source(parseRequest(request)));
  return dump({{"family", family ? Out(*family) : Out(nullptr)}});
}

std::string families(std::string_view) {
  Out list = Out::array();
  for (std::string_view name : diagram::families()) list.push_back(name);
  return dump({{"families", std::move(list)}});
}

std::string replaceContainers(std::string_view request) {
  const Json r = parseRequest(request);
  const std::string* html = stringOf(member(r, "html"));
  const diagram::Replaced replaced = diagram::replaceMermaidContainers(
      html ? *html : std::string(), renderOptions(member(r, "options")));
  return dump({{"html", replaced.html}, {"warnings", diagnosticsJson(replaced.warnings)}});
}

// {html, paths} of a built page → {html, warnings}: its diagram blocks drawn.
std::string diagramPass(std::string_view request) {
  const Json r = parseRequest(request);
  const std::string* html = stringOf(member(r, "html"));
  std::vector<std::string> paths = strings(member(r, "paths")).value_or(std::vector<std::string>{});
  std::vector<page::Warning> warnings;
  std::string page = app::diagramPass(html ? *html : std::string(), paths, app::drawDiagrams, warnings);
  return dump({{"html", std::move(page)}, {"warnings", warningsJson(warnings)}});
}

constexpr std::array kOperations = {
    NamedOperation{"diagram_render", render},
    NamedOperation{"diagram_detect", detect},
    NamedOperation{"diagram_families", families},
    NamedOperation{"diagram_replace", replaceContainers},
    NamedOperation{"diagram_pass", diagramPass},
};

}  // namespace

std::span<const NamedOperation> diagramOperations() { return kOperations; }

}  // namespace pw::wasm
