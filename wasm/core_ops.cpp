// The core module's operations: page builder, themes, sanitiser, Markdown engine and the
// converter's build request.
#include <array>

#include "app.h"
#include "boundary.h"
#include "errors.h"
#include "extensions.h"
#include "json_io.h"
#include "option_checks.h"

namespace pw::wasm {
namespace {

// ---------------------------------------------------------------------------
// Page builder

std::string pageBuild(std::string_view request) {
  // The options go to the page builder's own JSON reader as sent, so that every type check
  // and its error are the builder's.
  const page::BuildResult result = page::build(page::buildOptionsFromJson(request));
  // Each rendered document keeps its HTML here, unlike the converter's build request further down,
  // which leaves it out.
  Out documents = Out::array();
  for (const page::RenderedDocument& d : result.documents) documents.push_back(renderedJson(d));
  return dump({{"html", result.html},
               {"documents", std::move(documents)},
               {"warnings", warningsJson(result.warnings)}});
}

// Reads the entry for renderFragment. Path must be a non-empty string and source a string. Title
// is optional but must be a string when present. Each failure goes through the builder's bad-input
// error naming the field, so `answer` turns it into an error object.
page::DocumentEntry fragmentEntry(const Json* entry) {
  if (!entry || !entry->is_object())
    page::throwBadInput("document entry is not an object", std::nullopt, std::nullopt);
  const std::string* path = stringOf(member(*entry, "path"));
  if (!path || path->empty())
    page::throwBadInput("document.path must be a non-empty string", std::nullopt, "path");
  const std::string* source = stringOf(member(*entry, "source"));
  if (!source) page::throwBadInput("document.source must be a string", std::nullopt, "source");
  // Title starts unset, so an absent title stays distinct from an empty one.
  page::DocumentEntry out{*path, *source, std::nullopt};
  if (const Json* title = member(*entry, "title")) {
    if (!title->is_string())
      page::throwBadInput("document.title must be a string when present", std::nullopt, "title");
    out.title = title->get<std::string>();
  }
  return out;
}

// The fragment's options, checked in the builder's order: extras, links, reserved ids.
page::FragmentOptions fragmentOptions(const Json* options) {
  page::FragmentOptions out;
  // Missing or non-object options give the default fragment options without any error.
  if (!options || !options->is_object()) return out;
  if (const Json* extras = member(*options, "extras")) {
    // A non-array extras is refused with the whole value as context, and so is an array holding
    // any name that extensionByName does not resolve.
    if (!extras->is_array()) page::refuseExtras(page::contextValueOf(*extras));
    page::Extensions list;
    for (const Json& item : *extras) {
      // An item may be a bare name or an object with a string name; any other item leaves name
      // null and is refused below.
      const std::string* name = item.is_object() ? stringOf(member(item, "name")) : stringOf(&item);
      auto extension = name ? md::ext::extensionByName(*name) : nullptr;
      if (!extension) page::refuseExtras(page::contextValueOf(*extras));
      list.push_back(std::move(extension));
    }
    out.extras = std::move(list);
  }
  if (const Json* links = member(*options, "links")) {
    if (!links->is_object()) page::refuseOption("links", page::contextValueOf(*links));
    // Reads one string member of links and checks it with the given predicate. An absent key keeps
    // the default. A non-string or invalid value is refused under its dotted option name, such as
    // links.external.
    const auto choice = [&](const char* key, const char* option, bool (*valid)(std::string_view),
                            std::string& field) {
      const Json* value = member(*links, key);
      if (!value) return;
      const std::string* text = stringOf(value);
      if (!text || !valid(*text)) page::refuseOption(option, page::contextValueOf(*value));
      field = *text;
    };
    choice("external", "links.external", page::isLinkExternal, out.links.external);
    choice("unresolved", "links.unresolved", page::isLinkUnresolved, out.links.unresolved);
    // JSON carries no functions.
    if (const Json* resolve = member(*links, "resolve"))
      page::refuseOption("links.resolve", page::contextValueOf(*resolve));
  }
  if (const Json* reserved = member(*options, "reservedIds")) {
    // `strings` gives nothing when the value is not a list of strings, which becomes the builder's
    // reservedIds error with its own message.
    const auto ids = strings(reserved);
    if (!ids)
      page::throwBadOption("reservedIds", page::contextValueOf(*reserved),
                           "\"reservedIds\" must be an iterable of strings");
    // The ids are added to whatever the default options already hold.
    out.reservedIds.insert(ids->begin(), ids->end());
  }
  if (const Json* id = member(*options, "id")) {
    // id and idPrefix must be strings when given; anything else is refused as a non-string with
    // the value as context.
    if (!id->is_string()) page::refuseNonString("id", page::contextValueOf(*id));
    out.id = id->get<std::string>();
  }
  if (const Json* prefix = member(*options, "idPrefix")) {
    if (!prefix->is_string()) page::refuseNonString("idPrefix", page::contextValueOf(*prefix));
    out.idPrefix = prefix->get<std::string>();
  }
  return out;
}

// The entry is checked before the options are read, so a bad entry is reported even when the
// options are bad too.
std::string renderFragment(std::string_view request) {
  const Json r = parseRequest(request);
  const page::DocumentEntry entry = fragmentEntry(member(r, "entry"));
  return dump(renderedJson(page::renderFragment(entry, fragmentOptions(member(r, "options")))));
}

// ---------------------------------------------------------------------------
// Themes

std::string themeCss(std::string_view request) {
  const Json r = parseRequest(request);
  const Json* theme = member(r, "theme");
  std::string name = "auto";
  // A missing theme means auto, and a non-string one is passed on as its JSON text (3 becomes
  // "3"), so page::css decides on every name it gets.
  if (theme) name = theme->is_string() ? theme->get<std::string>() : theme->dump();
  return dump({{"css", page::css(name)}});
}

// The request is ignored; the names come from page::THEMES in its order.
std::string themes(std::string_view) {
  Out list = Out::array();
  for (std::string_view name : page::THEMES) list.push_back(name);
  return dump({{"themes", std::move(list)}});
}

// ---------------------------------------------------------------------------
// Sanitiser

using NameSet = std::set<std::string, std::less<>>;

// Turns a list of strings into a set, or gives nothing when `strings` gives nothing, so an unset
// allowlist stays distinct from an empty one.
std::optional<NameSet> nameSet(const Json* value) {
  auto list = strings(value);
  if (!list) return std::nullopt;
  return NameSet(list->begin(), list->end());
}

page::SanitizeOptions sanitizeOptions(const Json* options) {
  page::SanitizeOptions out;
  if (!options || !options->is_object()) return out;
  // An allowedTags that is not a list of strings leaves the tag allowlist unset instead of
  // failing.
  out.allowedTags = nameSet(member(*options, "allowedTags"));
  if (const Json* attributes = member(*options, "allowedAttributes");
      attributes && attributes->is_object()) {
    // Any object, even an empty one, sets the attribute map; a tag whose value is not a list of
    // strings is skipped, not refused.
    out.allowedAttributes.emplace();
    for (const auto& [tag, names] : attributes->items()) {
      if (auto set = nameSet(&names)) (*out.allowedAttributes)[tag] = std::move(*set);
    }
  }
  out.urlSchemes = strings(member(*options, "urlSchemes"));
  // When missing, allowDataImage defaults to off and dropDangerousContent to on.
  out.allowDataImage = flag(*options, "allowDataImage", false);
  out.dropDangerousContent = flag(*options, "dropDangerousContent", true);
  return out;
}

std::string sanitizeHtml(std::string_view request) {
  const Json r = parseRequest(request);
  const std::string* html = stringOf(member(r, "html"));
  // A missing or non-string html answers an empty string; the options are read only when html is a
  // string.
  return dump({{"html", html ? page::sanitizeHtml(*html, sanitizeOptions(member(r, "options")))
                             : std::string()}});
}

std::string isSafeUrl(std::string_view request) {
  const Json r = parseRequest(request);
  const std::string* url = stringOf(member(r, "url"));
  const auto schemes = strings(member(r, "schemes"));
  // Only an exact false refuses every data: address.
  const Json* picture = member(r, "allowDataImage");
  const std::optional<bool> allowDataImage =
      picture && picture->is_boolean() && !picture->get<bool>() ? std::optional(false)
                                                                : std::nullopt;
  // A missing or non-string url is never safe; schemes are passed only when they form a list of
  // strings, otherwise as null.
  const bool safe = url && page::isSafeUrl(*url, schemes ? &*schemes : nullptr, allowDataImage);
  return dump({{"safe", safe}});
}

std::string defaultAllowlist(std::string_view) {
  const page::Allowlist& list = page::defaultAllowlist();
  Out attributes = Out::object();
  // Each tag's attribute names become an array under that tag's key.
  for (const auto& [tag, names] : list.attributes) attributes[tag] = names;
  return dump({{"tags", list.tags}, {"attributes", std::move(attributes)},
               {"urlSchemes", list.urlSchemes}});
}

// ---------------------------------------------------------------------------
// Markdown engine

// A limit as JavaScript hands it over; anything but a number takes the default (NaN does).
double limit(const Json& options, const char* key, double fallback) {
  // For example, maxDepth sent as "5" keeps the engine's default.
  return number(member(options, key)).value_or(fallback);
}

// Options that are absent or not an object keep every engine default. Safe, disallowedRawHtml and
// extendedAutolinks default to on, and the other flags to off.
md::EngineOptions engineOptions(const Json* options) {
  md::EngineOptions out;
  if (!options || !options->is_object()) return out;
  const Json& o = *options;
  out.inlines.smart = flag(o, "smart", false);
  out.inlines.smartDashes = flag(o, "smartDashes", false);
  // On unless exactly false.
  out.inlines.extendedAutolinks = flag(o, "extendedAutolinks", true);
  out.inlines.sourcepos = flag(o, "sourcepos", false);
  out.maxDepth = limit(o, "maxDepth", out.maxDepth);
  out.maxNodes = limit(o, "maxNodes", out.maxNodes);
  out.maxUrlLength = limit(o, "maxUrlLength", out.maxUrlLength);
  out.render.safe = flag(o, "safe", true);
  out.render.allowDataImage = flag(o, "allowDataImage", false);
  // softbreak is taken only when it is a string; otherwise the renderer's default stays.
  if (const std::string* softbreak = stringOf(member(o, "softbreak"))) out.render.softbreak = *softbreak;
  out.render.disallowedRawHtml = flag(o, "disallowedRawHtml", true);
  out.sanitize = flag(o, "sanitize", false);
  if (out.sanitize) {
    // The sanitiser options are read once, only when sanitize is set, and captured by value, so
    // every sanitising call of this engine reuses them.
    out.sanitizer = [opts = sanitizeOptions(member(o, "sanitizeOpts"))](std::string_view html) {
      return page::sanitizeHtml(html, opts);
    };
  }
  return out;
}

std::string mdRender(std::string_view request) {
  const Json r = parseRequest(request);
  const std::string* source = stringOf(member(r, "source"));
  // A non-string source is refused with a type word in the manner of JavaScript's typeof. Absent
  // is undefined. Null, arrays and objects are object. Numbers and booleans are named as such.
  if (!source) {
    const Json* value = member(r, "source");
    const char* type = !value || value->is_null() ? (value ? "object" : "undefined")
                       : value->is_number()       ? "number"
                       : value->is_boolean()      ? "boolean"
                                                  : "object";
    throw md::ContractError("md/parse-not-string",
                            std::string("md.parse: expected a string, got ") + type,
                            {{"gotType", std::string(type)}});
  }
  // The engine lives only for this request, so the extensions added below stay with this call.
  md::Engine engine = md::createMd(engineOptions(member(r, "options")));
  if (const Json* extensions = member(r, "extensions"); extensions && extensions->is_array()) {
    for (const Json& name : *extensions) {
      // A name the core does not know is not an extension at all.
      auto extension = name.is_string() ? md::ext::extensionByName(name.get<std::string>()) : nullptr;
      engine.use(std::move(extension));
    }
  }
  const std::string* to = stringOf(member(r, "to"));
  // Markdown output is rendered straight from the source, while xml and html first parse it into a
  // tree; any other or missing `to` gives HTML.
  if (to && *to == "markdown") return dump({{"markdown", engine.renderMarkdown(*source)}});
  md::Tree tree = engine.parse(*source);
  if (to && *to == "xml") return dump({{"xml", md::renderXml(tree.document)}});
  return dump({{"html", engine.render(tree)}});
}

// ---------------------------------------------------------------------------
// The converter's build request

std::string text(const Json& object, const char* key) {
  // Absent or non-string members read as the empty string, so these fields never raise a type
  // error.
  const std::string* value = stringOf(member(object, key));
  return value ? *value : std::string();
}

// Missing or non-array documents give an empty list; each entry becomes a path and source pair,
// with a non-string field left empty.
std::vector<app::Document> documents(const Json& request) {
  std::vector<app::Document> out;
  const Json* list = member(request, "documents");
  if (!list || !list->is_array()) return out;
  out.reserve(list->size());
  for (const Json& d : *list) out.push_back({text(d, "path"), text(d, "source")});
  return out;
}

app::BuildSettings settings(const Json* options) {
  app::BuildSettings out;
  if (!options || !options->is_object()) return out;
  const Json& o = *options;
  out.theme = text(o, "theme");
  out.title = text(o, "title");
  out.lang = text(o, "lang");
  out.tocLabel = text(o, "tocLabel");
  // classification is read only when it is an object; otherwise its fields keep their defaults.
  if (const Json* c = member(o, "classification"); c && c->is_object()) {
    out.classification.label = text(*c, "label");
    out.classification.version = text(*c, "version");
    out.classification.date = text(*c, "date");
  }
  const Json* toc = member(o, "toc");
  // The table of contents stays on unless toc is exactly false; toc: 0 or "no" still keeps it.
  out.toc = !(toc && toc->is_boolean() && !toc->get<bool>());
  out.css = text(o, "css");
  return out;
}

// {"outcome": …} without the diagram pass, which belongs to the diagram module. The outcome
// sits one level down so that its failure is never taken for an error of the call.
std::string buildRequest(std::string_view request) {
  const Json r = parseRequest(request);
  const app::BuildOutcome outcome = app::build(documents(r), settings(member(r, "options")));
  // A failed build is a normal answer with ok false and the build's code and message, so `answer`
  // never sees an exception for it.
  if (!outcome.ok) {
    return dump({{"outcome",
                  {{"ok", false},
                   {"error",
                    {{"code", outcome.error.code}, {"message", outcome.error.message}}}}}});
  }
  // Each document's HTML is already in the page; sent twice, a long document would double the
  // answer that the page must decode at every rebuild.
  Out rendered = Out::array();
  for (const page::RenderedDocument& d : outcome.documents)
    rendered.push_back(renderedJson(d, DocumentHtml::leftOut));
  // fileName is sent only with a successful outcome.
  return dump({{"outcome",
                {{"ok", true},
                 {"html", outcome.html},
                 {"documents", std::move(rendered)},
                 {"warnings", warningsJson(outcome.warnings)},
                 {"fileName", outcome.fileName}}}});
}

std::string fileName(std::string_view request) {
  const Json r = parseRequest(request);
  // The file name uses the request's top-level title, not one from options.
  return dump({{"fileName", app::fileName(documents(r), text(r, "title"))}});
}

std::string holdsDiagram(std::string_view request) {
  return dump({{"holdsDiagram", app::holdsDiagram(documents(parseRequest(request)))}});
}

std::string widthCss(std::string_view request) {
  // A missing or non-string width reaches app::widthCss as the empty string.
  return dump({{"css", app::widthCss(text(parseRequest(request), "width"))}});
}

std::string diagramCss(std::string_view request) {
  return dump({{"css", app::diagramCss(documents(parseRequest(request)))}});
}

std::string tocLabel(std::string_view request) {
  const Json r = parseRequest(request);
  // Both languages read as the empty string when missing or not strings.
  return dump({{"label", app::tocLabel(text(r, "pageLang"), text(r, "interfaceLang"))}});
}

// `find` scans this table from the front, so if a name were repeated the first entry would win; a
// name absent here answers the unknown-operation error.
constexpr std::array kOperations = {
    NamedOperation{"page_build", pageBuild},
    NamedOperation{"render_fragment", renderFragment},
    NamedOperation{"theme_css", themeCss},
    NamedOperation{"themes", themes},
    NamedOperation{"sanitize_html", sanitizeHtml},
    NamedOperation{"is_safe_url", isSafeUrl},
    NamedOperation{"default_allowlist", defaultAllowlist},
    NamedOperation{"md_render", mdRender},
    NamedOperation{"build_request", buildRequest},
    NamedOperation{"file_name", fileName},
    NamedOperation{"holds_diagram", holdsDiagram},
    NamedOperation{"width_css", widthCss},
    NamedOperation{"diagram_css", diagramCss},
    NamedOperation{"toc_label", tocLabel},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run of the program.
std::span<const NamedOperation> coreOperations() { return kOperations; }

}  // namespace pw::wasm
