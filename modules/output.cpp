#include "modules/output.hpp"

bool WriteFiles::output(TitleGroups&, const QuickLookup&, const ReportData&, Config&, Dat&, Removes&,
                        const std::filesystem::path&) {
  return false;
}
