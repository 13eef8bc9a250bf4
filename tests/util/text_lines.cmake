# The bounded line reader.
orvane_add_test(test_util_text_lines ${CMAKE_CURRENT_LIST_DIR}/text_lines_test.cpp)
