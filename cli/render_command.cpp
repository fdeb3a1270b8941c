// `pagewright render`: Markdown in, HTML fragment out.
#include <cstdio>
#include <string>

#include "args.h"
#include "commands.h"
#include "io.h"
#include "md.h"

namespace pw::cli {

int runRender(std::span<const std::string_view> args) {
  md::ParseOptions parseOptions;
  md::RenderOptions renderOptions;
  const OptionSpec options[] = {
      {"--unsafe",
       {},
       "keep raw HTML and links with unsafe schemes",
       [&](std::string_view) { renderOptions.safe = false; }},
      {"--no-tagfilter",
       {},
       "write <script>, <style>, … in raw HTML unchanged",
       [&](std::string_view) { renderOptions.disallowedRawHtml = false; }},
      {"--smart", {}, "curly quotes", [&](std::string_view) { parseOptions.inlines.smart = true; }},
      {"--smart-dashes",
       {},
       "en and em dashes, ellipsis",
       [&](std::string_view) { parseOptions.inlines.smartDashes = true; }},
      {"--sourcepos",
       {},
       "record source positions on inline nodes too",
       [&](std::string_view) { parseOptions.inlines.sourcepos = true; }},
      {"--no-autolink-ext",
       {},
       "no bare www., http(s)://, ftp:// or e-mail links",
       [&](std::string_view) { parseOptions.inlines.extendedAutolinks = false; }},
  };
  ParsedArgs parsed = parseArguments(args, options);
  if (parsed.help) {
    std::string usage =
        "Usage: pagewright render [options] [FILE|-]\n"
        "\n"
        "Reads Markdown (UTF-8) from FILE, or from standard input when FILE is '-' or\n"
        "absent, and writes the HTML fragment to standard output.\n"
        "\n";
    usage += describeOptions(options);
    writeOutput(usage);
    return 0;
  }
  if (parsed.version) {
    writeOutput(std::string(versionLine()) + "\n");
    return 0;
  }
  if (parsed.operands.size() > 1) {
    throw UsageError("render takes one FILE, got '" + std::string(parsed.operands[1]) + "' too");
  }

  std::string input = readInput(parsed.operands.empty() ? "-" : parsed.operands[0]);
  md::Tree tree = md::parse(dropByteOrderMark(input), parseOptions);
  std::string html;
  html.reserve(input.size() + input.size() / 4 + 64);
  md::renderHtml(tree.document, renderOptions, html);
  writeOutput(html);
  return 0;
}

}  // namespace pw::cli
