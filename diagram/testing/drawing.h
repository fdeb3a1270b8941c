// Test support: a drawing rendered from source and read back as XML, and its elements by class.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "diagram.h"
#include "testing/xml_check.h"

namespace pw::diagram::test_support {

// The root of the drawing of `source`, which must be drawn and well-formed; null otherwise.
inline std::unique_ptr<XmlElement> drawnSvg(std::string_view source,
                                            const RenderOptions& options = {}) {
  const RenderResult r = render(source, options);
  EXPECT_TRUE(r.svg) << source;
  if (!r.svg) return nullptr;
  XmlResult xml = parseXml(*r.svg);
  EXPECT_TRUE(xml.root) << xml.error << "\n" << *r.svg;
  return std::move(xml.root);
}

inline std::vector<const XmlElement*> elementsWithClass(const XmlElement& root,
                                                        std::string_view name) {
  std::vector<const XmlElement*> out;
  root.visit([&](const XmlElement& e) {
    if (e.hasClass(name)) out.push_back(&e);
  });
  return out;
}

}  // namespace pw::diagram::test_support
