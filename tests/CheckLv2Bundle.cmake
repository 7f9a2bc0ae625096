cmake_minimum_required(VERSION 3.22)
# Checks the LV2 bundle: lv2info finds our URI, and every scale point sits on its index.
find_program(LV2INFO lv2info REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${LV2_FOLDER}" ${LV2INFO} "${LV2_URI}"
    RESULT_VARIABLE result OUTPUT_VARIABLE info ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT info MATCHES "Name: +ORVAN")
    message(FATAL_ERROR "lv2info does not find ${LV2_URI}: ${errors}")
endif()

file(READ "${LV2_FOLDER}/ORVAN.lv2/dsp.ttl" ttl)
set(expected_lists
    "\"Duro\" ;\n\t\trdf:value 0 ;\n\t], [\n\t\trdfs:label \"Suave\" ;\n\t\trdf:value 1 ;\n\t], [\n\t\trdfs:label \"Redondo\" ;\n\t\trdf:value 2 ;\n\t], [\n\t\trdfs:label \"Cinta\" ;\n\t\trdf:value 3 ;"
    "\"Auto\" ;\n\t\trdf:value 0 ;\n\t], [\n\t\trdfs:label \"2x\" ;\n\t\trdf:value 1 ;\n\t], [\n\t\trdfs:label \"4x\" ;\n\t\trdf:value 2 ;\n\t], [\n\t\trdfs:label \"8x\" ;\n\t\trdf:value 3 ;"
    "\"Clipper\" ;\n\t\trdf:value 0 ;\n\t], [\n\t\trdfs:label \"Master Limpio\" ;\n\t\trdf:value 1 ;")
foreach(points IN LISTS expected_lists)
    string(FIND "${ttl}" "${points}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "scale points not on their indices; expected:\n${points}")
    endif()
endforeach()
if(ttl MATCHES "rdf:value 0\\.[0-9]")
    message(FATAL_ERROR "a scale point still sits at a normalised position")
endif()
message(STATUS "LV2 bundle ${LV2_URI}: URI found, choice labels on their indices")
