# Compresses INPUT into OUTPUT as Debian wants documentation compressed:
# at the highest level, without the file's name and time, so that the same
# text always gives the same bytes.
#   cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip.cmake
find_program(gzip_program gzip REQUIRED)
execute_process(COMMAND ${gzip_program} -9 -n -c ${INPUT}
    OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "gzip could not compress ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
