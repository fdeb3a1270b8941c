// In-page links whose target id is absent (internal to the page component).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "page.h"

namespace pw::page {

// A heading's slug in the form Git hosting sites give it: lower case, punctuation dropped,
// each space a hyphen, hyphens kept as written.
std::string hostSlug(std::string_view text);

// Each `href="#X"` of the documents whose X names no id of the page is led to the heading
// that X names in another common slug form (in its own document, or in the document that
// X's prefix names when there are several), else noted as "link/missing-anchor".
// `pageIds` are the ids the page itself defines around the documents.
void resolveAnchors(std::vector<RenderedDocument>& docs, const std::vector<DocumentEntry>& entries,
                    const std::unordered_set<std::string>& pageIds, std::vector<Warning>& warnings);

}  // namespace pw::page
