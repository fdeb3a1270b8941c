// Benchmark inputs.
#pragma once

#include <cstddef>
#include <string>

namespace pw::bench {

// The CommonMark spec text repeated to at least `bytes`.
std::string specCorpus(std::size_t bytes);
// Documentation-style Markdown (headings, paragraphs, lists, tables, fenced
// code, links), generated from a fixed seed, at least `bytes` long.
std::string docsCorpus(std::size_t bytes);

}  // namespace pw::bench
