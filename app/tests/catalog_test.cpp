/*
 * Checks the catalog compiled into the program. It compares the embedded bytes with the catalog
 * file on disk and checks that both languages hold the same dotted key paths. It also checks that
 * typographic characters such as narrow no-break spaces and curly apostrophes survive, and how
 * text() falls back to English and then to the key.
 */
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app.h"

namespace {

using pw::app::text;

// Collects dotted paths by recursing into records with a "." suffix on the prefix: {"a":{"b":"x"}}
// gives {"a.b"}. A leaf that is not a string fails the test but is still collected.
std::set<std::string> keyPaths(const nlohmann::json& node, const std::string& prefix = "") {
  std::set<std::string> keys;
  for (const auto& [name, value] : node.items()) {
    const std::string path = prefix + name;
    if (value.is_object()) {
      keys.merge(keyPaths(value, path + "."));
    } else {
      EXPECT_TRUE(value.is_string()) << path;
      keys.insert(path);
    }
  }
  return keys;
}

TEST(AppCatalog, EmbedsTheFileByteForByte) {
  // The macro names the catalog file; binary mode keeps its bytes exact for the comparison.
  std::ifstream in(PW_APP_CATALOG_FILE, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(pw::app::catalogJson(), file);
}

TEST(AppCatalog, LanguagesHaveTheSameKeys) {
  const auto catalog = nlohmann::json::parse(pw::app::catalogJson());
  // The top level holds exactly one record per entry of kLanguages.
  ASSERT_EQ(catalog.size(), std::size(pw::app::kLanguages));
  const auto en = keyPaths(catalog.at("en"));
  EXPECT_EQ(keyPaths(catalog.at("fr")), en);
  // Pins the English key count, so adding or removing a text requires updating this number.
  EXPECT_EQ(en.size(), 97u);
}

TEST(AppCatalog, KeepsTypography) {
  const struct {
    const char* lang;
    const char* key;
    const char* expected;
  } cases[] = {
      {"fr", "result.notesEmpty",
       "Tout est résolu\u202F: aucune remarque pour cette construction."},
      {"fr", "result.previewNote",
       "Aperçu\u202F: les liens restent dans l\u2019aperçu et les images n\u2019y sont pas "
       "chargées\u202F; le fichier téléchargé les garde."},
      {"fr", "result.copyRefused",
       "Votre navigateur n\u2019a pas autorisé la copie. Téléchargez plutôt le fichier."},
      {"en", "about.checking", "Checking\u2026"},
      {"fr", "about.checking", "Recherche en cours\u2026"},
      {"en", "help.title", "Pagewright \u2014 Help"},
      {"fr", "help.title", "Pagewright \u2014 Aide"},
      {"en", "files.capability",
       "Reads CommonMark 0.31.2 and GitHub Flavored Markdown, plus front matter, footnotes, "
       "[[TOC]] and admonitions. The page is cleaned: scripts, inline styles and event handlers "
       "never survive, and data: images are dropped."},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.lang, c.key), c.expected) << c.lang << " " << c.key;
}

// An unknown or empty language falls back to English. A record, a path running through a text, an
// empty last step and an empty key all come back as the key itself.
TEST(AppCatalog, LooksUpWithFallbacks) {
  const struct {
    const char* lang;
    const char* key;
    const char* expected;
  } cases[] = {
      {"fr", "options.themes.auto", "Automatique (suit le lecteur)"},
      {"en", "files.size.one", "1 byte"},
      {"fr", "result.notes.other", "{count} remarques sur les liens"},
      {"de", "page.tocLabel", "On this page"},  // unknown language: English
      {"", "app.title", "Pagewright"},
      {"fr", "files.size", "files.size"},  // a plural record is not a text
      {"en", "files.size.one.more", "files.size.one.more"},
      {"fr", "no.such.key", "no.such.key"},
      {"en", "app.", "app."},
      {"en", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.lang, c.key), c.expected) << c.lang << " " << c.key;
}

}  // namespace
