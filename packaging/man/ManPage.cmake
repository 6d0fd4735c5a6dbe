# Makes a manual page from its template and the program's own --help text,
# so that the page and the program always agree on every command and option.
#   cmake -DPROGRAM=... -DTEMPLATE=... -DOUTPUT=... -DPROJECT_VERSION=...
#         -DAMBREL_MAN_DATE=... -P ManPage.cmake
execute_process(COMMAND ${PROGRAM} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
string(STRIP "${help}" help)
# roff: a backslash is written \e, a hyphen \-, and a line must not start
# with a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
set(HELP "${help}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
