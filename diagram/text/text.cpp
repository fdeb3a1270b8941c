/*
 * Turns a diagram label into measured lines of styled runs. layoutText splits the label at <br>
 * tags (and at line feeds for Markdown labels) and trims each piece. markdownRuns or plainRuns
 * turns each piece into runs. The runs go either to a Wrapper, which fills lines word by word
 * against wrapWidth, or into one line by themselves. Runs own their text, while the wrapper's
 * pieces are views into those runs until it closes each line. Line widths, the block width and the
 * height are measured only after all lines exist.
 */
#include "text/text.h"

#include <cmath>

#include "text/codepoints.h"

namespace pw::diagram {

// Example: 2.5 gives 3, and -2.5 gives -2, since floor(-2.5) is -3 and the remainder is 0.5.
double roundHalfUp(double value) {
  const double down = std::floor(value);
  return value - down >= 0.5 ? down + 1 : down;
}

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when `s` at `i` starts with the lower-case ASCII `word`, compared without case.
bool startsWithNoCase(std::string_view s, std::size_t i, std::string_view word) {
  // Requires i <= s.size(); a word running past the end fails here before any byte is read.
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lowerAscii(s[i + k]) != word[k]) return false;
  }
  return true;
}

// Length of a <br>, <br/> or <br /> at `i`, or 0.
std::size_t lineBreakTag(std::string_view s, std::size_t i) {
  // Matching ignores case, so <BR> and <Br/> count too; the returned length lets the caller skip
  // the whole tag.
  for (std::string_view form : {"<br>", "<br/>", "<br />"}) {
    if (startsWithNoCase(s, i, form)) return form.size();
  }
  return 0;
}

void appendRun(std::vector<Run>& runs, std::string_view text, bool bold, bool italic) {
  // Empty text adds nothing, and text in the last run's style joins that run, so runs built only
  // through here never have two neighbours with the same style.
  if (text.empty()) return;
  if (!runs.empty() && runs.back().bold == bold && runs.back().italic == italic) {
    runs.back().text += text;
    return;
  }
  runs.push_back(Run{std::string(text), bold, italic});
}

// --- Markdown emphasis ---

enum class Marker : unsigned char { None, Star, DoubleStar, Underscore, DoubleUnderscore };

// One token of the scan: a slice of literal text or one emphasis marker; paired marks a marker
// that found its partner, and opening tells which of the two it is.
struct Item {
  std::string_view text;
  Marker marker = Marker::None;  // None: literal text
  bool paired = false;
  bool opening = false;
};

bool isDouble(Marker m) {
  return m == Marker::DoubleStar || m == Marker::DoubleUnderscore;
}

char32_t codePointBefore(std::string_view s, std::size_t i) {
  // Steps back over at most three continuation bytes to a lead byte; if the sequence decoded there
  // does not end exactly at i, the result is kReplacementChar.
  if (i == 0) return 0;
  std::size_t start = i - 1;
  while (start > 0 && i - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t length = 0;
  const char32_t cp = decodeAt(s, start, &length);
  return start + length == i ? cp : kReplacementChar;
}

char32_t codePointAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  std::size_t length = 0;
  return decodeAt(s, i, &length);
}

}  // namespace

