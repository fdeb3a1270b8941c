// Pieces of document rendering that the page build shares (internal).
#pragma once

#include <optional>

#include "page.h"

namespace pw::page {

// Raises "md/document-bad-input" for an entry without a path.
void checkEntry(const DocumentEntry& entry, std::optional<double> index);

// Raises "md/document-bad-option" when a given extension is null.
void checkExtras(const std::optional<Extensions>& extras);

}  // namespace pw::page
