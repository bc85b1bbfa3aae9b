# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT, a C++ file whose BrowserPage() gives the page's three files as they stand.
foreach(name html script style)
  string(TOUPPER ${name} var)
  file(READ "${${var}}" text)
  string(FIND "${text}" ")quorvex_page\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${${var}} holds the raw string's end")
  endif()
  set(${name}_text "${text}")
endforeach()
file(WRITE "${OUT}.new" "// SPDX-License-Identifier: GPL-3.0-or-later\n// Made by embed_page.cmake from the files in page/.\n"
  "#include \"devices/browser/page_assets.h\"\n\nnamespace quorvex {\n\n"
  "PageAssets BrowserPage() {\n"
  "  static constexpr std::string_view kHtml = R\"quorvex_page(${html_text})quorvex_page\";\n"
  "  static constexpr std::string_view kScript = R\"quorvex_page(${script_text})quorvex_page\";\n"
  "  static constexpr std::string_view kStyle = R\"quorvex_page(${style_text})quorvex_page\";\n"
  "  return {kHtml, kScript, kStyle};\n}\n\n}  // namespace quorvex\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
