// `pagewright render`: Markdown in, HTML fragment out.
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

#include "args.h"
#include "commands.h"
#include "io.h"
#include "extensions.h"
#include "md.h"

namespace pw::cli {

namespace {

enum class OutputFormat { Html, Xml, Markdown };

OutputFormat parseFormat(std::string_view value) {
  if (value == "html") return OutputFormat::Html;
  if (value == "xml") return OutputFormat::Xml;
  if (value == "markdown") return OutputFormat::Markdown;
  throw UsageError("--to takes html, xml or markdown, got '" + std::string(value) + "'");
}

// "footnotes" and "mdFootnotes" both name the footnotes extension.
std::shared_ptr<const md::Extension> extensionNamed(std::string_view name) {
  for (std::string_view full : md::ext::kFullBundle) {
    std::string_view shortName = full.substr(2);
    bool same = name.size() == shortName.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(shortName[i]));
    }
    if (same || name == full) return md::ext::extensionByName(full);
  }
  return nullptr;
}

// Extensions in the order the list names them; "all" is the full bundle, "none" nothing.
std::vector<std::shared_ptr<const md::Extension>> parseExtensionList(std::string_view list) {
  std::vector<std::shared_ptr<const md::Extension>> out;
  if (list == "none") return out;
  if (list == "all") {
    for (std::string_view full : md::ext::kFullBundle) out.push_back(md::ext::extensionByName(full));
    return out;
  }
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string_view name = list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                : comma - start);
    auto extension = extensionNamed(name);
    if (!extension) throw UsageError("unknown extension '" + std::string(name) + "'");
    out.push_back(std::move(extension));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

int runRender(std::span<const std::string_view> args) {
  md::EngineOptions engineOptions;
  // Whole books are fine on the command line; depth and URL limits still guard.
  engineOptions.maxNodes = md::kUnlimited;
  md::InlineOptions& inlineOptions = engineOptions.inlines;
  md::RenderOptions& renderOptions = engineOptions.render;
  OutputFormat format = OutputFormat::Html;
  std::vector<std::shared_ptr<const md::Extension>> extensions;
  const OptionSpec options[] = {
      {"--unsafe",
       {},
       "keep raw HTML and links with unsafe schemes",
       [&](std::string_view) { renderOptions.safe = false; }},
      {"--no-tagfilter",
       {},
       "write <script>, <style>, … in raw HTML unchanged",
       [&](std::string_view) { renderOptions.disallowedRawHtml = false; }},
      {"--smart", {}, "curly quotes", [&](std::string_view) { inlineOptions.smart = true; }},
      {"--smart-dashes",
       {},
       "en and em dashes, ellipsis",
       [&](std::string_view) { inlineOptions.smartDashes = true; }},
      {"--sourcepos",
       {},
       "record source positions on inline nodes too",
       [&](std::string_view) { inlineOptions.sourcepos = true; }},
      {"--no-autolink-ext",
       {},
       "no bare www., http(s)://, ftp:// or e-mail links",
       [&](std::string_view) { inlineOptions.extendedAutolinks = false; }},
      {"--to",
       "FORMAT",
       "html (default), xml or markdown",
       [&](std::string_view v) { format = parseFormat(v); }},
      {"--extensions",
       "LIST",
       "comma-separated: frontmatter, footnotes, math, subsuper, highlight, emoji, toc, "
       "wikilinks, admonitions, mermaid; or all, or none (default)",
       [&](std::string_view v) { extensions = parseExtensionList(v); }},
  };
  constexpr std::string_view kUsage =
      "Usage: pagewright render [options] [FILE|-]\n"
      "\n"
      "Reads Markdown (UTF-8) from FILE, or from standard input when FILE is '-' or\n"
      "absent, and writes the HTML fragment to standard output.\n"
      "\n";
  ParsedArgs parsed = parseArguments(args, options);
  if (answeredHelpOrVersion(parsed, kUsage, options)) return 0;

  md::Engine engine = md::createMd(engineOptions);
  for (const auto& extension : extensions) engine.use(extension);

  Input input(singleInput(parsed, "render"));
  md::Tree tree = engine.parse(dropByteOrderMark(input.text()));
  switch (format) {
    case OutputFormat::Html:
      if (extensions.empty()) {
        // Nothing rewrites the finished HTML, so it can go out in pieces.
        md::renderHtml(tree.document, renderOptions, writePiece);
        writeOutput({});
      } else {
        writeOutput(engine.render(tree));
      }
      break;
    case OutputFormat::Xml:
      writeOutput(md::renderXml(tree.document));
      break;
    case OutputFormat::Markdown:
      writeOutput(md::renderMarkdown(tree.document));
      break;
  }
  return 0;
}

}  // namespace pw::cli
