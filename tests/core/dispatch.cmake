# Dispatcher tests (included from tests/core/CMakeLists.txt).
if(TARGET vl_dispatch)
  vl_add_test(dispatch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp LIBS vl_dispatch)
endif()
