// UTF-8 as the package reads it: well-formed sequences only, so no overlong
// forms, no surrogates, nothing above U+10FFFF and no sequence cut short.
// The ruletable reader decodes characters one at a time and reads a byte that
// starts no valid sequence as a character of its own; the R layer refuses
// ruletable text that is not valid UTF-8 as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint32_t kInvalidChar = 0xFFFFFFFF;

struct Utf8Char {
  uint32_t code;  // kInvalidChar for a byte that starts no valid sequence
  size_t length;  // bytes, at least 1
};

// The character starting at byte `pos` (< text.size()); an invalid byte is
// {kInvalidChar, 1}.
inline Utf8Char decode_utf8(std::string_view text, size_t pos) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  uint32_t code;
  unsigned char second_min = 0x80, second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // past U+10FFFF
  } else {
    return {kInvalidChar, 1};
  }
  if (text.size() - pos < length) return {kInvalidChar, 1};
  if (byte(1) < second_min || byte(1) > second_max) return {kInvalidChar, 1};
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {kInvalidChar, 1};
    code = (code << 6) | (byte(k) & 0x3F);
  }
  return {code, length};
}

// Whether every byte of `bytes` belongs to a well-formed character.
bool is_utf8(std::string_view bytes);
