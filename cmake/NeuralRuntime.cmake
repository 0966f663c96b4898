# The ONNX speech runtime for neural voices: sherpa-onnx's C API and the ONNX
# Runtime it ships, unpacked from PyPI by scripts/install-neural-runtime.sh.
# Off by default; when on, the runtime must be there (no silent fallback).
option(VOCALITH_NEURAL_VOICES "Build the neural voices (needs the ONNX speech runtime)" OFF)
set(VOCALITH_SHERPA_ONNX_DIR "${PROJECT_SOURCE_DIR}/third_party/sherpa-onnx" CACHE PATH
    "Folder with include/sherpa-onnx/c-api/c-api.h and lib/libsherpa-onnx-c-api.so")

if(VOCALITH_NEURAL_VOICES)
  find_path(SHERPA_ONNX_INCLUDE_DIR sherpa-onnx/c-api/c-api.h
            PATHS "${VOCALITH_SHERPA_ONNX_DIR}/include" NO_DEFAULT_PATH)
  find_library(SHERPA_ONNX_C_API sherpa-onnx-c-api
               PATHS "${VOCALITH_SHERPA_ONNX_DIR}/lib" NO_DEFAULT_PATH)
  if(NOT SHERPA_ONNX_INCLUDE_DIR OR NOT SHERPA_ONNX_C_API)
    message(FATAL_ERROR "VOCALITH_NEURAL_VOICES=ON but no ONNX speech runtime in ${VOCALITH_SHERPA_ONNX_DIR}: "
                        "run scripts/install-neural-runtime.sh, or set VOCALITH_SHERPA_ONNX_DIR")
  endif()
  add_library(SherpaOnnx::CApi SHARED IMPORTED)
  # A system include folder: the vendor header is held to its own warnings.
  set_target_properties(SherpaOnnx::CApi PROPERTIES
    IMPORTED_LOCATION "${SHERPA_ONNX_C_API}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${SHERPA_ONNX_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${SHERPA_ONNX_INCLUDE_DIR}")
  # The library finds its libonnxruntime.so beside itself ($ORIGIN); the
  # programs find the library by the rpath CMake records for it.
  # Installed into the helper folder, where the installed programs' runtime
  # path looks; the library's own $ORIGIN finds its ONNX Runtime there too.
  get_filename_component(_vl_sherpa_dir "${SHERPA_ONNX_C_API}" DIRECTORY)
  file(GLOB VOCALITH_NEURAL_RUNTIME_FILES "${_vl_sherpa_dir}/libsherpa-onnx-c-api.so*" "${_vl_sherpa_dir}/libonnxruntime.so*")
  message(STATUS "Neural voices: ONNX speech runtime in ${VOCALITH_SHERPA_ONNX_DIR}")
endif()
