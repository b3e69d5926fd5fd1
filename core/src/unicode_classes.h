// Two classes of Unicode characters, as R's regular expressions (PCRE with
// Unicode properties) have them; the tables are written by
// tools/unicode-classes.R.
#pragma once

#include <cstdint>

// Whether the character is a letter or a number (Unicode's L and N): what a
// node name of dagitty text is made of, beside '_' and '.'.
bool is_name_letter(uint32_t code);

// Whether the character is one a reader cannot see: a control, a format
// character, an unassigned code point (Unicode's C) or a separator other than
// the ASCII space (Z). Messages write these as escapes.
bool is_invisible(uint32_t code);
