# The shell: MAIN and its frame, SPLASH, the single-instance socket and the program entry.
add_library(zavo_app STATIC Main.cpp Splash.cpp Refresh.cpp SingleInstance.cpp Entry.cpp)
target_link_libraries(zavo_app PUBLIC zavo_globals zavo_browse zavo_reports zavo_qt Qt6::Widgets Qt6::Network)
# Layers that land later are linked as soon as they exist.
foreach(layer zavo_data zavo_preview)
  if(TARGET ${layer})
    target_link_libraries(zavo_app PUBLIC ${layer})
  endif()
endforeach()

add_executable(zavodemo main.cpp)
target_link_libraries(zavodemo PRIVATE zavo_app)
zavo_embed_resources(zavodemo)
