# The web game's tests in headless Chromium and Firefox, included by
# tests/CMakeLists.txt: the browser driver against a page of its own
# (driver.test.mjs), and the packed web game of PELTERWICK_WEB_BUILD_DIR,
# built by tools/web/build.sh (./test builds it in build-web and names it
# here), as a player gets it (game.test.mjs), each in both browsers. They run
# on Node.js with puppeteer-core, which tools/web/setup-deps.sh installs into
# tools/web/node_modules with npm ci. Without a web build named, none is
# registered. Each runs alone: the browsers draw on the CPU, and nothing
# else's timing should share the cores with them.
set(PELTERWICK_WEB_BUILD_DIR "" CACHE PATH "A packed web build (tools/web/build.sh) for the browser tests")
if(NOT PELTERWICK_WEB_BUILD_DIR)
  return()
endif()

find_program(PELTERWICK_NODE NAMES node nodejs REQUIRED)
find_program(PELTERWICK_PYTHON3 python3 REQUIRED)
# Seconds a whole file of browser tests may take: each of its waits has a
# deadline of its own well within this.
set(PELTERWICK_WEB_TEST_TIMEOUT_S 900)
set(PELTERWICK_WEB_BROWSERS chromium firefox)

# The desktop game's first frame, which the page's text is held against.
add_executable(pelterwick_desktop_frame ${CMAKE_CURRENT_LIST_DIR}/desktop_frame.cpp)
target_link_libraries(pelterwick_desktop_frame PRIVATE pelterwick_core)
add_dependencies(pelterwick_desktop_frame pelterwick)

foreach(browser ${PELTERWICK_WEB_BROWSERS})
  add_test(NAME web_driver_${browser}
    COMMAND ${PELTERWICK_NODE} ${CMAKE_CURRENT_LIST_DIR}/driver.test.mjs --browser=${browser})
  add_test(NAME web_game_${browser}
    COMMAND ${PELTERWICK_NODE} ${CMAKE_CURRENT_LIST_DIR}/game.test.mjs --browser=${browser}
            --build=${PELTERWICK_WEB_BUILD_DIR}
            --desktop-frame=$<TARGET_FILE:pelterwick_desktop_frame>
            --game-dir=${PELTERWICK_GAME_DIR})
  set_tests_properties(web_driver_${browser} web_game_${browser} PROPERTIES
    LABELS web RUN_SERIAL TRUE TIMEOUT ${PELTERWICK_WEB_TEST_TIMEOUT_S})
endforeach()
