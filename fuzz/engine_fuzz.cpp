// Parse + render any bytes under every option combination chosen by the first byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "md.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint8_t flags = data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  pw::md::ParseOptions parseOptions;
  parseOptions.inlines.smart = flags & 1;
  parseOptions.inlines.smartDashes = flags & 2;
  parseOptions.inlines.extendedAutolinks = !(flags & 4);
  parseOptions.inlines.sourcepos = flags & 8;
  parseOptions.flags.math = flags & 16;
  pw::md::RenderOptions renderOptions;
  renderOptions.safe = !(flags & 32);
  renderOptions.disallowedRawHtml = !(flags & 64);
  renderOptions.allowDataImage = flags & 128;
  try {
    pw::md::Tree tree = pw::md::parse(input, parseOptions);
    std::string html = pw::md::renderHtml(tree.document, renderOptions);
    (void)html;
  } catch (const pw::md::MdError& e) {
    if (e.code() != "md/limit-exceeded") __builtin_trap();
  }
  return 0;
}
