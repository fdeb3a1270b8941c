/*
 * Maps extension names to their factories and installs the full bundle in kFullBundle order. An
 * unknown name gives nullptr.
 */
#include "extensions.h"

namespace pw::md::ext {

std::shared_ptr<const Extension> extensionByName(std::string_view name) {
  if (name == "mdFrontmatter") return mdFrontmatter();
  if (name == "mdFootnotes") return mdFootnotes();
  if (name == "mdMath") return mdMath();
  if (name == "mdSubsuper") return mdSubsuper();
  if (name == "mdHighlight") return mdHighlight();
  if (name == "mdEmoji") return mdEmoji();
  if (name == "mdToc") return mdToc();
  if (name == "mdWikilinks") return mdWikilinks();
  if (name == "mdAdmonitions") return mdAdmonitions();
  if (name == "mdMermaid") return mdMermaid();
  return nullptr;
}

Engine& useFullBundle(Engine& engine) {
  // Each name goes through extensionByName. The bundle test checks that calling this twice
  // installs each extension only once.
  for (std::string_view name : kFullBundle) engine.use(extensionByName(name));
  return engine;
}

}  // namespace pw::md::ext
