# The window: the Qt Widgets library (everything but the entry point), the program, its resources.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)

file(GLOB QUORVANE_GUI_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.hpp
     ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.hpp)
list(FILTER QUORVANE_GUI_SOURCES EXCLUDE REGEX "/app/main\\.cpp$")

add_library(quorvane_gui STATIC ${QUORVANE_GUI_SOURCES})
set_target_properties(quorvane_gui PROPERTIES AUTOMOC ON)
target_compile_options(quorvane_gui PRIVATE ${QUORVANE_WARNINGS})
target_link_libraries(quorvane_gui PUBLIC quorvane_engine Qt6::Widgets Qt6::DBus nlohmann_json::nlohmann_json)
# ICU makes the result table's sort keys (ui/japanese_collation), the window's only direct use of
# it; Qt's QCollator is built on the same library.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
target_link_libraries(quorvane_gui PRIVATE PkgConfig::ICU)

add_executable(quorvane app/main.cpp)
target_compile_options(quorvane PRIVATE ${QUORVANE_WARNINGS})
target_link_libraries(quorvane PRIVATE quorvane_gui)

# The resource base is the executable's folder: the icon goes next to it.
file(GLOB QUORVANE_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.ico)
foreach(resource IN LISTS QUORVANE_RESOURCES)
  get_filename_component(resource_name ${resource} NAME)
  add_custom_command(TARGET quorvane POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource}
                             $<TARGET_FILE_DIR:quorvane>/${resource_name}
                     VERBATIM)
endforeach()
