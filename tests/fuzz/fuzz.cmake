# Fuzzing of the save file reader with libFuzzer. The target is built by the
# test itself with clang++, apart from the main build's compiler and flags.
find_program(PELTERWICK_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
set(PELTERWICK_FUZZ_SECONDS 15)
set(PELTERWICK_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)

add_test(NAME save_parser_fuzz
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_save_parser_fuzz.sh
          ${PELTERWICK_CLANGXX} ${PROJECT_SOURCE_DIR} ${PELTERWICK_FUZZ_DIR} ${PELTERWICK_FUZZ_SECONDS})
set_tests_properties(save_parser_fuzz PROPERTIES TIMEOUT 300)
