# VST2 hosting through Debian's fst headers.
# JUCE includes <pluginterfaces/vst2.x/aeffect.h> and <.../aeffectx.h>; fst ships its own
# header under /usr/include/pluginterfaces/fst/. We generate two-line shims in the build tree
# that include a copy of fst.h, with one change: fst 0.122 declares
# VstSpeakerArrangement::speakers[] as a flexible array, while JUCE sizes the struct for the
# classic layout speakers[8]; without the fixed size every VST2 instantiation overflows the heap.
set(VELUNOR_FST_HEADER /usr/include/pluginterfaces/fst/fst.h)
if(NOT EXISTS ${VELUNOR_FST_HEADER})
  message(FATAL_ERROR "fst-dev is missing: run scripts/setup.sh")
endif()

set(VELUNOR_VST2_SDK "${CMAKE_BINARY_DIR}/vst2-sdk")
set(_vst2dir "${VELUNOR_VST2_SDK}/pluginterfaces/vst2.x")
if(IS_SYMLINK "${_vst2dir}")
  file(REMOVE "${_vst2dir}")
endif()
file(MAKE_DIRECTORY "${_vst2dir}")

file(READ ${VELUNOR_FST_HEADER} _fst)
string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];" _fst_fixed "${_fst}")
if(_fst_fixed STREQUAL _fst)
  message(FATAL_ERROR "fst.h: the flexible speakers[] array was not found; check the fst version before hosting VST2")
endif()
string(REGEX REPLACE "\n# *warning [^\n]*" "\n" _fst_fixed "${_fst_fixed}")

# Written through a temporary copy so that reconfiguring keeps the timestamps (and the build).
file(WRITE "${VELUNOR_VST2_SDK}/tmp/fst.h" "${_fst_fixed}")
file(WRITE "${VELUNOR_VST2_SDK}/tmp/aeffect.h" "#pragma once\n#include \"fst.h\"\n")
file(WRITE "${VELUNOR_VST2_SDK}/tmp/aeffectx.h" "#pragma once\n#include \"fst.h\"\n")
foreach(_h fst.h aeffect.h aeffectx.h)
  file(COPY_FILE "${VELUNOR_VST2_SDK}/tmp/${_h}" "${_vst2dir}/${_h}" ONLY_IF_DIFFERENT)
endforeach()

juce_set_vst2_sdk_path("${VELUNOR_VST2_SDK}")
# fst marks the VST2 constants it has not documented as deprecated placeholders.
target_compile_definitions(juce_vst2_sdk INTERFACE FST_DONT_DEPRECATE_UNKNOWN=1 FST2VST=1)
