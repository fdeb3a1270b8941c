/*
 * Reads journey source into an Ir, statement by statement, after checking the header. Each
 * statement is an accessibility entry, a title, the opening of a section, or a task `name: score[:
 * actors]`; anything else only adds a syntax warning. An opened section holds every following task
 * until the next section statement. Actor names are interned across tasks in order of first
 * mention. A bad score either drops its task or is clamped into 1–5, each case with a warning
 * carrying the statement's line and column.
 */
#include <algorithm>
#include <cstdlib>
#include <map>

#include "diagnostics/codes.h"
#include "kinds/journey/journey.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::journey {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// An optional sign, then digits with an optional fraction, or a fraction alone.
std::optional<double> scoreOf(std::string_view text) {
  // Accepts `4.5`, `+5`, `-.5` or `.5`; refuses `3.` (a dot with no digits after it), `high`, an
  // empty text and a lone sign.
  std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  const std::size_t first = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  const bool whole = i > first;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == fraction) return std::nullopt;
  } else if (!whole) {
    return std::nullopt;
  }
  // Trailing text fails the whole score, and anything over 40 characters is refused before strtod
  // sees it.
  if (i != text.size() || i > 40) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

Mood moodOf(double score) {
  // Exactly 3 is neutral: 3.1 smiles and 2.9 is sad.
  return score > 3 ? Mood::Smile : score < 3 ? Mood::Sad : Mood::Neutral;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // Without the header no Ir is made, so callers get only the warning.
  if (!common::expectHeader(split, {"journey"}, "journey", out.warnings)) return out;
  Ir& ir = out.ir.emplace();
  // The title from options is the default; a `title` statement replaces it, and an empty one
  // clears it.
  ir.title = options.title;
  ir.config = options.config;
  const common::Locator where(body);
  std::optional<int> openSection;
  std::map<std::string, int> actorIndex;
  for (const common::Statement& s : split.statements) {
    const std::string_view text = trimSpace(s.text);
    if (text.empty()) continue;
    // Statements are views into body, so their distance from its start is the offset turned into
    // line and column.
    const std::size_t offset = std::size_t(text.data() - body.data());
    auto warn = [&](std::string_view detail) {
      common::report(out.warnings, where, codes::syntax, offset, detail);
    };
    if (s.inHeader) {
      warn(text);
    } else if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
    } else if (auto v = common::afterWord(text, "title")) {
      const std::string title(trimSpace(common::decode(*v)));
      ir.title = title.empty() ? std::nullopt : std::optional<std::string>(title);
    } else if (auto named = common::afterWord(text, "section")) {
      openSection = int(ir.sections.size());
      ir.sections.push_back(Section{*openSection, Label{std::string(trimSpace(common::decode(*named))), false}});
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos && colon > 0) {
      const std::string_view name = trimSpace(text.substr(0, colon));
      const std::string_view rest = text.substr(colon + 1);
      const std::size_t second = rest.find(':');
      // The score lies between the first and second colon; everything after the second colon is
      // the actor list.
      const std::string_view scoreText = trimSpace(rest.substr(0, second));
      const std::string quoted = "task \"" + std::string(name) + "\": score " + std::string(scoreText);
      std::optional<double> score = scoreOf(scoreText);
      if (!score) {
        warn(quoted);
        // A score that does not parse drops the task, so later tasks take lower indices.
        continue;
      }
      if (*score < 1 || *score > 5) {
        warn(quoted + " outside 1–5");
        // An out-of-range score keeps its task after clamping: 7 becomes 5 and -.5 becomes 1.
        score = std::clamp(*score, 1.0, 5.0);
      }
      const common::Place place = where.at(offset);
      // The index equals the task's position in ir.tasks, and layout and render look tasks and
      // labels up by it.
      Task task{int(ir.tasks.size()), Label{common::decode(name), false}, *score, {}, openSection,
                place.line, place.column};
      if (second != std::string_view::npos) {
        std::string_view actors = rest.substr(second + 1);
        while (!actors.empty()) {
          const std::size_t comma = actors.find(',');
          const std::string actor(trimSpace(common::decode(actors.substr(0, comma))));
          actors = comma == std::string_view::npos ? std::string_view() : actors.substr(comma + 1);
          // Empty pieces from `,,` or a trailing comma are skipped.
          if (actor.empty()) continue;
          // emplace keeps an existing entry, so a repeated actor gets its first index; only a new
          // index, which equals the current count, is appended.
          const int k = actorIndex.emplace(actor, int(ir.actors.size())).first->second;
          if (std::size_t(k) == ir.actors.size()) ir.actors.push_back(actor);
          // A task lists each actor once: `Cat, Dog,, Cat` gives {1, 2}.
          if (std::find(task.actors.begin(), task.actors.end(), k) == task.actors.end())
            task.actors.push_back(k);
        }
      }
      ir.tasks.push_back(std::move(task));
    } else {
      warn(text);
    }
  }
  return out;
}

Counts size(const Ir& ir) {
  // Nodes count tasks plus actors, e.g. 5 + 3 = 8; the second count is always 0.
  return {ir.tasks.size() + ir.actors.size(), 0};
}

}  // namespace pw::diagram::journey
