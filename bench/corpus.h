// Benchmark inputs.
#pragma once

#include <cstddef>
#include <string>

namespace pw::bench {

// The CommonMark spec text repeated to at least `bytes`.
std::string specCorpus(std::size_t bytes);
// Documentation-style Markdown (headings, paragraphs, lists, tables, fenced
// code, links), generated from a fixed seed, at least `bytes` long. One word in
// `wordsPerMarkup` on average carries inline markup (emphasis, code, a link);
// 15 gives about 60 nodes per KB, as the Markdown documentation shipped in
// Debian packages has; 5 gives a markup-heavy text of about 90 nodes per KB.
std::string docsCorpus(std::size_t bytes, int wordsPerMarkup = 15);

}  // namespace pw::bench
