#pragma once
// One system's clone list data: minimum program version, MIA entries, RetroAchievements
// entries and variants groups, held as parsed JSON so the stages can test each key's presence
// and type.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct CloneList {
  std::string min_pellix_version = "2.4";
  std::vector<nlohmann::ordered_json> mias;
  std::vector<nlohmann::ordered_json> retroachievements;
  std::vector<nlohmann::ordered_json> variants;
};
