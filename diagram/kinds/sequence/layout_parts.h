// What the sequence layout's two passes share: settings, measured texts, participant sizes
// and the horizontal placement of the participants.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kinds/sequence/sequence.h"

namespace pw::diagram::sequence::detail {

struct Settings {
  double margin = 10;
  double actorMargin = 50;
  double width = 150;
  double height = 65;
  double boxMargin = 10;
  double noteMargin = 10;
  double gap = 12;
  double loopWidth = 40;
  double loopHeight = 20;
  double barWidth = 10;
  bool mirror = true;
  double fontSize = 14;
  double lineHeight = 18;
};

Settings settingsOf(const Value& config, double fontSize);

// Every label measured once, by the index of its element.
struct Texts {
  std::vector<TextBlock> participants;
  std::vector<TextBlock> boxes;                  // bold
  std::vector<TextBlock> messages;               // by message index
  std::vector<TextBlock> notes;                  // by note index
  std::vector<std::vector<TextBlock>> sections;  // by block index; the first written `[LABEL]`
  std::vector<TextBlock> tags;                   // bold type words, by block type
};

Texts measureAll(const Ir& ir, const MeasureFn& measure, const Settings& s);

bool isFigure(int kind);  // drawn as a figure above the label

struct Size {
  double width = 0;
  double height = 0;
  double attach = 0;  // half the width a message meets at a created head
};
Size sizeOf(const Participant& p, const TextBlock& label, const Settings& s);

// A note's width.
double noteWidth(const Note& note, const TextBlock& label);

// Participant centres from the distances their neighbours, messages and notes ask for, then
// pushed apart so that boxes and participants outside boxes do not meet.
std::vector<double> centres(const Ir& ir, const std::vector<Size>& sizes, const Texts& texts,
                            const Settings& s);

// The participants of each box, by index.
std::vector<std::vector<int>> boxMembers(const Ir& ir);

// Horizontal extent of a box around its members at `centres`, widened for its label:
// {left, right}; none for a box without members.
std::optional<std::pair<double, double>> boxSpan(const std::vector<int>& members,
                                                 const TextBlock& label,
                                                 const std::vector<double>& centres,
                                                 const std::vector<Size>& sizes, const Settings& s);

}  // namespace pw::diagram::sequence::detail
