// Inputs that make naive Markdown parsers slow or crash, each built at a given
// size so that tests can run them small and benchmarks can grow them tenfold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pw::md::testing {

struct PathologicalInput {
  const char* name;
  std::string (*make)(std::size_t n);  // roughly n repetitions of the pattern
};

inline std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

inline const std::vector<PathologicalInput>& pathologicalInputs() {
  static const std::vector<PathologicalInput> inputs = {
      {"nested brackets", [](std::size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
      {"nested links", [](std::size_t n) { return repeat("[a](", n) + "b" + repeat(")", n); }},
      {"nested images", [](std::size_t n) { return repeat("![", n) + "a" + repeat("](b)", n); }},
      {"unclosed brackets", [](std::size_t n) { return repeat("[a ", n); }},
      {"closing brackets", [](std::size_t n) { return repeat("a] ", n); }},
      {"nested block quotes", [](std::size_t n) { return repeat(">", std::min<std::size_t>(n, 900)) + " a\n" + repeat("> b\n", n); }},
      {"nested lists", [](std::size_t n) {
         std::string s;
         std::size_t depth = std::min<std::size_t>(n, 300);
         for (std::size_t i = 0; i < depth; ++i) s += std::string(i * 2, ' ') + "- a\n";
         return s + repeat("\n", n);
       }},
      {"emphasis openers", [](std::size_t n) { return repeat("*a _b ", n); }},
      {"emphasis closers", [](std::size_t n) { return repeat("a* b_ ", n); }},
      {"alternating emphasis", [](std::size_t n) { return repeat("*a**", n) + "b" + repeat("**a*", n); }},
      {"underscore runs", [](std::size_t n) { return repeat("_", n) + "a" + repeat("_", n / 2); }},
      {"asterisk runs", [](std::size_t n) { return repeat("a***", n) + repeat("*", n); }},
      {"backtick runs", [](std::size_t n) {
         std::string s;
         for (std::size_t i = 1; i <= n && s.size() < n * 4; ++i) s += std::string(i % 200 + 1, '`') + "a";
         return s;
       }},
      {"unclosed comments", [](std::size_t n) { return repeat("<!-- a ", n); }},
      {"unclosed declarations", [](std::size_t n) { return repeat("<!A ", n); }},
      {"unclosed processing", [](std::size_t n) { return repeat("<? a ", n); }},
      {"unclosed cdata", [](std::size_t n) { return repeat("<![CDATA[ a ", n); }},
      {"open tags", [](std::size_t n) { return repeat("<a href=\"b ", n); }},
      {"similar labels", [](std::size_t n) {
         std::string s;
         for (std::size_t i = 0; i < n; ++i) s += "[label" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
         for (std::size_t i = 0; i < n; ++i) s += "[label" + std::to_string(n - i) + "] ";
         return s;
       }},
      {"wide table", [](std::size_t n) {
         return "|" + repeat("a|", n) + "\n|" + repeat("-|", n) + "\n|" + repeat("b|", n) + "\n";
       }},
      {"long table", [](std::size_t n) { return "|a|b|\n|-|-|\n" + repeat("|c|d|\n", n); }},
      {"link destinations", [](std::size_t n) { return repeat("[a](<b", n); }},
      {"parenthesised destinations", [](std::size_t n) { return "[a](" + repeat("(", n) + "b" + repeat(")", n) + ")"; }},
      {"reference definitions", [](std::size_t n) { return repeat("[a]: <b", n); }},
      {"entities", [](std::size_t n) { return repeat("&amp;&#123;&#x1F600;&bogus; ", n); }},
      {"thematic break scans", [](std::size_t n) { return repeat("* * * * a\n", n); }},
      {"list marker lines", [](std::size_t n) { return repeat("1. a\n  - b\n", n); }},
      {"autolink candidates", [](std::size_t n) { return repeat("www.a http://b c@d.e ", n); }},
  };
  return inputs;
}

}  // namespace pw::md::testing
