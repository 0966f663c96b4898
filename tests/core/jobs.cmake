# Job tests (included from tests/core/CMakeLists.txt): the real list, jobs,
# audio and text layers, against a scripted speech service in process and
# against the local speech engine.
if(TARGET vl_jobs)
  add_library(vl_jobs_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/jobs_fixture.cpp)
  target_link_libraries(vl_jobs_test_fixture PUBLIC vl_jobs vl_engine vl_test_common)
  vl_add_test(jobs_tts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_tts_test.cpp LIBS vl_jobs_test_fixture)
endif()
if(TARGET vl_jobs)
  vl_add_test(jobs_stt_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_stt_test.cpp LIBS vl_jobs_test_fixture)
endif()
if(TARGET vl_jobs)
  vl_add_test(jobs_parts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_parts_test.cpp LIBS vl_jobs vl_test_common)
endif()
