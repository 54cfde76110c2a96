#pragma once
// The five pinyin initials tables (generated source in pyindex_tables.cpp).

namespace pyindex {

extern const char kTable1[11281];
extern const char kTable2[9025];
extern const char kTable3[9025];
extern const char kTable4[9217];
extern const char kTable5[22465];

} // namespace pyindex
