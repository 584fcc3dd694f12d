#include "modules/dat/process_dat.hpp"

DatLoadResult process_dat(const std::filesystem::path&, const std::string&, const UserInput*, Config&) {
  DatLoadResult result;
  result.dat.end = true;
  return result;
}
