/*
 * Scans HTML text for tags and reports each attribute that has a value, with the value's offsets
 * into the text so callers can splice it in place. A tag begins at '<' followed by a letter, digit
 * or hyphen. Its extent is the next '>' after the name, and every later scan stays below that
 * offset.
 */
#include "attributes.h"

#include "ascii.h"

namespace pw::page {
namespace {

bool isTagNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
bool isAttributeNameChar(char c) {
  return isTagNameChar(c) || c == '_' || c == ':' || c == '.';
}

}  // namespace

void forEachAttribute(std::string_view html, const std::function<void(const TagAttribute&)>& visit) {
  for (std::size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
    std::size_t i = lt + 1;
    // '<' followed by '/', '!' or a space starts no tag here, so end tags yield no attributes.
    if (i >= html.size() || !isTagNameChar(html[i])) continue;
    while (i < html.size() && isTagNameChar(html[i])) ++i;
    const std::string_view tag = html.substr(lt + 1, i - lt - 1);
    const std::size_t gt = html.find('>', i);
    // Once no '>' is left, no later tag could be complete, so the scan stops.
    if (gt == std::string_view::npos) break;
    while (i < gt) {
      if (!isAttributeNameChar(html[i])) {
        ++i;
        continue;
      }
      const std::size_t nameStart = i;
      while (i < gt && isAttributeNameChar(html[i])) ++i;
      const std::string_view name = html.substr(nameStart, i - nameStart);
      std::size_t j = i;
      while (j < gt && ascii::isSpace(html[j])) ++j;
      // A name without '=' is skipped; scanning resumes right after it.
      if (j >= gt || html[j] != '=') continue;
      ++j;
      while (j < gt && ascii::isSpace(html[j])) ++j;
      // `quote` is 0 for an unquoted value, which then ends at white space or at the tag's '>'.
      const char quote = j < gt && (html[j] == '"' || html[j] == '\'') ? html[j] : 0;
      const std::size_t valueStart = quote ? j + 1 : j;
      std::size_t valueEnd = valueStart;
      while (valueEnd < gt && (quote ? html[valueEnd] != quote : !ascii::isSpace(html[valueEnd]))) {
        ++valueEnd;
      }
      // Steps past the closing quote. If the quote never closes before '>', the value runs to the
      // '>'.
      i = quote && valueEnd < gt ? valueEnd + 1 : valueEnd;
      visit({tag, name, valueStart, valueEnd});
    }
    // Resumes after this tag's '>', since the loop's next find starts at lt + 1.
    lt = gt;
  }
}

}  // namespace pw::page
