# zetan_model_library(<name> <sources...>)
# Model code: Qt Core, Gui and Sql at most, never Widgets, so that the parameter-file
# generator and the reports run without a window. No QtWidgets include folder is on its
# path, so <QWidget> does not compile; a qualified <QtWidgets/QWidget> is stopped too,
# because the library defines the guard of Qt's widgets global header in its place.
# zetan_check_model_libraries() at the end of the build files refuses a model library
# that links, even indirectly, a widget library.
function(zetan_model_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    QTWIDGETSGLOBAL_H Q_WIDGETS_EXPORT=model_libraries_include_no_widget_header)
  set_property(GLOBAL APPEND PROPERTY ZETAN_MODEL_LIBRARIES ${name})
endfunction()

# Every library a target links, directly or through others.
function(zetan_linked_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      if(link AND NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zetan_check_model_libraries)
  get_property(models GLOBAL PROPERTY ZETAN_MODEL_LIBRARIES)
  foreach(model ${models})
    zetan_linked_closure(${model} closure)
    foreach(lib ${closure})
      if(lib MATCHES "^Qt6::(Widgets|PrintSupport|Charts)$"
         OR (lib MATCHES "^zetan_" AND NOT lib IN_LIST models))
        message(FATAL_ERROR "The model library ${model} links ${lib}, which draws widgets.")
      endif()
    endforeach()
  endforeach()
endfunction()
