# The window layer of the shell: base forms, the list tree, column settings, export and the
# Qt side of messages and dialogs. Appearance, screens and reader adapters add their sources.
add_library(lumora_gui STATIC
  shell/UListTree.cpp shell/UListTree.h
  shell/UMessagesGui.cpp shell/UMessagesGui.h
  shell/UFileDialogs.cpp shell/UFileDialogs.h
  shell/UFormBroadcast.cpp shell/UFormBroadcast.h
  shell/UFormPower.cpp shell/UFormPower.h
  shell/UVTVHeadManager.cpp shell/UVTVHeadManager.h
  shell/UFormLangGui.cpp shell/UFormLangGui.h
  shell/UPublicObjectGui.cpp shell/UPublicObjectGui.h
  shell/UBBFrm.cpp shell/UBBFrm.h
  shell/UBFrm.cpp shell/UBFrm.h
  shell/UBFrmEdit.cpp shell/UBFrmEdit.h
  shell/UBFrmManager.cpp shell/UBFrmManager.h
  shell/UFrmEditHead.cpp shell/UFrmEditHead.h
)
target_include_directories(lumora_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_target_properties(lumora_gui PROPERTIES AUTOMOC ON)
target_link_libraries(lumora_gui PUBLIC lumora_options lumora_core Qt6::Widgets Qt6::PrintSupport)
# The framework's right checks ask the user model.
target_link_libraries(lumora_gui PUBLIC lumora_domain)

# A window to look at: one list screen with generated rows and one dialog (not installed).
add_executable(lumora-gui-demo shell/GuiDemo.cpp)
target_link_libraries(lumora-gui-demo PRIVATE lumora_options lumora_gui)
set_target_properties(lumora-gui-demo PROPERTIES AUTOMOC ON)
