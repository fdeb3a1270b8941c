/*
 * Prepares diagram source before any parser sees it: preprocess drops a byte-order mark, makes
 * every line end LF, then reads front matter and %%{…}%% directives into the title, config and
 * warnings. Both are blanked rather than removed, so what remains keeps its source lines and
 * columns. Front matter is read first, so a directive inside it is already blanked when directives
 * are scanned. header, merge, hash, lineCol and utf8ByteCount work on the prepared text and its
 * values.
 */
#include "source/source.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "diagnostics/codes.h"
#include "source/source_detail.h"
#include "text/codepoints.h"
#include "text/number_text.h"

namespace pw::diagram {

namespace {

using namespace source_detail;

// Appends `text` with every character except LF replaced by one space per UTF-16 unit.
void appendBlanked(std::string& out, std::string_view text) {
  // LF is kept and other ASCII becomes one space; other characters take one space per UTF-16 unit,
  // the way Cursor and lineCol count columns.
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c == '\n' ? '\n' : ' ';
      ++i;
      continue;
    }
    std::size_t length = 0;
    out.append(decodeAt(text, i, &length) >= 0x10000 ? 2 : 1, ' ');
    i += length;
  }
}

bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

// "---" followed only by spaces or tabs.
bool isFence(std::string_view line) {
  // Checked on a line without its LF; "----" and "--- x" are not fences.
  return line.starts_with("---") &&
         std::all_of(line.begin() + 3, line.end(), [](char c) { return isSpaceOrTab(c); });
}

// Line and column (UTF-16 units) of positions visited in increasing order.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  int line = 1;
  int column = 1;

  // Only moves forward, so each call costs just the bytes since the last; a target before pos
  // changes nothing.
  void advanceTo(std::size_t target) {
    while (pos < target) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c == '\n') {
        ++line;
        column = 1;
        ++pos;
      } else if (c < 0x80) {
        ++column;
        ++pos;
      } else {
        std::size_t length = 0;
        column += decodeAt(text, pos, &length) >= 0x10000 ? 2 : 1;
        pos += length;
      }
    }
  }
};

void readFrontMatter(std::string& text, PreparedSource& out) {
  if (!text.starts_with("---")) return;
  std::size_t p = 3;
  while (p < text.size() && isSpaceOrTab(text[p])) ++p;
  // The opening line must be "---", optional spaces or tabs, then LF; "---x" or a text that is
  // only "---" has no front matter.
  if (p == text.size() || text[p] != '\n') return;
  const std::size_t contentStart = p + 1;
  for (std::size_t lineStart = contentStart; lineStart < text.size();) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    if (isFence(std::string_view(text).substr(lineStart, lineEnd - lineStart))) {
      // Content ends before the LF closing its last line: in "---\na: 1\n---" content starts at 4
      // and the fence at 9, so 9 - 1 - 4 = 4 bytes, "a: 1"; an immediate fence gives none.
      const std::size_t contentLength =
          lineStart == contentStart ? 0 : lineStart - 1 - contentStart;
      const Value yaml =
          parseYaml(std::string_view(text).substr(contentStart, contentLength), out.warnings, 2);
      if (const Value* title = yaml.find("title")) {
        if (title->isString())
          out.title = title->asString();
        else if (title->isNumber())
          out.title = decimalText(title->asNumber());
      }
      if (const Value* config = yaml.find("config"); config && config->isObject()) {
        merge(out.config, *config);
      }
      // Applied after config, so a non-empty displayMode wins over config.gantt.displayMode; a
      // gantt entry that is not an object is replaced by one.
      if (const Value* mode = yaml.find("displayMode");
          mode && mode->isString() && !mode->asString().empty()) {
        Value* gantt = out.config.find("gantt");
        if (!gantt || !gantt->isObject()) gantt = &out.config.set("gantt", Value::object());
        gantt->set("displayMode", *mode);
      }
      std::string blanked;
      blanked.reserve(text.size());
      // Blanking stops at the closing fence's LF, which is kept with the rest of the text.
      appendBlanked(blanked, std::string_view(text).substr(0, lineEnd));
      blanked.append(text, lineEnd);
      text = std::move(blanked);
      return;
    }
    lineStart = lineEnd + 1;
  }
  // An unclosed block stays in the text unblanked.
  out.warnings.push_back({codes::frontMatter, 1, 1, "unclosed front-matter block"});
}

void readDirective(std::string_view inner, int line, int column, PreparedSource& out) {
  const std::string_view text = trimSpace(inner);
  // A match needs a colon after the word; without one the loop falls through, so a bare init is
  // reported by name below.
  for (std::string_view word : {std::string_view("initialize"), std::string_view("init")}) {
    if (!text.starts_with(word)) continue;
    const std::string_view rest = trimStart(text.substr(word.size()));
    if (!rest.starts_with(':')) continue;
    const std::optional<Value> value = parseLoose(rest.substr(1));
    if (value && value->isObject())
      merge(out.config, *value);
    else
      out.warnings.push_back({codes::directive, line, column, "unreadable init directive"});
    return;
  }
  if (text == "wrap") {
    out.config.set("wrap", Value::boolean(true));
    return;
  }
  // The warning names the directive by its text up to the first colon or space: %%{ theme: dark
  // }%% reports theme, and %%{}%% reports an empty directive.
  std::size_t end = 0;
  while (end < text.size() && text[end] != ':') {
    std::size_t length = 0;
    if (isSpace(decodeAt(text, end, &length))) break;
    end += length;
  }
  out.warnings.push_back(
      {codes::directive, line, column,
       end == 0 ? std::string("empty directive") : std::string(text.substr(0, end))});
}