std::vector<Run> markdownRuns(std::string_view text, bool bold, bool italic) {
  std::vector<Item> items;
  std::vector<std::size_t> open;  // indices of unpaired markers, innermost last
  // A marker closes only the innermost open marker of the same kind, otherwise it opens a new one:
  // in "*a*" the first star opens, the second pairs with it, and both are marked paired.
  auto push = [&](std::string_view markerText, Marker m) {
    if (!open.empty() && items[open.back()].marker == m) {
      items[open.back()].paired = true;
      items[open.back()].opening = true;
      open.pop_back();
      items.push_back(Item{markerText, m, true, false});
      return;
    }
    open.push_back(items.size());
    items.push_back(Item{markerText, m});
  };
  std::size_t textStart = 0;
  auto flushText = [&](std::size_t end) {
    if (end > textStart) items.push_back(Item{text.substr(textStart, end - textStart)});
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '*') {
      flushText(i);
      const std::size_t length = text.compare(i, 3, "***") == 0  ? 3
                                 : text.compare(i, 2, "**") == 0 ? 2
                                                                 : 1;
      // Three stars become a single and a double marker whose order depends on what is open:
      // "***x***" opens ** then *, and the closing run finds * innermost, so it closes * first and
      // then **, keeping the nesting proper.
      if (length == 3) {
        if (!open.empty() && items[open.back()].marker == Marker::Star) {
          push(text.substr(i, 1), Marker::Star);
          push(text.substr(i + 1, 2), Marker::DoubleStar);
        } else {
          push(text.substr(i, 2), Marker::DoubleStar);
          push(text.substr(i + 2, 1), Marker::Star);
        }
      } else {
        push(text.substr(i, length), length == 2 ? Marker::DoubleStar : Marker::Star);
      }
      i += length;
      textStart = i;
    } else if (c == '_') {
      const std::size_t length = text.compare(i, 2, "__") == 0 ? 2 : 1;
      // Inside a word (snake_case) the underscore is only a character.
      if (isLetterOrDigit(codePointBefore(text, i)) &&
          isLetterOrDigit(codePointAt(text, i + length))) {
        // An intraword underscore is skipped without flushing, so it stays inside the surrounding
        // literal slice.
        i += length;
        continue;
      }
      flushText(i);
      push(text.substr(i, length), length == 2 ? Marker::DoubleUnderscore : Marker::Underscore);
      i += length;
      textStart = i;
    } else {
      ++i;
    }
  }
  flushText(text.size());

  std::vector<Run> runs;
  int boldDepth = 0, italicDepth = 0;
  // Second pass: each paired opener raises a depth and its closer lowers it, with double markers
  // counting towards bold and single ones towards italic; unpaired markers come out as literal
  // text in the style in force at that point.
  for (const Item& item : items) {
    if (item.marker == Marker::None || !item.paired) {
      appendRun(runs, item.text, bold || boldDepth > 0, italic || italicDepth > 0);
      continue;
    }
    int& depth = isDouble(item.marker) ? boldDepth : italicDepth;
    depth += item.opening ? 1 : -1;
  }
  return runs;
}

std::vector<Run> plainRuns(std::string_view text, bool bold, bool italic) {
  std::vector<Run> runs;
  int boldDepth = 0, italicDepth = 0;
  std::size_t pieceStart = 0;
  std::size_t i = text.find('<');
  while (i != std::string_view::npos) {
    const bool closing = i + 1 < text.size() && text[i + 1] == '/';
    const std::size_t nameAt = i + 1 + (closing ? 1 : 0);
    int* depth = nullptr;
    std::size_t length = 0;
    // A tag is recognised only when its name is followed at once by '>', so "<b class=x>" and
    // "<br>" stay literal text.
    for (auto [name, isBold] : {std::pair{std::string_view("b>"), true},
                                {"strong>", true},
                                {"i>", false},
                                {"em>", false}}) {
      if (startsWithNoCase(text, nameAt, name)) {
        depth = isBold ? &boldDepth : &italicDepth;
        // The length covers '<', the optional '/', and the name with its '>': for "</em>" it is 5.
        length = nameAt - i + name.size();
        break;
      }
    }
    if (!depth) {
      i = text.find('<', i + 1);
      continue;
    }
    // Text before a recognised tag keeps the style in force before the tag; runs are not merged
    // here, so "x<i></i>y" yields two plain runs.
    if (i > pieceStart) {
      runs.push_back(Run{std::string(text.substr(pieceStart, i - pieceStart)),
                         bold || boldDepth > 0, italic || italicDepth > 0});
    }
    *depth = closing ? std::max(0, *depth - 1) : *depth + 1;
    pieceStart = i + length;
    i = text.find('<', pieceStart);
  }
  if (pieceStart < text.size()) {
    runs.push_back(Run{std::string(text.substr(pieceStart)), bold || boldDepth > 0,
                       italic || italicDepth > 0});
  }
  return runs;
}

namespace {

struct Piece {
  std::string_view text;
  bool bold;
  bool italic;
};

// Fills lines of out_ with words from successive runs. Pieces view the runs' text, and wrap()
// closes any non-empty line before returning, so no view outlives the runs it was given and lines
// never continue from one wrap call into the next.
class Wrapper {
 public:
  Wrapper(const MeasureFn& measure, double size, double wrapWidth, std::vector<TextLine>& out)
      : measure_(measure), size_(size), wrapWidth_(wrapWidth), out_(out) {}

