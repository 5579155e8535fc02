# The program's own code as static libraries. The plain build makes velunor_graph and
# velunor_core; the sanitizer test builds make instrumented copies of both, linking the plain
# JUCE libraries unless they name their own.

# The node player (Source/engine/graph) depends on JUCE's core and audio-basics modules alone.
# Its files include each other by plain name and see no other folder of the program, so a
# program header included from there fails to compile; the rest of the program includes it as
# "engine/graph/...". A quoted include with a folder in it is refused here as well, so that no
# relative path reaches around that.
file(GLOB VELUNOR_GRAPH_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Source/engine/graph/*.cpp ${CMAKE_SOURCE_DIR}/Source/engine/graph/*.h)
foreach(_file ${VELUNOR_GRAPH_SOURCES})
  file(STRINGS ${_file} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*[/\\\\]")
  if(_hits)
    message(FATAL_ERROR "${_file}: the node player includes only its own files and JUCE's core "
                        "and audio-basics modules: ${_hits}")
  endif()
endforeach()

# velunor_compile_in_batches(<target> <headers...>): our files are small and the JUCE headers
# they include are large, so they are compiled in batches of 16 (unity build) with those headers
# precompiled. Without batches (VELUNOR_UNITY_BUILD=OFF, the dev preset) a header edit rebuilds only
# the files that include it, each still with the precompiled headers; with both off
# (VELUNOR_PRECOMPILED_HEADERS=OFF too) every file compiles alone, which checks that each includes
# what it uses.
function(velunor_compile_in_batches target)
  if(VELUNOR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(VELUNOR_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# _velunor_add_flags(<target> <flags>): a sanitizer build's flags apply to the library and to
# whatever links it, but for the optimisation level (-O...), which stays the library's own: the
# targets that link it choose theirs.
function(_velunor_add_flags target flags)
  if(flags)
    set(_passed_on ${flags})
    list(FILTER _passed_on EXCLUDE REGEX "^-O")
    target_compile_options(${target} PRIVATE ${flags} INTERFACE ${_passed_on})
    target_link_options(${target} PUBLIC ${flags})
  endif()
endfunction()

# velunor_add_graph(<target> <extra compile/link flags> <JUCE base library>)
function(velunor_add_graph target flags juce_base)
  add_library(${target} STATIC ${VELUNOR_GRAPH_SOURCES})
  target_include_directories(${target}
    PRIVATE ${CMAKE_SOURCE_DIR}/Source/engine/graph
    INTERFACE ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${juce_base} PRIVATE juce::juce_recommended_warning_flags)
  velunor_compile_in_batches(${target} <juce_audio_basics/juce_audio_basics.h>)
  _velunor_add_flags(${target} "${flags}")
endfunction()

# The JUCE headers that nearly every file of the program includes, parsed once per target.
set(VELUNOR_JUCE_PRECOMPILED_HEADERS
  <juce_audio_processors/juce_audio_processors.h>
  <juce_audio_utils/juce_audio_utils.h>
  <juce_gui_extra/juce_gui_extra.h>
  <juce_osc/juce_osc.h>)

# velunor_add_core(<target> <extra compile/link flags> <graph library> [<JUCE library>])
function(velunor_add_core target flags graph)
  set(juce_lib velunor_juce)
  if(ARGC GREATER 3)
    set(juce_lib ${ARGV3})
  endif()
  add_library(${target} STATIC ${VELUNOR_CORE_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${graph} ${juce_lib} velunor_images PkgConfig::LTC
                                  PRIVATE juce::juce_recommended_warning_flags)
  velunor_compile_in_batches(${target} ${VELUNOR_JUCE_PRECOMPILED_HEADERS})
  _velunor_add_flags(${target} "${flags}")
endfunction()
