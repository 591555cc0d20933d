# The checking stages' driver, ombfront: test equipment, built into the tests
# folder beside the runner of its golden cases. The executable target has its
# own name because the front-end library is the target `ombfront`.
add_executable(ombfront_driver ${CMAKE_SOURCE_DIR}/tools/ombfront/ombfront.cpp $<TARGET_OBJECTS:ombstart>)
set_target_properties(ombfront_driver PROPERTIES OUTPUT_NAME ombfront
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(ombfront_driver PRIVATE ombdoclib)

# The runner lists one test per case file when it is built; a case added or
# removed relinks it, so that the list of tests follows the folder.
if(TARGET tools_ombfront_cases_test)
  add_dependencies(tools_ombfront_cases_test ombfront_driver)
  file(GLOB OMB_CHECK_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cases/check/*/*.omb)
  # Rewritten only when the list changes.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ombfront_cases.list CONTENT "${OMB_CHECK_CASES}")
  set_property(TARGET tools_ombfront_cases_test APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/ombfront_cases.list)
endif()

# The signal tests run the driver as a child process.
if(TARGET tools_ombfront_signals_test)
  add_dependencies(tools_ombfront_signals_test ombfront_driver)
endif()
