# One libFuzzer program per fuzz entry: tests/<folder>/<Name>FuzzEntry.cpp becomes fuzz_<Name>,
# linked with the library of its folder (the app library for a folder that has none). A new
# entry file is picked up without an edit here. The stub's payload entry compiles the stub's own
# payload reader, which is in no library. The target quorvel_fuzzers builds them all;
# scripts/fuzz.sh runs each on its seeds in tests/fixtures/fuzz/<Name>.
file(GLOB fuzz_entries CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/*FuzzEntry.cpp)
add_custom_target(quorvel_fuzzers)
foreach(entry IN LISTS fuzz_entries)
  get_filename_component(folder_path ${entry} DIRECTORY)
  get_filename_component(folder ${folder_path} NAME)
  get_filename_component(name ${entry} NAME_WE)
  string(REGEX REPLACE "FuzzEntry$" "" name ${name})
  string(TOLOWER ${folder} library)
  if(NOT TARGET ${library})
    set(library app)
  endif()
  add_executable(fuzz_${name} ${entry})
  if(name STREQUAL "StubPayload")
    target_sources(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/stub/StubPayload.cpp)
  endif()
  target_compile_definitions(fuzz_${name} PRIVATE QUORVEL_FUZZ)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${library})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(quorvel_fuzzers fuzz_${name})
endforeach()
