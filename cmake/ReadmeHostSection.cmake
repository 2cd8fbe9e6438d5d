# The README's host section (from "int RunEditor(" to the end of its code block), written to
# OUT so that the host check compiles the README's own text and cannot drift from it.
function(orvane_readme_host_section README OUT)
  file(READ ${README} text)
  string(FIND "${text}" "int RunEditor(" begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "${README}: the host section's RunEditor is missing")
  endif()
  string(SUBSTRING "${text}" ${begin} -1 text)
  string(FIND "${text}" "```" end)
  string(SUBSTRING "${text}" 0 ${end} text)
  file(CONFIGURE OUTPUT ${OUT} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${README})
endfunction()
