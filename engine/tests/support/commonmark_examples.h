// The CommonMark example suite and the lists of examples that tests treat apart.
#pragma once

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace pw::md::testing {

struct Example {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};

// The examples of tests/data/commonmark/examples.json, or none when it is missing.
inline std::vector<Example> loadCommonMarkExamples() {
  std::ifstream in(std::string(PW_ENGINE_TEST_DATA) + "/commonmark/examples.json");
  if (!in) return {};
  nlohmann::json all = nlohmann::json::parse(in);
  std::vector<Example> examples;
  for (const auto& e : all) {
    examples.push_back({e.at("number").get<int>(), e.at("section").get<std::string>(),
                        e.at("markdown").get<std::string>(), e.at("html").get<std::string>()});
  }
  return examples;
}

// Example number → reason, from lines "NUMBER reason…"; `#` starts a comment line.
inline std::map<int, std::string> loadNumberedReasons(const std::string& path) {
  std::map<int, std::string> map;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int number = 0;
    fields >> number;
    std::string reason;
    std::getline(fields >> std::ws, reason);
    map[number] = reason;
  }
  return map;
}

}  // namespace pw::md::testing
