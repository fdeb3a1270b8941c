// Pieces of document rendering that the page build shares (internal).
#pragma once

#include <optional>

#include "page.h"

namespace pw::page {

// Raises "md/document-bad-input" for an entry without a path.
void checkEntry(const DocumentEntry& entry, std::optional<double> index);

// The extras, or the default set; raises for a missing extension.
void checkExtras(const std::optional<Extensions>& extras);

}  // namespace pw::page
