# Renders docs/language.md to the help page's HTML at build time (cmark-gfm,
# from Debian's packages, for its tables) and wraps it in a .cpp. Without cmark the reference is
# shown as its plain text. Run as: cmake -DCMARK=... -DSRC=... -DOUT=... -P help_page.cmake
if(CMARK)
  execute_process(COMMAND ${CMARK} --smart -e table ${SRC} OUTPUT_VARIABLE body RESULT_VARIABLE rc)
endif()
if(NOT CMARK OR NOT rc EQUAL 0)
  file(READ ${SRC} text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  set(body "<pre>${text}</pre>")
endif()
file(WRITE ${OUT} "// Generated from docs/language.md at build time; not to be edited.\n"
  "#include <string_view>\n"
  "std::string_view HelpBody();\n"
  "namespace { constexpr const char kHelp[] = R\"QMHELPTEXT(${body})QMHELPTEXT\"; }\n"
  "std::string_view HelpBody() { return {kHelp, sizeof kHelp - 1}; }\n")
