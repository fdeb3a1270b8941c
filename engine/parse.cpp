/*
 * Builds the block tree with parseBlocks, whose callback runs one shared InlineParser over each
 * block with the reference map and flags.
 */
#include "md.h"

namespace pw::md {

Tree parse(std::string_view input, const ParseOptions& options) {
  InlineParser inlines(options.inlines);
  InlineFlags flags = options.flags;
  return parseBlocks(input, BlockOptions{options.maxDepth},
                     [&](Tree& tree, Node* block, const RefMap& refmap) {
                       inlines.parse(tree, block, refmap, flags);
                     });
}

}  // namespace pw::md
