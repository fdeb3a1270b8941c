// The flowchart's lexical layer: statements, links, node references and attribute blocks,
// all read as views into the body. Internal to the flowchart parser.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/flowchart/parse.h"

namespace pw::diagram::flowchart::syntax {

inline constexpr std::size_t npos = std::string_view::npos;

// One statement of the body, trimmed, with the byte offset of its first character.
struct Statement {
  std::string_view text;
  std::size_t offset = 0;
};
// Split at line ends and at `;` outside brackets and edge labels; `%%` comments removed;
// quoted strings, `@{…}` blocks and `accDescr {…}` kept whole; empty statements dropped.
std::vector<Statement> split(std::string_view body);

// `find` over one text that remembers its last answer for each needle, so that many
// openings on one line that never close do not rescan the rest of it each time.
class Finder {
 public:
  explicit Finder(std::string_view text) : s(text) {}
  std::size_t find(std::string_view needle, std::size_t from);

  const std::string_view s;

 private:
  struct Memo {
    std::string_view needle;
    std::size_t from;
    std::size_t found;
  };
  std::vector<Memo> memos_;
};

// A node reference: an id, then an `@{…}` block or one shape bracket, then `:::class`
// suffixes. Offsets are in the statement.
struct Ref {
  std::string_view id;
  std::size_t offset = 0;
  bool bracket = false;
  std::string_view shape;      // canonical name given by the bracket
  std::string_view labelText;  // between the bracket's opening and closing
  bool block = false;
  std::string_view blockText;  // between `@{` and its `}`
  std::size_t blockOffset = 0;
  std::vector<std::string_view> classes;
};
// One or more references joined by `&`, read from s[i]; `i` moves past the last one.
// On failure `failAt` is where reading stopped (an unbalanced block fails at its `@{`).
bool readGroup(Finder& statement, std::size_t& i, std::vector<Ref>& group, std::size_t& failAt);

// A link: an optional `ID@`, then a token with an optional `|label|`, or `-- text -->`.
struct Link {
  std::string_view id;                    // empty when none
  std::size_t tokenStart = 0;             // where the token begins (after the id)
  std::size_t end = 0;                    // past the token and its label
  LinkInfo info;                          // minLen not capped
  std::optional<std::string_view> label;  // raw label text, none when blank
};
// The link at s[i]; nullopt with `failAt` set when none stands there or its label is open.
std::optional<Link> readLink(Finder& statement, std::size_t i, std::size_t& failAt);

// `key: value` pieces of an attribute block, split at commas and line ends outside quotes:
// key trimmed and lower-cased, value trimmed and without one pair of surrounding quotes.
struct Attr {
  std::string key;
  std::string_view value;
};
std::vector<Attr> readAttrs(std::string_view text);

// ---- Characters ----

inline char at(std::string_view s, std::size_t i) {
  return i < s.size() ? s[i] : '\0';
}
inline std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}
// A letter or digit of any script, or `_`, at s[i]; `length` receives its byte count.
bool isWordAt(std::string_view s, std::size_t i, std::size_t* length);
bool isSpaceAt(std::string_view s, std::size_t i);
// Past a run of word characters and `extra` characters starting at s[i].
std::size_t wordEnd(std::string_view s, std::size_t i, std::string_view extra);
std::string lowerAscii(std::string_view s);
// Pieces of a comma-separated list, trimmed, empty ones dropped.
std::vector<std::string_view> commaList(std::string_view s);

}  // namespace pw::diagram::flowchart::syntax
