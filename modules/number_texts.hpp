#pragma once
// Numbers as the program's messages write them: counts with thousands separators and byte sizes
// with a unit.

#include <cstdint>
#include <string>

// A whole number with "," between groups of three digits ("1,234,567").
std::string thousands_text(std::int64_t value);

// A byte count as text with two decimals and a unit chosen by powers of 1000 with binary unit
// names: 512 gives "512.00 B", 1,234,567 gives "1.23 MiB", 10^18 gives "1,000.00 PiB".
std::string friendly_size(std::int64_t size_bytes);
