# Unity builds: every tree scripts/build.sh makes (the start's, the sanitizer build, the sweep's)
# configures with CMAKE_UNITY_BUILD=ON, which compiles each library's sources in batches, three to
# five times faster than one by one (most of a source's compile is parsing Qt's headers). The
# program the tests run is so batched as the program a user builds.
# A source joins a batch only if its file-local names cannot meet another file's: the files below
# define local helpers under names other files use too, and a file that includes its own .moc
# output must stay alone because the generated file is found beside it.
# The test programs are never batched: their many file-local helpers (Sine16, ReadAll, ...) would
# meet as overloads and a call could silently pick another file's helper.
set(QUORVEL_UNITY_ALONE
  src/platform/AudioVirtualCard.cpp
  src/conversion/WaveioStreams.cpp
  src/conversion/pipelines/ImportIntoOgg.cpp
  src/conversion/pipelines/KIVFormImport.cpp
  src/notes/LectureMailSender.cpp
)

function(quorvel_unity_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    file(STRINGS ${source} own_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(own_moc OR relative IN_LIST QUORVEL_UNITY_ALONE)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
