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

# Start-up, login, the main window and the connection-settings dialog.
target_sources(lumora_gui PRIVATE
  data/UFrmDataLink.cpp data/UFrmDataLink.h
  shell/USingleInstance.cpp shell/USingleInstance.h
  shell/UFrmProcess.cpp shell/UFrmProcess.h
  shell/UFrmStart.cpp shell/UFrmStart.h
  shell/UFrmLogin.cpp shell/UFrmLogin.h
  shell/UFrmMainScreens.cpp shell/UFrmMainScreens.h
  shell/UFrmMain.cpp shell/UFrmMain.h
  shell/UStart.cpp shell/UStart.h
)
target_include_directories(lumora_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/data)
target_link_libraries(lumora_gui PUBLIC lumora_data lumora_card Qt6::Network)

# The operator dialogs: one user, and the logged-in user's password.
target_sources(lumora_gui PRIVATE shell/UFrmUser.cpp shell/UFrmUser.h)
