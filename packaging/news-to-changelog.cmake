# Writes the Debian package's changelog from the release notes (NEWS): one
# entry a release, newest first, its "* " items as they are, signed by the
# package's maintainer on the release's date.
#   cmake -DNEWS=NEWS -DOUTPUT=changelog -DPACKAGE=velmora
#         -DMAINTAINER="Name <address>" -P news-to-changelog.cmake
file(STRINGS ${NEWS} lines)

# The day of the week of a date, for the signature's RFC 5322 date
# (Zeller's congruence).
function(day_of_week year month day out)
    if(month LESS 3)
        math(EXPR month "${month} + 12")
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR k "${year} % 100")
    math(EXPR j "${year} / 100")
    math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
    set(names Sat Sun Mon Tue Wed Thu Fri)
    list(GET names ${h} name)
    set(${out} ${name} PARENT_SCOPE)
endfunction()

set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(text "")
set(signature "")
set(in_release FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^Velmora ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        day_of_week(${year} ${month} ${day} weekday)
        math(EXPR month_index "${month} - 1")
        list(GET month_names ${month_index} month_name)
        string(APPEND text "${signature}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
        set(signature "\n -- ${MAINTAINER}  ${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000\n\n")
        set(in_release TRUE)
    elseif(in_release AND line MATCHES "^(\\* |  )")
        string(APPEND text "  ${line}\n")
    endif()
endforeach()
if(text STREQUAL "")
    message(FATAL_ERROR "${NEWS} has no release in the form \"Velmora VERSION (YYYY-MM-DD)\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" signature "${signature}")
file(WRITE ${OUTPUT} "${text}${signature}")
