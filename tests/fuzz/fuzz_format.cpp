// Fuzzes the formatter with arbitrary format texts (message texts are formats
// read from files) and the float writer with arbitrary values: no read or
// write outside the destination, whatever the format asks for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libs/rtl/fmt.h"
#include "libs/rtl/num.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  // First bytes: destination size, float style and precision, the float value.
  size_t dst_size = data[0];
  int style = "EFG"[data[1] % 3];
  int precision = data[2] % 40;
  double value;
  std::memcpy(&value, data + 2, sizeof value);
  data += 10;
  size -= 10;

  std::string format(reinterpret_cast<const char*>(data), size);
  std::vector<char> dst(dst_size ? dst_size : 1);
  const char* text = "net%s";
  str_format_n(dst.data(), dst_size, format.c_str(), -42, 7u, text, 3.5, 'c', int64_t{-1});
  str_format_n(dst.data(), dst_size, format.c_str());
  str_format_c_n(dst.data(), dst_size, format.c_str(), -42, 7u, text, 3.5, 'c', int64_t{-1});
  std::string s = str_format_string(format.c_str(), text, text, 1);
  (void)s;

  std::vector<char> num(dst_size ? dst_size : 1);
  flt_to_str_n(num.data(), dst_size, value, style, precision);
  return 0;
}
