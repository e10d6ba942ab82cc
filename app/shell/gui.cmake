# The window layer of the shell: base forms, the list tree, column settings, export and the
# Qt side of messages and dialogs. Appearance, screens and reader adapters add their sources.
add_library(lumora_gui STATIC
  shell/UListTree.cpp
)
target_include_directories(lumora_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_target_properties(lumora_gui PROPERTIES AUTOMOC ON)
target_link_libraries(lumora_gui PUBLIC lumora_options Qt6::Widgets Qt6::PrintSupport)
