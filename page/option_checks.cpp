/*
 * Holds the option predicates and the checks that turn a failing predicate into a refusal. Every
 * refusal ends in throwBadOption with the option name, the offending value and a fixed message, so
 * it never returns.
 */
#include "option_checks.h"

#include <string>

#include "errors.h"

namespace pw::page {
namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

md::RawJson tocAsJson(const TocSettings& toc) {
  // With the defaults this gives {"minLevel":2,"maxLevel":3,"minHeadings":2}.
  return {"{\"minLevel\":" + std::to_string(toc.minLevel) +
          ",\"maxLevel\":" + std::to_string(toc.maxLevel) +
          ",\"minHeadings\":" + std::to_string(toc.minHeadings) + "}"};
}

}  // namespace

bool isTheme(std::string_view theme) {
  for (auto name : THEMES)
    if (name == theme) return true;
  return false;
}

bool isLanguageTag(std::string_view tag) {
  std::size_t i = 0;
  while (i < tag.size() && isAsciiLetter(tag[i])) ++i;
  // The first part is 2 or 3 ASCII letters, followed by any number of '-' parts of 1 to 8 letters
  // or digits. 'en' and 'en-GB' pass; 'e', 'engl', 'en-' and 'en_GB' fail.
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-') return false;
    const std::size_t start = ++i;
    while (i < tag.size() && isAsciiAlnum(tag[i])) ++i;
    if (i == start || i - start > 8) return false;
  }
  return true;
}

bool isLinkExternal(std::string_view value) {
  return value == "new-tab" || value == "same-tab";
}

bool isLinkUnresolved(std::string_view value) {
  return value == "neutralise" || value == "keep";
}

void checkTheme(std::string_view theme) {
  if (!isTheme(theme)) refuseTheme(std::string(theme));
}

void checkLang(std::string_view lang) {
  if (!isLanguageTag(lang)) refuseLang(std::string(lang));
}

void checkToc(const TocSettings& toc, const md::ContextValue& got) {
  const auto isLevel = [](int level) { return level >= 1 && level <= 6; };
  // Any value out of range gets the generic 'invalid option' message. Only well-ranged but
  // inverted levels, such as minLevel 4 with maxLevel 2, get the ordering message.
  if (!isLevel(toc.minLevel) || !isLevel(toc.maxLevel) || toc.minHeadings < 0)
    refuseOption("toc", got);
  if (toc.minLevel > toc.maxLevel)
    throwBadOption("toc", got, "\"toc.minLevel\" must be <= \"toc.maxLevel\"");
}

void checkToc(const TocSettings& toc) {
  checkToc(toc, tocAsJson(toc));
}

void checkLinks(const LinkOptions& links) {
  // external is checked before unresolved, so when both are bad the error names links.external.
  if (!isLinkExternal(links.external)) refuseOption("links.external", links.external);
  if (!isLinkUnresolved(links.unresolved)) refuseOption("links.unresolved", links.unresolved);
}

void refuseTheme(md::ContextValue got) {
  throwBadOption("theme", std::move(got), "unknown theme (expected light | dark | auto)");
}

void refuseLang(md::ContextValue got) {
  throwBadOption("lang", std::move(got), "\"lang\" must be a BCP 47-like language tag");
}

void refuseOption(std::string_view option, md::ContextValue got) {
  throwBadOption(option, std::move(got), "invalid option \"" + std::string(option) + "\"");
}

void refuseNonString(std::string_view option, md::ContextValue got) {
  throwBadOption(option, std::move(got), "\"" + std::string(option) + "\" must be a string");
}

void refuseExtras(md::ContextValue got) {
  throwBadOption("extras", std::move(got), "\"extras\" must be an array of { name, install }");
}

}  // namespace pw::page
