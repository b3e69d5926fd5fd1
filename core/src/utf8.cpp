/*
 * Walks the bytes character by character and stops at the first invalid one.
 */
#include "utf8.h"

bool is_utf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, pos);
    if (c.code == kInvalidChar) return false;
    pos += c.length;
  }
  return true;
}
