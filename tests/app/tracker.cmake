# The connection tracker, its records and the state file.
orvane_add_test(test_app_tracker
  ${CMAKE_CURRENT_LIST_DIR}/tracker_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tracker_state_test.cpp)
orvane_add_test(test_app_tracker_demo ${CMAKE_CURRENT_LIST_DIR}/tracker_demo_test.cpp)
