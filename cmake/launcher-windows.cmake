# The launcher executable for Windows (i686 product, x86_64 twin for Wine).
# Size-optimised, stripped, no exceptions or RTTI, libgcc linked statically:
# it imports only kernel32, user32, advapi32, shell32 and msvcrt.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(TOVEMIRA_LAUNCHER_NAME tovemira-launcher)
else()
    set(TOVEMIRA_LAUNCHER_NAME tovemira-launcher-x64)
endif()

set(TOVEMIRA_LAUNCHER_COMPILE_FLAGS ${TOVEMIRA_LOGIC_FLAGS} -Os -fno-asynchronous-unwind-tables
    -fno-unwind-tables -ffunction-sections -fdata-sections)
set(TOVEMIRA_LAUNCHER_LINK_FLAGS -s -mwindows -static-libgcc -static-libstdc++
    -Wl,--gc-sections -Wl,--disable-dynamicbase -Wl,--disable-reloc-section)

add_executable(tovemira-launcher WIN32 ${TOVEMIRA_LOGIC_SOURCES} ${CMAKE_SOURCE_DIR}/platform/win32.cpp)
set_target_properties(tovemira-launcher PROPERTIES OUTPUT_NAME ${TOVEMIRA_LAUNCHER_NAME})
target_include_directories(tovemira-launcher PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(tovemira-launcher PRIVATE ${TOVEMIRA_LAUNCHER_COMPILE_FLAGS})
target_compile_definitions(tovemira-launcher PRIVATE
    TOVEMIRA_JAVA_DOWNLOAD_URL="${TOVEMIRA_JAVA_DOWNLOAD_URL}")
target_link_options(tovemira-launcher PRIVATE ${TOVEMIRA_LAUNCHER_LINK_FLAGS})
target_link_libraries(tovemira-launcher PRIVATE user32 advapi32 shell32)
