# Settings shared by both deliverables.

# Data files compiled into both deliverables byte for byte (MorvixData.h): the
# chord tables, the fonts and the skin images (tools/SkinGenerator.cpp draws
# the images; every PNG in resources/images is embedded).
function (morvix_add_resources)
    file (GLOB skin_images CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.png")
    list (SORT skin_images)
    juce_add_binary_data (MorvixResources
        HEADER_NAME MorvixData.h
        NAMESPACE MorvixData
        SOURCES
            resources/chords/ChordAliases.json
            resources/chords/ChordDegrees.json
            resources/fonts/InterDisplay-Medium.otf
            resources/fonts/InterDisplay-Bold.otf
            ${skin_images})
    # JUCE's rule reruns only when the list of files changes; a redrawn skin
    # (tools/SkinGenerator.cpp) must reach the build as well.
    add_custom_command (OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_MorvixResources/JuceLibraryCode/BinaryData1.cpp"
                        DEPENDS ${skin_images} APPEND)
    # Linked into the VST 2 shared object as well.
    set_target_properties (MorvixResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

set (MORVIX_WARNINGS -Wall -Wextra -Wno-dangling-pointer)

# The X11 layer (lm_midi/widgets/focus/x11/): translation units of their own,
# outside the module's one unit, since the X11 headers define names (KeyPress,
# None, Status, ...) that clash with the module's.
set (MORVIX_X11_LAYER_SOURCES
    lm_midi/widgets/focus/x11/HostWindowLink.cpp
    lm_midi/widgets/focus/x11/HostWindowLinkWindows.cpp
    lm_midi/widgets/focus/x11/HostWindowLinkToolkitFocus.cpp
    lm_midi/widgets/focus/x11/HostWindowLinkKeys.cpp
    lm_midi/widgets/focus/x11/X11EventNotes.cpp
    lm_midi/widgets/focus/x11/XEventsFirst.cpp
    lm_midi/widgets/focus/x11/XcbRequests.cpp)

function (morvix_configure_plugin target)
    target_sources (${target} PRIVATE
        plugin/PluginProcessor.cpp
        plugin/PluginEditor.cpp
        plugin/HostMessageThreadHold.cpp
        lm_midi/include_lm_midi.cpp
        ${MORVIX_X11_LAYER_SOURCES})

    target_include_directories (${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

    target_compile_definitions (${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=0)

    # JUCE's optimisation flags build the product code as it ships; they stay
    # private so that the programs linking it (tests, tools) choose their own.
    target_link_libraries (${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_recommended_config_flags
        PUBLIC
            MorvixResources)

    # fst's header carries #warning lines about its own reverse engineering.
    target_compile_options (${target} PRIVATE -Wno-cpp -Wno-dangling-pointer)

    # Only our own sources get the strict warnings; JUCE's are its own business.
    set_source_files_properties (
        plugin/PluginProcessor.cpp
        plugin/PluginEditor.cpp
        plugin/HostMessageThreadHold.cpp
        lm_midi/include_lm_midi.cpp
        ${MORVIX_X11_LAYER_SOURCES}
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${MORVIX_WARNINGS}")
endfunction()

# The VST 2 wrapper compiles fst's header too.
function (morvix_configure_vst_wrapper target)
    if (TARGET ${target}_VST)
        target_compile_options (${target}_VST PRIVATE -Wno-cpp)
        target_link_libraries (${target}_VST PRIVATE juce::juce_recommended_config_flags)
        # Hosts look for "Morvix 2.so", not "libMorvix 2.so".
        set_target_properties (${target}_VST PROPERTIES PREFIX "")
        # Only the entry points leave the library.
        if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
            set (exports "${PROJECT_SOURCE_DIR}/cmake/vst2-exports.map")
            target_link_options (${target}_VST PRIVATE "-Wl,--version-script=${exports}")
            set_property (TARGET ${target}_VST APPEND PROPERTY LINK_DEPENDS "${exports}")
        endif()
    endif()
endfunction()

# An executable that links a deliverable's shared code (JUCE, the lm_midi
# module and the processor) and compiles with the same definitions and
# include folders, so that its view of every class matches the library's.
function (morvix_add_executable_on target shared_code)
    target_link_libraries (${target} PRIVATE ${shared_code} Threads::Threads ${CMAKE_DL_LIBS})
    target_include_directories (${target} PRIVATE
        "$<TARGET_PROPERTY:${shared_code},INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>")
    target_compile_definitions (${target} PRIVATE
        "$<TARGET_PROPERTY:${shared_code},COMPILE_DEFINITIONS>")
    target_compile_options (${target} PRIVATE ${MORVIX_WARNINGS})
endfunction()

find_package (Threads REQUIRED)

# The MIDI-effect deliverable's code where no Audio Unit wrapper can be built:
# a static library of JUCE, the module and the processor, with the plug-in
# definitions the Audio Unit build would have.
function (morvix_add_midi_effect_stand_in target)
    cmake_parse_arguments (ARG "" "NAME;VERSION;VERSION_CODE;COMPANY" "" ${ARGN})
    add_library (${target} STATIC)
    set_target_properties (${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_definitions (${target} PUBLIC
        JucePlugin_Name="${ARG_NAME}"
        JucePlugin_Desc="MIDI slice sampler"
        JucePlugin_Manufacturer="${ARG_COMPANY}"
        JucePlugin_VersionString="${ARG_VERSION}"
        JucePlugin_VersionCode=${ARG_VERSION_CODE}
        JucePlugin_IsSynth=0
        JucePlugin_IsMidiEffect=1
        JucePlugin_WantsMidiInput=1
        JucePlugin_ProducesMidiOutput=1
        JucePlugin_EditorRequiresKeyboardFocus=1
        JucePlugin_Build_AU=1
        JUCE_STANDALONE_APPLICATION=0)
    if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_libraries (${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()


# The source files that the named JUCE modules add to a target that links them.
function (morvix_module_sources out)
    set (sources "")
    foreach (module IN LISTS ARGN)
        get_target_property (module_sources juce::${module} INTERFACE_JUCE_MODULE_SOURCES)
        list (APPEND sources ${module_sources})
    endforeach()
    set (${out} "${sources}" PARENT_SCOPE)
endfunction()

# JUCE modules whose compiled code does not depend on the plug-in definitions
# (JucePlugin_*, JUCE_PLUGINHOST_*, JUCE_SHARED_CODE) on Linux: of these only
# juce_gui_basics reads JucePlugin_Name, for the name Windows' and macOS's
# accessibility layers report, which Linux does not compile; and juce_events
# and juce_gui_basics read JucePlugin_Build_Standalone, 0 in every target here.
# juce_audio_processors and juce_audio_utils (whose headers read the hosting
# flags) stay compiled per target.
set (MORVIX_PLUGIN_INDEPENDENT_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_devices)

# Compiling JUCE's modules is most of a deliverable's build: the target links
# the objects that the donor compiled for the modules above instead of
# compiling them a second time. The target must live in a folder of its own
# (the marks are per folder) and its definitions must agree with the donor's
# for these modules. Which modules read the plug-in definitions is a fact of
# JUCE 7.0.5: a new JUCE stops the configuration until the list is checked.
function (morvix_share_plugin_independent_modules target donor)
    if (NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
        message (FATAL_ERROR "Review MORVIX_PLUGIN_INDEPENDENT_MODULES: grep the modules' sources for JucePlugin_ for JUCE ${JUCE_VERSION}")
    endif()
    morvix_module_sources (sources ${MORVIX_PLUGIN_INDEPENDENT_MODULES})
    set_source_files_properties (${sources} TARGET_DIRECTORY ${target}
                                 PROPERTIES HEADER_FILE_ONLY ON)
    list (JOIN MORVIX_PLUGIN_INDEPENDENT_MODULES "|" alternatives)
    target_sources (${target} PRIVATE
        "$<FILTER:$<TARGET_OBJECTS:${donor}>,INCLUDE,/(${alternatives})/[^/]*\\.o$>")
    add_dependencies (${target} ${donor})
endfunction()

# JUCE modules that only draw, run windows and menus, or talk to devices: they
# read no bytes from outside (files, presets, the host's chunks), so under the
# undefined-behaviour sanitizer they keep the address checks only, which
# makes them build in less than half the time. Our own code and the modules
# that parse outside bytes (juce_core's streams and XML, juce_audio_basics'
# MIDI files, juce_data_structures' value trees, juce_audio_processors' and
# the VST 2 wrapper's state chunks) keep every check.
set (MORVIX_MODULES_READING_NO_OUTSIDE_BYTES
    juce_events juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_formats juce_audio_devices juce_audio_utils)

function (morvix_keep_only_address_checks_in_modules_reading_no_outside_bytes)
    if (NOT MORVIX_SANITIZE MATCHES "undefined")
        return()
    endif()
    morvix_module_sources (sources ${MORVIX_MODULES_READING_NO_OUTSIDE_BYTES})
    set_source_files_properties (${sources} PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
endfunction()
