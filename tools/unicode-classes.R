# Writes core/src/unicode_classes.cpp: the ranges of code points above ASCII
# that the dagitty reader takes for letters and digits of a node name
# (Unicode's L and N categories) and those that messages show as escapes (the
# C and Z categories), as R's regular expressions classify them.
#
#   Rscript tools/unicode-classes.R && make format
codes <- setdiff(0x80:0x10FFFF, 0xD800:0xDFFF)
chars <- intToUtf8(codes, multiple = TRUE)
ranges <- function(pattern) {
  hit <- codes[grepl(pattern, chars, perl = TRUE)]
  starts <- hit[c(TRUE, diff(hit) != 1)]
  ends <- hit[c(diff(hit) != 1, TRUE)]
  # Runs that only the surrogates split are one run.
  join <- which(ends[-length(ends)] == 0xD7FF & starts[-1] == 0xE000)
  if (length(join)) {
    ends[join] <- ends[join + 1]
    starts <- starts[-(join + 1)]
    ends <- ends[-(join + 1)]
  }
  rows <- sprintf("{0x%04X, 0x%04X}", starts, ends)
  lines <- vapply(split(rows, (seq_along(rows) - 1) %/% 5), paste, "", collapse = ", ")
  paste0("    ", lines, ",", collapse = "\n")
}
out <- c(
  "// Written by tools/unicode-classes.R: do not edit.",
  "#include \"unicode_classes.h\"",
  "",
  "#include <algorithm>",
  "#include <iterator>",
  "",
  "namespace {",
  "",
  "struct Range {",
  "  uint32_t first;",
  "  uint32_t last;",
  "};",
  "",
  "// Letters and numbers (L and N) above ASCII.",
  "const Range kNameRanges[] = {",
  ranges("[\\p{L}\\p{N}]"),
  "};",
  "",
  "// Other characters (C: controls, format characters, unassigned) and",
  "// separators (Z) above ASCII.",
  "const Range kInvisibleRanges[] = {",
  ranges("[\\p{C}\\p{Z}]"),
  "};",
  "",
  "template <size_t N>",
  "bool in_ranges(const Range (&ranges)[N], uint32_t code) {",
  "  const Range* end = ranges + N;",
  "  const Range* at = std::upper_bound(ranges, end, code,",
  "                                     [](uint32_t c, const Range& r) { return c < r.first; });",
  "  return at != ranges && code <= std::prev(at)->last;",
  "}",
  "",
  "}  // namespace",
  "",
  "bool is_name_letter(uint32_t code) {",
  "  if (code < 0x80) {",
  "    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||",
  "           (code >= '0' && code <= '9');",
  "  }",
  "  return in_ranges(kNameRanges, code);",
  "}",
  "",
  "bool is_invisible(uint32_t code) {",
  "  if (code < 0x80) return code < 0x20 || code == 0x7F;",
  "  return in_ranges(kInvisibleRanges, code);",
  "}")
writeLines(out, "core/src/unicode_classes.cpp")
