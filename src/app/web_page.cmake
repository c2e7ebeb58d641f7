# Builds the page as it is served from src/app/web/: page.html with page.css and
# page.js written into it where it links them, wrapped in a .cpp. The files stay
# ordinary files to read, diff and check (node --check page.js).
# Run as: cmake -DDIR=... -DOUT=... -P web_page.cmake
file(READ ${DIR}/page.html html)
file(READ ${DIR}/page.css css)
file(READ ${DIR}/page.js js)
set(link "<link rel=\"stylesheet\" href=\"page.css\">")
set(script "<script src=\"page.js\"></script>")
string(FIND "${html}" "${link}" at_css)
string(FIND "${html}" "${script}" at_js)
if(at_css EQUAL -1 OR at_js EQUAL -1)
  message(FATAL_ERROR "page.html must link page.css and page.js as ${link} and ${script}")
endif()
string(REPLACE "${link}" "<style>\n${css}</style>" html "${html}")
string(REPLACE "${script}" "<script>\n${js}</script>" html "${html}")
string(FIND "${html}" ")QMPAGE\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "the page may not contain )QMPAGE\" (it ends the string it is kept in)")
endif()
file(WRITE ${OUT} "// Generated from src/app/web/ at build time; not to be edited.\n"
  "#include <string_view>\n"
  "std::string_view WebPage();\n"
  "namespace { constexpr const char kPage[] = R\"QMPAGE(${html})QMPAGE\"; }\n"
  "std::string_view WebPage() { return {kPage, sizeof kPage - 1}; }\n")
