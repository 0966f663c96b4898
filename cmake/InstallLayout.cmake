# Where `cmake --install` puts things: the three programs a user starts in
# bin/, everything they start or load (helper programs, the crash component,
# the ONNX speech runtime) in a private lib/vocalith/, data in
# share/vocalith/. The programs find both folders relative to their own
# place on disk, so any prefix works; the build tree keeps all in bin/.
include(GNUInstallDirs)
set(VOCALITH_INSTALL_HELPERDIR "lib/vocalith")
set(VOCALITH_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/vocalith")
file(RELATIVE_PATH VOCALITH_HELPER_DIR_FROM_BIN "/p/${CMAKE_INSTALL_BINDIR}" "/p/${VOCALITH_INSTALL_HELPERDIR}")
file(RELATIVE_PATH VOCALITH_DATA_DIR_FROM_BIN "/p/${CMAKE_INSTALL_BINDIR}" "/p/${VOCALITH_INSTALL_DATADIR}")

# Installed programs in bin/ find the speech runtime in the helper folder;
# the helpers themselves (installed there) find it beside them.
set(CMAKE_INSTALL_RPATH "$ORIGIN/${VOCALITH_HELPER_DIR_FROM_BIN}")
set(VOCALITH_HELPER_RPATH "$ORIGIN")

# A helper program or library: installed into the helper folder.
function(vocalith_install_helper target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${VOCALITH_HELPER_RPATH}")
  install(TARGETS ${target} RUNTIME DESTINATION ${VOCALITH_INSTALL_HELPERDIR}
                            LIBRARY DESTINATION ${VOCALITH_INSTALL_HELPERDIR})
endfunction()

if(VOCALITH_NEURAL_VOICES)
  install(FILES ${VOCALITH_NEURAL_RUNTIME_FILES} DESTINATION ${VOCALITH_INSTALL_HELPERDIR})
endif()
