#include "modules/data_files.hpp"

void minimum_version(const std::string&, const std::string&, const UserInput*) {}
