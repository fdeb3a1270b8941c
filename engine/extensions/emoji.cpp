/*
 * Replaces `:shortcode:` words in parsed text with the characters a table gives for them. mdEmoji
 * copies the default table, lets the caller's entries override it, and the extension keeps the
 * result. Its parse wrapper runs expandEmojiInAst after the previous parse. Each text run holding
 * a colon is scanned, and a run with any replacement is rewritten as a single text piece.
 */
#include <string>

#include "extensions.h"
#include "text_runs.h"

namespace pw::md::ext {

namespace {

// '+' and '-' are allowed so that the "+1" and "-1" keys can be reached.
bool isShortcodeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '-';
}

class EmojiExtension final : public Extension {
 public:
  explicit EmojiExtension(std::map<std::string, std::string> table) : table_(std::move(table)) {}
  std::string_view name() const override { return "mdEmoji"; }
  void install(Engine& engine) const override {
    // The table is copied into the closure, so the parse function does not depend on the extension
    // object staying alive.
    engine.parseFn = [prev = engine.parseFn, table = table_](std::string_view source) {
      Tree tree = prev(source);
      if (sourceMayYield(source, ":")) expandEmojiInAst(tree, table);
      return tree;
    };
  }

 private:
  std::map<std::string, std::string> table_;
};

}  // namespace

// All keys are lower case, since shortcodes are lower-cased before lookup. The function-local
// static is built once, on the first call.
const std::map<std::string, std::string>& DEFAULT_EMOJI_TABLE() {
  static const std::map<std::string, std::string> table = {
      {"smile", "\U0001F604"},
      {"smiley", "\U0001F600"},
      {"grin", "\U0001F601"},
      {"laughing", "\U0001F606"},
      {"wink", "\U0001F609"},
      {"blush", "\U0001F60A"},
      {"heart_eyes", "\U0001F60D"},
      {"sunglasses", "\U0001F60E"},
      {"thinking", "\U0001F914"},
      {"neutral_face", "\U0001F610"},
      {"confused", "\U0001F615"},
      {"cry", "\U0001F622"},
      {"sob", "\U0001F62D"},
      {"rage", "\U0001F621"},
      {"heart", "\U00002764\U0000FE0F"},
      {"broken_heart", "\U0001F494"},
      {"sparkles", "\U00002728"},
      {"star", "\U00002B50"},
      {"star2", "\U0001F31F"},
      {"fire", "\U0001F525"},
      {"boom", "\U0001F4A5"},
      {"tada", "\U0001F389"},
      {"confetti_ball", "\U0001F38A"},
      {"rocket", "\U0001F680"},
      {"zap", "\U000026A1"},
      {"sunny", "\U00002600\U0000FE0F"},
      {"umbrella", "\U00002602\U0000FE0F"},
      {"snowflake", "\U00002744\U0000FE0F"},
      {"cloud", "\U00002601\U0000FE0F"},
      {"thumbsup", "\U0001F44D"},
      {"+1", "\U0001F44D"},
      {"thumbsdown", "\U0001F44E"},
      {"-1", "\U0001F44E"},
      {"clap", "\U0001F44F"},
      {"wave", "\U0001F44B"},
      {"muscle", "\U0001F4AA"},
      {"pray", "\U0001F64F"},
      {"eyes", "\U0001F440"},
      {"brain", "\U0001F9E0"},
      {"skull", "\U0001F480"},
      {"coffee", "\U00002615"},
      {"tea", "\U0001F375"},
      {"beer", "\U0001F37A"},
      {"pizza", "\U0001F355"},
      {"apple", "\U0001F34E"},
      {"banana", "\U0001F34C"},
      {"cake", "\U0001F370"},
      {"dog", "\U0001F436"},
      {"cat", "\U0001F431"},
      {"mouse", "\U0001F42D"},
      {"rabbit", "\U0001F430"},
      {"bear", "\U0001F43B"},
      {"fox_face", "\U0001F98A"},
      {"unicorn", "\U0001F984"},
      {"dragon", "\U0001F409"},
      {"earth_africa", "\U0001F30D"},
      {"earth_americas", "\U0001F30E"},
      {"earth_asia", "\U0001F30F"},
      {"moon", "\U0001F319"},
      {"sun_with_face", "\U0001F31E"},
      {"check", "\U00002705"},
      {"x", "\U0000274C"},
      {"warning", "\U000026A0\U0000FE0F"},
      {"white_check_mark", "\U00002705"},
      {"bug", "\U0001F41B"},
      {"wrench", "\U0001F527"},
      {"hammer", "\U0001F528"},
      {"gear", "\U00002699\U0000FE0F"},
      {"book", "\U0001F4D6"},
      {"books", "\U0001F4DA"},
      {"memo", "\U0001F4DD"},
      {"pencil", "\U0000270F\U0000FE0F"},
      {"bulb", "\U0001F4A1"},
      {"mag", "\U0001F50D"},
      {"lock", "\U0001F512"},
      {"unlock", "\U0001F513"},
      {"key", "\U0001F511"},
  };
  return table;
}

std::shared_ptr<const Extension> mdEmoji(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> table = DEFAULT_EMOJI_TABLE();
  // Caller entries win: an extra "smile" replaces the default one, and new names are added.
  for (const auto& [name, chars] : extra) table.insert_or_assign(name, chars);
  return std::make_shared<EmojiExtension>(std::move(table));
}

void expandEmojiInAst(Tree& tree, const std::map<std::string, std::string>& table) {
  if (tree.document == nullptr) return;
  std::string replaced;
  std::string key;
  for (const TextRun& run : collectTextRuns(tree.document, ":")) {
    std::string_view text = run.text();
    replaced.clear();
    bool changed = false;
    std::size_t copied = 0;
    // For "a :smile: b", i is 2 and j stops at the colon at 8. The key "smile" matches, so "a "
    // and the emoji are appended and copying resumes at 9, giving "a 😄 b".
    std::size_t i = text.find(':');
    while (i != std::string_view::npos) {
      std::size_t j = i + 1;
      while (j < text.size() && isShortcodeChar(text[j])) ++j;
      // An empty name ("::"), a name running to the end, or a stopping character that is not ':'
      // moves on to the next colon. In "10:30 :tada:" the colon at 2 fails at the space, and the
      // colon at 6 then matches.
      if (j == i + 1 || j >= text.size() || text[j] != ':') {
        i = text.find(':', i + 1);
        continue;
      }
      // A whole shortcode is consumed, known or not, so its closing colon opens no other.
      key.assign(text.substr(i + 1, j - i - 1));
      for (char& c : key) {
        // Lower-casing lets ":Smile:" match "smile".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      auto found = table.find(key);
      if (found != table.end()) {
        replaced.append(text.substr(copied, i - copied));
        replaced.append(found->second);
        copied = j + 1;
        changed = true;
      }
      // Because the closing colon is skipped, ":foo:smile:" leaves "smile" unreplaced when "foo"
      // is unknown.
      i = text.find(':', j + 1);
    }
    // Runs with no known shortcode are left untouched; the others get their tail appended and are
    // replaced as one text piece.
    if (!changed) continue;
    replaced.append(text.substr(copied));
    RunPiece piece = RunPiece::text(replaced);
    replaceTextRun(tree, run, {&piece, 1});
  }
}

}  // namespace pw::md::ext
