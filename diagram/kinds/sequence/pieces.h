// The parts of single statements the sequence parser reads: message arrows, participant
// declarations and box heads. Views point into the statement given.
#pragma once

#include <optional>
#include <string_view>

#include "kinds/sequence/sequence.h"

namespace pw::diagram::sequence::pieces {

struct MessageText {
  std::string_view from, to;  // trimmed, never empty
  Stroke stroke = Stroke::Solid;
  Head start = Head::None;
  Head end = Head::None;
  bool centralStart = false;
  bool centralEnd = false;
  bool activate = false;
  bool deactivate = false;
  std::string_view label;  // after the first `:`, trimmed
};

// `FROM ARROW TO [: TEXT]`; none when no arrow is found or an end is empty or holds < or >.
std::optional<MessageText> message(std::string_view statement);

struct Declaration {
  std::string_view id;
  std::optional<std::string_view> metadata;  // inside the braces of `ID@{…}`
  std::optional<std::string_view> alias;     // after `as`
};

// `ID@{…} [as ALIAS]`, `ID as ALIAS` or `ID`; none for unbalanced braces or an empty id.
std::optional<Declaration> declaration(std::string_view spec);

struct BoxHead {
  std::optional<std::string_view> colour;
  std::string_view label;  // trimmed, may be empty
};

// What follows `box`: a leading functional colour or a first word that is a colour, then the
// label.
BoxHead boxHead(std::string_view rest);

// `text` starts with `word` (ASCII letters compared without case when `anyCase`) followed by
// white space or its end; the rest after the word, trimmed.
std::optional<std::string_view> afterWord(std::string_view text, std::string_view word,
                                          bool anyCase = false);

}  // namespace pw::diagram::sequence::pieces
