#pragma once
// Readers of input DAT files, the one header their callers include: format detection, the
// Logiqx and CLRMamePro headers and the system search name (dat_header.hpp), the streaming title
// readers of both formats (logiqx_reader.hpp, clrmamepro_reader.hpp), and what they share: the
// errors of reading, the warning about cleaned text and libxml2's parsers (xml_stream.hpp).

#include "modules/dat/clrmamepro_reader.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/logiqx_reader.hpp"
#include "modules/dat/xml_stream.hpp"
