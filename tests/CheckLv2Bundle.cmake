cmake_minimum_required(VERSION 3.22)
# Checks the LV2 bundle: lv2info finds our URI, and every scale point sits on its index.
find_program(LV2INFO lv2info REQUIRED)
# The LV2 core bundles that lv2-dev installs beside ours, so that lilv knows the plug-in classes.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${LV2_FOLDER}:/usr/lib/lv2" ${LV2INFO} "${LV2_URI}"
    RESULT_VARIABLE result OUTPUT_VARIABLE info ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT info MATCHES "Name: +ORVAN")
    message(FATAL_ERROR "lv2info does not find ${LV2_URI}: ${errors}")
endif()

if(NOT info MATCHES "Class: +Limiter")
    message(FATAL_ERROR "the plug-in is not listed as a limiter:\n${info}")
endif()

file(READ "${LV2_FOLDER}/ORVAN.lv2/dsp.ttl" ttl)
if(ttl MATCHES "<>")
    message(FATAL_ERROR "an empty IRI (it would name the bundle's own file)")
endif()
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
message(STATUS "LV2 bundle ${LV2_URI}: URI found, a limiter, choice labels on their indices, no empty IRI")
