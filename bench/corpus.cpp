/*
 * Builds synthetic Markdown inputs for the benchmarks. specCorpus repeats a text file read from
 * the PW_BENCH_DATA directory until the requested size is reached. docsCorpus writes
 * documentation-like chapters from a fixed-seed generator, with reference definitions, headings,
 * paragraphs, lists, tables, code blocks and block quotes. Its inline markup appears at a chosen
 * density. Both return at least the requested bytes and may overshoot by one unit of repetition.
 */
#include "corpus.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pw::bench {

// Only whole copies are appended, so the result is the smallest multiple of the file's size that
// reaches `bytes`; a request of 0 gives an empty string.
std::string specCorpus(std::size_t bytes) {
  std::ifstream in(PW_BENCH_DATA "/commonmark-spec.txt", std::ios::binary);
  // A missing or unreadable file throws instead of producing an empty corpus.
  if (!in) throw std::runtime_error("cannot read " PW_BENCH_DATA "/commonmark-spec.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string one = ss.str();
  std::string out;
  out.reserve(bytes + one.size());
  while (out.size() < bytes) out += one;
  return out;
}

namespace {

class Rng {
 public:
  // The same seed gives the same sequence, so every run builds the same corpus.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint32_t next() {
    // One 64-bit linear congruential step, wrapping modulo 2^64; only the top 31 bits, from the
    // shift by 33, are returned.
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(s_ >> 33);
  }
  // `n` must be above zero.
  std::size_t below(std::size_t n) { return next() % n; }

 private:
  std::uint64_t s_;
};

const std::vector<std::string> kWords = {
    "the", "page", "builder", "renders", "each", "document", "with", "its", "own", "anchors",
    "configuration", "option", "value", "returns", "string", "file", "user", "link", "table",
    "section", "install", "command", "line", "output", "input", "default", "theme", "width",
    "heading", "list", "item", "code", "block", "parser", "engine", "fast", "safe", "HTML",
    "Markdown", "version", "release", "notes", "update", "window", "diagram", "node", "edge"};

// Words are separated by single spaces. A draw in 0..5k-1 marks a word up only for 0 to 4, so one
// word in k carries markup: with k = 4, draws run over 0..19 and five of those twenty values add
// markup.
void words(Rng& r, std::string& out, std::size_t n, int wordsPerMarkup) {
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    const std::string& w = kWords[r.below(kWords.size())];
    // Five markup kinds: each is picked once in 5 * wordsPerMarkup words.
    switch (r.below(static_cast<std::size_t>(5 * wordsPerMarkup))) {
      case 0: out += "*" + w + "*"; break;
      case 1: out += "**" + w + "**"; break;
      case 2: out += "`" + w + "()`"; break;
      case 3: out += "[" + w + "](https://example.com/" + w + ".html)"; break;
      // Reference labels run ref0 to ref19, matching the twenty definitions docsCorpus writes
      // first.
      case 4: out += "[" + w + "][ref" + std::to_string(r.below(20)) + "]"; break;
      default: out += w;
    }
  }
}

void paragraph(Rng& r, std::string& out, int wordsPerMarkup) {
  // A paragraph has 2 to 5 lines of 8 to 15 words each; only the last line ends with a blank line,
  // which closes the paragraph.
  std::size_t lines = 2 + r.below(4);
  for (std::size_t l = 0; l < lines; ++l) {
    words(r, out, 8 + r.below(8), wordsPerMarkup);
    out += l + 1 < lines ? ".\n" : ".\n\n";
  }
}

}  // namespace

std::string docsCorpus(std::size_t bytes, int wordsPerMarkup) {
  Rng r(20261213);
  std::string out;
  out.reserve(bytes + 4096);
  // These definitions give every reference link produced by words() a target.
  for (int i = 0; i < 20; ++i) {
    out += "[ref" + std::to_string(i) + "]: https://example.com/ref/" + std::to_string(i) +
           " \"Reference " + std::to_string(i) + "\"\n";
  }
  out += '\n';
  std::size_t section = 0;
  // The size is checked only between chapters, so the output can overshoot by up to one chapter;
  // the reserve adds slack for part of that.
  while (out.size() < bytes) {
    out += "# Chapter " + std::to_string(++section) + "\n\n";
    paragraph(r, out, wordsPerMarkup);
    for (int sub = 0; sub < 4; ++sub) {
      out += "## ";
      words(r, out, 3, wordsPerMarkup);
      out += "\n\n";
      paragraph(r, out, wordsPerMarkup);
      // After its paragraph, each of the four subsections gets one of four extras with equal
      // chance.
      switch (r.below(4)) {
        case 0:
          for (int k = 0; k < 5; ++k) {
            out += "- ";
            words(r, out, 6 + r.below(6), wordsPerMarkup);
            out += '\n';
          }
          // The two ordered items are indented two spaces so that they nest under the last bullet.
          out += "  1. nested step\n  2. another `step`\n\n";
          break;
        case 1:
          // The delimiter row sets left, center and right alignment across the three columns.
          out += "| Option | Default | Meaning |\n|:-------|:-------:|--------:|\n";
          for (int k = 0; k < 6; ++k) {
            out += "| `opt" + std::to_string(k) + "` | " + std::to_string(r.below(100)) + " | ";
            words(r, out, 5, wordsPerMarkup);
            out += " |\n";
          }
          out += '\n';
          break;
        case 2:
          out += "```cpp\nint main(int argc, char** argv) {\n  for (int i = 0; i < argc; ++i) {\n"
                 "    std::puts(argv[i]);\n  }\n  return 0;\n}\n```\n\n";
          break;
        default:
          out += "> **Note:** ";
          words(r, out, 12, wordsPerMarkup);
          out += "\n> ";
          words(r, out, 10, wordsPerMarkup);
          out += "\n\n";
      }
      paragraph(r, out, wordsPerMarkup);
    }
  }
  return out;
}

}  // namespace pw::bench
