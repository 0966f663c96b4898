# Tests of the local speech engine (engine/local). Included from this
# folder's CMakeLists.txt.
if(TARGET vl_local_engine)
  vl_add_test(local_engine_test
    SOURCES local_synthesis_test.cpp local_token_test.cpp local_recognition_test.cpp
            local_audio_steps_test.cpp
            local_test_util.cpp
    LIBS vl_local_engine vl_cloud PkgConfig::SNDFILE PkgConfig::JSONCPP)

  if(TARGET vocalith-speechd)
    vl_add_test(local_speechd_load_test
      SOURCES local_speechd_load_test.cpp local_test_util.cpp child_process.cpp
      LIBS vl_local_engine vl_cloud PkgConfig::SNDFILE PkgConfig::JSONCPP PkgConfig::HTTPLIB)
    add_dependencies(local_speechd_load_test vocalith-speechd)
  endif()
endif()