  void wrap(const std::vector<Run>& runs) {
    const std::size_t linesBefore = out_.size();
    for (const Run& run : runs) {
      const std::string_view text = run.text;
      std::size_t i = 0;
      while (i < text.size()) {
        const std::size_t start = i;
        std::size_t length = 0;
        // Splits each run into maximal stretches of white space or of other characters, decoding
        // one code point at a time.
        const bool space = isSpace(decodeAt(text, i, &length));
        i += length;
        while (i < text.size() && isSpace(decodeAt(text, i, &length)) == space) i += length;
        if (space) {
          addSpace(run);
        } else {
          addWord(text.substr(start, i - start), run);
        }
      }
    }
    // A call that produced no line still emits an empty one, so an empty piece between two <br>
    // tags keeps its blank line.
    if (!line_.empty() || out_.size() == linesBefore) close();
  }

 private:
  void addSpace(const Run& run) {
    // White space at the start of a line is dropped and any stretch becomes one space piece, whose
    // width counts in the wrap test even though close() later trims trailing spaces.
    if (line_.empty()) return;
    line_.push_back(Piece{" ", run.bold, run.italic});
    lineWidth_ += measure_(" ", Font{size_, run.bold, run.italic});
  }

  void addWord(std::string_view word, const Run& run) {
    const double width = measure_(word, Font{size_, run.bold, run.italic});
    // A word is never split: a word wider than wrapWidth on an empty line is placed anyway and
    // overflows.
    if (!line_.empty() && lineWidth_ + width > wrapWidth_) close();
    line_.push_back(Piece{word, run.bold, run.italic});
    lineWidth_ += width;
  }

  void close() {
    while (!line_.empty() && line_.back().text == " ") line_.pop_back();
    TextLine line;
    for (const Piece& piece : line_) appendRun(line.runs, piece.text, piece.bold, piece.italic);
    out_.push_back(std::move(line));
    line_.clear();
    lineWidth_ = 0;
  }

  const MeasureFn& measure_;
  double size_;
  double wrapWidth_;
  std::vector<TextLine>& out_;
  std::vector<Piece> line_;
  double lineWidth_ = 0;
};

bool onlySpace(std::string_view s) {
  return trimSpace(s).empty();
}

}  // namespace

TextBlock layoutText(const Label& label, const MeasureFn& measure, const TextOptions& options) {
  TextBlock block;
  // With the default size 14, 14 × 1.3 = 18.2 rounds to 18.
  block.lineHeight = options.lineHeight ? *options.lineHeight : roundHalfUp(options.size * 1.3);
  const std::string_view text = label.text;
  // Empty or all-space text gives no lines and zero width and height, but keeps lineHeight.
  if (onlySpace(text)) return block;

  Wrapper wrapper(measure, options.size, options.wrapWidth, block.lines);
  // Markdown pieces always go through the wrapper; plain pieces do only when wrapping is on and
  // there are runs, otherwise their runs, possibly none, form one line.
  auto addPiece = [&](std::string_view piece) {
    piece = trimSpace(piece);
    if (label.markdown) {
      wrapper.wrap(markdownRuns(piece, options.bold, options.italic));
      return;
    }
    std::vector<Run> runs = plainRuns(piece, options.bold, options.italic);
    if (options.wrap && !runs.empty()) {
      wrapper.wrap(runs);
    } else {
      block.lines.push_back(TextLine{std::move(runs), 0});
    }
  };
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    // Line feeds break lines only in Markdown labels; the <br> forms break both kinds.
    if (text[i] == '\n' && label.markdown) {
      length = 1;
    } else if (text[i] == '<') {
      length = lineBreakTag(text, i);
    }
    if (length == 0) {
      ++i;
      continue;
    }
    addPiece(text.substr(pieceStart, i - pieceStart));
    i += length;
    pieceStart = i;
  }
  addPiece(text.substr(pieceStart));

  // Each run is measured in its own font; the block is as wide as its widest line, and three lines
  // of height 18 make it 54 high.
  for (TextLine& line : block.lines) {
    for (const Run& run : line.runs) {
      line.width += measure(run.text, Font{options.size, run.bold, run.italic});
    }
    block.width = std::max(block.width, line.width);
  }
  block.height = double(block.lines.size()) * block.lineHeight;
  return block;
}

double roundHundredths(double value) {
  // Example: 0.125 becomes 12.5, which rounds up to 13, giving 0.13.
  return roundHalfUp(value * 100) / 100;
}

}  // namespace pw::diagram
