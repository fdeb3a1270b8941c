// Task items: an item whose first paragraph starts with `[ ]`, `[x]` or `[X]`
// and a space or tab.
#include "block_parser.h"

namespace pw::md::block {

void detectTaskLists(const std::vector<Node*>& items) {
  for (Node* n : items) {
    Node* first = n->firstChild;
    if (!first || first->type != T_PARAGRAPH) continue;
    std::string_view& content = first->stringContent();
    if (content.size() < 4 || content[0] != '[' || content[2] != ']') continue;
    const char mark = content[1];
    if (mark != ' ' && mark != 'x' && mark != 'X') continue;
    std::size_t end = 3;
    while (end < content.size() && (content[end] == ' ' || content[end] == '\t')) ++end;
    if (end == 3) continue;
    n->edit().checked = mark != ' ';
    content.remove_prefix(end);
  }
}

}  // namespace pw::md::block
