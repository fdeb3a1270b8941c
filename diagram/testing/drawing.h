// Test support: a drawing rendered from source and read back as XML, and its elements by class.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagram.h"
#include "svg/palette.h"
#include "testing/readability.h"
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

// `check` of the drawing of `source` in every theme; a source over 20,000 bytes only in the
// default theme (reading a large drawing back is slow).
inline void inEveryTheme(const std::string& source,
                         const std::function<void(const XmlElement& svg)>& check) {
  for (std::string_view theme : kThemes) {
    if (source.size() > 20000 && theme != "default") continue;
    SCOPED_TRACE(std::string(theme) + "\n" + source.substr(0, 300));
    RenderOptions options;
    options.theme = std::string(theme);
    const auto svg = drawnSvg(source, options);
    if (svg) check(*svg);
  }
}

// The drawing's texts, each one meant to be inside the innermost named element around it.
inline void addTexts(Scene& scene, const XmlElement& svg,
                     const std::map<const XmlElement*, std::string>& names) {
  for (TextBox& t : readTexts(svg)) {
    for (const XmlElement* e : t.path) {
      const auto named = names.find(e);
      if (named != names.end()) t.in = named->second;
    }
    scene.texts.push_back(std::move(t));
  }
}

}  // namespace pw::diagram::test_support
