# Day numbers, date-time texts, the fast reader and the clock.
orvane_add_test(test_util_datetime
  ${CMAKE_CURRENT_LIST_DIR}/date_time_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp)
