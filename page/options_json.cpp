// Build options as the web front end sends them: JSON text in, typed options out, with the
// same coded errors and the same order of checks as the typed builder.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "errors.h"
#include "json_context.h"
#include "extensions.h"
#include "option_checks.h"
#include "page.h"

namespace pw::page {
namespace {

using Json = nlohmann::json;

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Returns null both for an absent member and for a non-string, so callers refuse both with one
// test.
const std::string* stringOf(const Json* value) {
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::vector<DocumentEntry> readDocuments(const Json& options) {
  const Json* list = member(options, "documents");
  // Each entry is checked in the order object, path, source, title. The first failure throws with
  // the entry's index, and an empty path is refused like a missing one.
  if (!list || !list->is_array() || list->empty())
    throwBadInput("documents must be a non-empty array", std::nullopt, "documents");
  std::vector<DocumentEntry> documents;
  documents.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    // The index is passed as a double, the type throwBadInput takes for it.
    const auto index = static_cast<double>(i);
    if (!entry.is_object()) throwBadInput("document entry is not an object", index, std::nullopt);
    const std::string* path = stringOf(member(entry, "path"));
    if (!path || path->empty())
      throwBadInput("document.path must be a non-empty string", index, "path");
    const std::string* source = stringOf(member(entry, "source"));
    if (!source) throwBadInput("document.source must be a string", index, "source");
    DocumentEntry document{*path, *source, std::nullopt};
    if (const Json* title = member(entry, "title")) {
      if (!title->is_string())
        throwBadInput("document.title must be a string when present", index, "title");
      document.title = title->get<std::string>();
    }
    documents.push_back(std::move(document));
  }
  return documents;
}

// A string member, or nothing when absent; anything else is refused under `option`.
std::optional<std::string> optionalString(const Json& object, const char* key,
                                          std::string_view option) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  // A member present with the value null is refused as a non-string, not treated as absent.
  if (!value->is_string()) refuseNonString(option, contextValueOf(*value));
  return value->get<std::string>();
}

// An object option: null when absent, refused under its own name when not an object.
const Json* optionalObject(const Json& options, const char* key) {
  const Json* value = member(options, key);
  // The key doubles as the option name in the error.
  if (value && !value->is_object()) refuseOption(key, contextValueOf(*value));
  return value;
}

void readLinks(const Json& options, LinkOptions& links) {
  const Json* object = optionalObject(options, "links");
  if (!object) return;
  if (const Json* external = member(*object, "external")) {
    const std::string* text = stringOf(external);
    // The refusal shows the raw JSON value, a non-string included. *text is reached only after the
    // check passes, since refusals never return.
    if (!text || !isLinkExternal(*text)) refuseOption("links.external", contextValueOf(*external));
    links.external = *text;
  }
  if (const Json* unresolved = member(*object, "unresolved")) {
    const std::string* text = stringOf(unresolved);
    if (!text || !isLinkUnresolved(*text)) refuseOption("links.unresolved", contextValueOf(*unresolved));
    links.unresolved = *text;
  }
  // JSON carries no functions.
  if (const Json* resolve = member(*object, "resolve"))
    refuseOption("links.resolve", contextValueOf(*resolve));
}

std::optional<TocSettings> readToc(const Json& toc) {
  // false turns tables of contents off; true, like any other non-object, is refused.
  if (toc.is_boolean() && !toc.get<bool>()) return std::nullopt;
  if (!toc.is_object()) refuseOption("toc", contextValueOf(toc));
  const md::ContextValue whole = contextValueOf(toc);
  TocSettings settings;
  // Integral numbers only; the ranges are the typed check's business.
  const auto read = [&](const char* key, int& field) {
    const Json* value = member(toc, key);
    if (!value) return;
    if (!value->is_number()) refuseOption("toc", whole);
    const double number = value->get<double>();
    // Fractions and non-finite numbers are refused with the whole toc as context, so
    // {"minLevel":2.5} fails here.
    if (!std::isfinite(number) || std::floor(number) != number) refuseOption("toc", whole);
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // Converting a double outside int's range is undefined, so the value is clamped first. 1e12
    // becomes INT_MAX, which checkToc then refuses as out of range.
    field = static_cast<int>(number < kLow ? kLow : number > kHigh ? kHigh : number);
  };
  // Missing fields keep the defaults 2, 3 and 2.
  read("minLevel", settings.minLevel);
  read("maxLevel", settings.maxLevel);
  read("minHeadings", settings.minHeadings);
  checkToc(settings, whole);
  return settings;
}

Extensions readExtras(const Json& extras) {
  if (!extras.is_array()) refuseExtras(contextValueOf(extras));
  Extensions list;
  list.reserve(extras.size());
  for (const Json& item : extras) {
    // An item may be a name string or an object with a string name. An unknown, missing or
    // non-string name refuses the whole list, and the error shows the list in full.
    const std::string* name = item.is_object() ? stringOf(member(item, "name")) : stringOf(&item);
    auto extension = name ? md::ext::extensionByName(*name) : nullptr;
    if (!extension) refuseExtras(contextValueOf(extras));
    list.push_back(std::move(extension));
  }
  return list;
}

}  // namespace

BuildOptions buildOptionsFromJson(std::string_view json) {
  const Json parsed = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  // Text that is not JSON is bad input. JSON that is not an object is read as an empty one, so it
  // fails next on the missing documents.
  if (parsed.is_discarded())
    throwBadInput("options are not valid JSON", std::nullopt, std::nullopt);
  static const Json kEmpty = Json::object();
  const Json& options = parsed.is_object() ? parsed : kEmpty;

  BuildOptions result;
  // Options are read in this order and the first failure wins: documents, theme, lang, links, toc,
  // extras, then the optional strings and objects.
  result.documents = readDocuments(options);

  if (const Json* theme = member(options, "theme")) {
    const std::string* name = stringOf(theme);
    // A non-string theme is refused showing its JSON value; a string is then checked against the
    // theme list.
    if (!name) refuseTheme(contextValueOf(*theme));
    checkTheme(*name);
    result.theme = *name;
  }
  if (const Json* lang = member(options, "lang")) {
    const std::string* tag = stringOf(lang);
    if (!tag) refuseLang(contextValueOf(*lang));
    checkLang(*tag);
    result.lang = *tag;
  }
  readLinks(options, result.links);
  // An absent toc keeps the default settings; false leaves result.toc empty.
  if (const Json* toc = member(options, "toc")) result.toc = readToc(*toc);
  if (const Json* extras = member(options, "extras")) result.extras = readExtras(*extras);
  result.title = optionalString(options, "title", "title");
  result.css = optionalString(options, "css", "css");
  // Each sub-field is named by its path, e.g. notice.source, in its refusal.
  if (const Json* notice = optionalObject(options, "notice")) {
    result.notice.source = optionalString(*notice, "source", "notice.source");
    result.notice.extra = optionalString(*notice, "extra", "notice.extra");
  }
  if (const Json* labels = optionalObject(options, "labels"))
    result.tocLabel = optionalString(*labels, "toc", "labels.toc");
  if (const Json* classification = optionalObject(options, "classification")) {
    Classification c;
    c.label = optionalString(*classification, "label", "classification.label");
    c.version = optionalString(*classification, "version", "classification.version");
    c.date = optionalString(*classification, "date", "classification.date");
    result.classification = std::move(c);
  }
  return result;
}

}  // namespace pw::page
