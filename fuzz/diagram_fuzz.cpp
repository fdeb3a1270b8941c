// Any bytes as a diagram source: the engine must answer with diagnostics, never an
// exception or a crash, and the same source must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the options; the rest is the source.
  static constexpr const char* kThemes[] = {"default", "dark", "forest", "neutral", "base",
                                            "Dark", "", "sepia"};
  pw::diagram::RenderOptions options;
  options.theme = kThemes[data[0] & 7];
  options.fontSize = 4 + (data[0] >> 3);
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);

  const pw::diagram::RenderResult first = pw::diagram::render(source, options);
  const pw::diagram::RenderResult again = pw::diagram::render(source, options);
  if (first.svg != again.svg || first.warnings.size() != again.warnings.size()) __builtin_trap();
  if (first.svg && (first.svg->rfind("<svg", 0) != 0 || !first.svg->ends_with("</svg>"))) {
    __builtin_trap();
  }
  for (const pw::diagram::Diagnostic& d : first.warnings) {
    if (d.code.rfind("diagram/", 0) != 0 || d.line < 0 || d.column < 0) __builtin_trap();
  }

  const std::string page = "<p>x</p><div class=\"mermaid\">" + std::string(source) + "</div>";
  pw::diagram::replaceMermaidContainers(page, options);
  return 0;
}
