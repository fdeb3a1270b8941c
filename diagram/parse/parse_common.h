// What every diagram parser shares: splitting a body into statements, places of byte offsets,
// reporting, accessibility statements, entity codes, label text and colour names.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "svg/style_decl.h"
#include "text/text.h"

namespace pw::diagram::common {

// ---- Places and reports ----

struct Place {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in UTF-16 units
};

// Lines and columns of byte offsets into one text; the text must outlive the locator.
class Locator {
 public:
  explicit Locator(std::string_view text);
  // An offset at or past the end is placed just after the last character.
  Place at(std::size_t offset) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> lineStarts_;
  // The last answer: places asked in increasing order along one long line stay linear.
  mutable std::size_t lastOffset_ = 0;
  mutable Place last_{1, 1};
};

// Appends a diagnostic placed at `offset`, its detail cut to 120 UTF-16 units.
void report(Diagnostics& out, const Locator& where, std::string_view code, std::size_t offset,
            std::string_view detail);

// ---- Statements ----

struct SplitOptions {
  bool semicolons = false;  // also split each line at `;` (not the `;` of an entity code)
  bool keepIndent = false;  // keep a statement's leading white space (trailing is removed)
};

struct Statement {
  std::string_view text;   // a view into the body
  std::size_t offset = 0;  // byte offset of `text` in the body
  int line = 0;            // 1-based
  int column = 0;          // of the first character of `text`, 1-based, UTF-16 units
  int indent = 0;          // leading spaces and tabs of the statement's line
  bool inHeader = false;   // the rest of the header line
};

// The first white-space free word of the first line that is neither blank nor a `%%` comment.
// With `semicolons` the word also ends at a `;`.
struct Header {
  std::string_view text;
  std::size_t offset = 0;
  int line = 0;
  int column = 0;  // indent + 1
  int indent = 0;
};

struct Split {
  std::optional<Header> header;  // none for a body of blanks and comments only
  std::vector<Statement> statements;
};

// Lines split at LF; blank lines and lines beginning with `%%` are skipped; the header line's
// rest (when not empty) is the first statement. A line beginning with `accDescr {` takes the
// following lines up to the first one containing `}` into one statement, never split at `;`.
Split statements(std::string_view body, SplitOptions options = {});

// The text without a trailing comment: white space, `%%` not followed by `{`, and the rest;
// then trimmed.
std::string_view withoutComment(std::string_view text);

// The rest after `word` (trimmed) when the text is that word alone or followed by white space.
std::optional<std::string_view> afterWord(std::string_view text, std::string_view word);

struct Piece {
  std::string_view text;   // trimmed, never empty nor a `%%` comment
  std::size_t offset = 0;  // byte offset of `text` in the split text
};
// `a; b #35; c` → "a", "b #35; c": a `;` ending `#word;` or `#digits;` does not split.
std::vector<Piece> splitSemicolons(std::string_view text);

// ---- Accessibility ----

struct Accessibility {
  std::string_view key;  // "accTitle" or "accDescr"
  std::string value;
};
// `accTitle: …`, `accDescr: …` (value trimmed) and `accDescr { … }` (inner text trimmed, each
// line end with the white space around it made one LF); nullopt for anything else.
std::optional<Accessibility> accessibility(std::string_view text);

// ---- Entity codes and label text ----

// `#name;` and `#digits;` in labels. The flowchart knows fewer names than the other families
// (it lacks infin, ne, le, ge, semi, num, colon).
enum class Entities { Flowchart, Extended };

// Codes replaced by their characters; unknown names and out-of-range numbers stay as written.
std::string decode(std::string_view text, Entities set = Entities::Extended);

// Label text: trimmed; "`…`" (4 characters at least) is a Markdown label of the inner text,
// "…" a plain label of the inner text, anything else a plain label of the whole. Entity codes
// are decoded in all three.
Label readLabel(std::string_view text, Entities set = Entities::Extended);

// ---- Colours ----

// `#` and 3, 4, 6 or 8 hex digits; rgb()/rgba()/hsl()/hsla(); a CSS colour name or
// `transparent` (any case).
bool isColour(std::string_view text);

// Whether the header word (one trailing `:` removed, as the kind lookup reads it) is one of
// `words`; if not, appends diagram/syntax "missing NAME header" at the header.
bool expectHeader(const Split& split, std::initializer_list<std::string_view> words,
                  std::string_view name, Diagnostics& warnings);

// ---- Styles ----

// "fill:#f00, stroke:rgb(1,2,3)" → {fill, #f00}, {stroke, rgb(1,2,3)}: split at commas outside
// parentheses, property names lower-cased, one trailing `;` dropped; pieces without a property
// or a value are dropped.
StyleDecls styles(std::string_view text);

}  // namespace pw::diagram::common
