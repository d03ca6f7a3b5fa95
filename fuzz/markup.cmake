qel_fuzz(markup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_markup.cpp DEPS gui font format filemanager image file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_markup.cpp)
target_compile_definitions(seedgen_markup PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
