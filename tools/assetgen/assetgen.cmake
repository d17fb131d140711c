# pelterwick_assetgen: draws the game's pictures (tools/make-assets.sh runs it).
add_executable(pelterwick_assetgen
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_out.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bob_art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tomato_art.cpp)
target_link_libraries(pelterwick_assetgen PRIVATE SDL3::SDL3 SDL3_image::SDL3_image)
