# The launcher executable for Windows (i686 product, x86_64 twin for Wine).
# Size-optimised, stripped, no exceptions or RTTI, libgcc linked statically:
# it imports only kernel32, user32, advapi32, shell32 and msvcrt.
#
# The image is linked without the compiler's start-up files: the entry point
# is WinMainCRTStartup in platform/win32.cpp, which runs the launch and hands
# its result to msvcrt's exit(). msvcrt.dll initialises itself when loaded.
# Nothing in the launcher needs static constructors, so nothing is lost.
#
# Two variants are linked from the same sources: the GUI launcher and the
# console launcher (objects compiled with TOVEMIRA_CONSOLE_LAUNCHER=1, image
# linked for the console subsystem; see core/variant.h).
#
# The stub carries no resources at all, so a packager can add a resource
# section as the image's last section. On i686 this file also builds the
# sample: the sample Java application's JAR and the sample launcher
# (the stub's code, the sample's resources, the JAR appended).

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(TOVEMIRA_LAUNCHER_NAME tovemira-launcher)
    set(TOVEMIRA_CONSOLE_LAUNCHER_NAME tovemira-launcher-console)
else()
    set(TOVEMIRA_LAUNCHER_NAME tovemira-launcher-x64)
    set(TOVEMIRA_CONSOLE_LAUNCHER_NAME tovemira-launcher-console-x64)
endif()

# No -fdata-sections: on this target it moves zero-filled objects such as
# launchState out of .bss into raw data of the file. The code is optimised as
# one program at the link (-flto): calls across files are inlined or dropped
# like calls within one, a sixth of the image. The link step compiles, so it
# gets the same flags.
set(TOVEMIRA_LAUNCHER_COMPILE_FLAGS ${TOVEMIRA_LOGIC_FLAGS} -Os -flto -fno-asynchronous-unwind-tables
    -fno-unwind-tables -ffunction-sections -fno-ident -fno-stack-protector)
# The i686 product is laid out by a script of its own (three sections, see
# launcher-i686.ld); the x86_64 twin keeps the linker's default layout, less
# the unwind tables.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(TOVEMIRA_LAUNCHER_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/launcher-i686.ld)
else()
    set(TOVEMIRA_LAUNCHER_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/discard-unwind.ld)
endif()
set(TOVEMIRA_LAUNCHER_LINK_FLAGS ${TOVEMIRA_LAUNCHER_COMPILE_FLAGS} -s -nostartfiles -static-libgcc -static-libstdc++
    -Wl,--gc-sections -Wl,--disable-dynamicbase -Wl,--disable-reloc-section
    -Wl,--no-insert-timestamp -Wl,-T,${TOVEMIRA_LAUNCHER_LINKER_SCRIPT})

# The launcher's code of one variant (console: 0 or 1).
function(tovemira_launcher_objects target console)
    add_library(${target} OBJECT ${TOVEMIRA_LOGIC_SOURCES} ${CMAKE_SOURCE_DIR}/platform/win32.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${TOVEMIRA_LAUNCHER_COMPILE_FLAGS})
    target_compile_definitions(${target} PRIVATE
        TOVEMIRA_JAVA_DOWNLOAD_URL="${TOVEMIRA_JAVA_DOWNLOAD_URL}" TOVEMIRA_CONSOLE_LAUNCHER=${console}
        TOVEMIRA_LAUNCHER_VERSION="${PROJECT_VERSION}")
endfunction()

# The GUI launcher's code, compiled once for the stub and the sample.
tovemira_launcher_objects(tovemira_launcher_objects 0)
tovemira_launcher_objects(tovemira_console_launcher_objects 1)

# An image of `objects` for `subsystem` (windows or console).
function(tovemira_launcher_image target output_name objects subsystem)
    if(subsystem STREQUAL "windows")
        add_executable(${target} WIN32 $<TARGET_OBJECTS:${objects}> ${ARGN})
    else()
        add_executable(${target} $<TARGET_OBJECTS:${objects}> ${ARGN})
    endif()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name} LINKER_LANGUAGE CXX)
    target_link_options(${target} PRIVATE ${TOVEMIRA_LAUNCHER_LINK_FLAGS} -m${subsystem})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TOVEMIRA_LAUNCHER_LINKER_SCRIPT})
    target_link_libraries(${target} PRIVATE user32 advapi32 shell32)
endfunction()

tovemira_launcher_image(tovemira-launcher ${TOVEMIRA_LAUNCHER_NAME} tovemira_launcher_objects windows)
tovemira_launcher_image(tovemira-console-launcher ${TOVEMIRA_CONSOLE_LAUNCHER_NAME}
                        tovemira_console_launcher_objects console)

if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    return()
endif()

# ---------------------------------------------------------------- the sample

find_program(TOVEMIRA_JAVAC javac REQUIRED)
find_program(TOVEMIRA_JAR jar REQUIRED)

set(SAMPLE_DIR ${CMAKE_SOURCE_DIR}/examples/sample)
file(GLOB_RECURSE SAMPLE_JAVA_SOURCES CONFIGURE_DEPENDS ${SAMPLE_DIR}/src/*.java)
set(SAMPLE_JAR ${CMAKE_BINARY_DIR}/sample.jar)
add_custom_command(OUTPUT ${SAMPLE_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/sample-classes
    COMMAND ${TOVEMIRA_JAVAC} --release 8 -nowarn -d ${CMAKE_BINARY_DIR}/sample-classes ${SAMPLE_JAVA_SOURCES}
    COMMAND ${TOVEMIRA_JAR} cfm ${SAMPLE_JAR} ${SAMPLE_DIR}/MANIFEST.MF -C ${CMAKE_BINARY_DIR}/sample-classes .
    DEPENDS ${SAMPLE_JAVA_SOURCES} ${SAMPLE_DIR}/MANIFEST.MF
    COMMENT "Building the sample application's JAR")

set(SAMPLE_RES ${CMAKE_BINARY_DIR}/sample.res.o)
add_custom_command(OUTPUT ${SAMPLE_RES}
    COMMAND ${CMAKE_RC_COMPILER} -I ${CMAKE_SOURCE_DIR}/resources -O coff
            -i ${CMAKE_SOURCE_DIR}/resources/sample.rc -o ${SAMPLE_RES}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/sample.rc ${CMAKE_SOURCE_DIR}/resources/sample.ico
    COMMENT "Compiling the sample's resources")

# The image: the launcher's code with the sample's resources, .rsrc last.
tovemira_launcher_image(tovemira-sample-image sample-image tovemira_launcher_objects windows ${SAMPLE_RES})

# The finished sample launcher: the image followed by the JAR, unchanged.
set(SAMPLE_EXE ${CMAKE_BINARY_DIR}/sample.exe)
add_custom_command(OUTPUT ${SAMPLE_EXE}
    COMMAND cat $<TARGET_FILE:tovemira-sample-image> ${SAMPLE_JAR} > ${SAMPLE_EXE}
    DEPENDS tovemira-sample-image ${SAMPLE_JAR}
    COMMENT "Appending the sample JAR to the sample launcher")
add_custom_target(tovemira-sample ALL DEPENDS ${SAMPLE_EXE})
