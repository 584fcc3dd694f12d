#include "modules/stats.hpp"

ReportData get_report_data(const TitleGroups&, const Config&, const Dat&) { return {}; }

void report_stats(Removes&, Config&) {}