void readDirectives(std::string& text, PreparedSource& out) {
  std::size_t open = text.find("%%{");
  if (open == std::string::npos) return;
  std::string body;
  body.reserve(text.size());
  Cursor cursor{text};
  std::size_t copied = 0;
  // Searching resumes after the last closer; an opener with no closer ends the scan and stays as
  // text, with everything after it.
  for (; open != std::string::npos; open = text.find("%%{", copied)) {
    const std::size_t close = text.find("}%%", open + 3);
    if (close == std::string::npos) break;
    // Warnings point at the opening %%, located by the cursor over text whose lines and columns
    // already match the source.
    cursor.advanceTo(open);
    readDirective(std::string_view(text).substr(open + 3, close - open - 3), cursor.line,
                  cursor.column, out);
    body.append(text, copied, open - copied);
    copied = close + 3;
    appendBlanked(body, std::string_view(text).substr(open, copied - open));
  }
  body.append(text, copied);
  text = std::move(body);
}

}  // namespace

PreparedSource preprocess(std::string_view text) {
  PreparedSource out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t start = 0;;) {
    const std::size_t cr = text.find('\r', start);
    normalized.append(text.substr(start, cr - start));
    if (cr == std::string_view::npos) break;
    normalized += '\n';
    // CR LF becomes one LF and a lone CR becomes LF.
    start = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
  }
  readFrontMatter(normalized, out);
  readDirectives(normalized, out);
  out.body = std::move(normalized);
  return out;
}

// Lines whose word is empty or starts with %% are skipped, such as blank, comment or blanked
// lines; a word ends at ';' or whitespace, so "  flowchart;" gives flowchart at offset 2.
std::optional<HeaderWord> header(std::string_view body) {
  for (std::size_t lineStart = 0;;) {
    std::size_t lineEnd = body.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = body.size();
    std::size_t begin = lineStart;
    while (begin < lineEnd && isSpaceOrTab(body[begin])) ++begin;
    std::size_t end = begin;
    while (end < lineEnd && body[end] != ';') {
      std::size_t length = 0;
      if (isSpace(decodeAt(body, end, &length))) break;
      end += length;
    }
    const std::string_view word = body.substr(begin, end - begin);
    if (!word.empty() && !word.starts_with("%%")) return HeaderWord{std::string(word), begin};
    if (lineEnd == body.size()) return std::nullopt;
    lineStart = lineEnd + 1;
  }
}

namespace {

void mergeAt(Value& target, const Value& source, int depth) {
  for (const auto& [key, value] : source.asObject()) {
    if (isForbiddenKey(key)) continue;
    // Lists and scalars replace outright; an object at depth kMaxDepth is skipped, and a missing
    // or non-object target entry becomes an empty object to merge into.
    if (!value.isObject()) {
      target.set(key, value);
      continue;
    }
    if (depth >= kMaxDepth) continue;
    Value* child = target.find(key);
    if (!child || !child->isObject()) child = &target.set(key, Value::object());
    mergeAt(*child, value, depth + 1);
  }
}

}  // namespace

Value& merge(Value& target, const Value& source) {
  // A non-object source leaves target untouched, even when target is not an object.
  if (!source.isObject()) return target;
  if (!target.isObject()) target = Value::object();
  mergeAt(target, source, 1);
  return target;
}

std::string hash(std::string_view text) {
  // FNV-1a offset basis and prime; empty text gives 811c9dc5.
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint32_t unit) {
    h ^= unit;
    h *= 16777619u;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      mix(c);
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = decodeAt(text, i, &length);
    // Above U+FFFF the surrogate pair is mixed, as a UTF-16 string holds it: U+1F600 mixes D83D
    // then DE00.
    if (cp >= 0x10000) {
      mix(0xD800 + ((cp - 0x10000) >> 10));
      mix(0xDC00 + (cp & 0x3FF));
    } else {
      mix(cp);
    }
    i += length;
  }
  char out[9];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(h));
  return out;
}

LineCol lineCol(std::string_view text, std::size_t byteIndex) {
  const std::string_view before = text.substr(0, std::min(byteIndex, text.size()));
  const std::size_t lastLf = before.rfind('\n');
  const std::size_t lineStart = lastLf == std::string_view::npos ? 0 : lastLf + 1;
  return {1 + static_cast<int>(std::count(before.begin(), before.end(), '\n')),
          1 + static_cast<int>(unitsIn(before.substr(lineStart)))};
}

std::size_t utf8ByteCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++count;
      ++i;
      continue;
    }
    std::size_t length = 0;
    decodeAt(text, i, &length);
    count += length == 1 ? 3 : length;  // a malformed byte stands for U+FFFD
    i += length;
  }
  return count;
}

}  // namespace pw::diagram
