// One engine fuzzing case: the first two bytes choose options and writers, the
// rest is the document. Shared by the fuzz target and the regression test that
// replays every crash the fuzzer ever found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extensions.h"
#include "md.h"

namespace pw::md::testing {

// Throws only the coded limit error; anything else is a bug.
inline void runEngineFuzzCase(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::uint8_t flags = data[0];
  const std::uint8_t writers = data[1];
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  EngineOptions options;
  options.inlines.smart = flags & 1;
  options.inlines.smartDashes = flags & 2;
  options.inlines.extendedAutolinks = !(flags & 4);
  options.inlines.sourcepos = flags & 8;
  options.render.safe = !(flags & 32);
  options.render.disallowedRawHtml = !(flags & 64);
  options.render.allowDataImage = flags & 128;
  Engine engine = createMd(options);
  if (writers & 1) ext::useFullBundle(engine);
  Tree tree = engine.parse(input);
  std::string html = engine.render(tree);
  if (writers & 2) std::string xml = renderXml(tree.document);
  if (writers & 4) {
    std::string markdown = renderMarkdown(tree.document);
    Tree again = engine.parse(markdown);
  }
}

}  // namespace pw::md::testing
