#include "modules/data_files.hpp"

#include "modules/config/config.hpp"

void minimum_version(const std::string&, const std::string&, const UserInput*) {}

CloneList import_clone_list_mia_ra(const Dat&, const UserInput*, Config&) { return CloneList{}; }

MetadataMap import_metadata(const Dat&, Config&) { return {}; }

nlohmann::ordered_json load_data(const std::string&, const std::string&, Config&) {
  return nlohmann::ordered_json::object();
}
