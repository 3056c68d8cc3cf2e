# Read by ctest (a test include file of tests/, whose folder comes after every source folder, so
# that the tests of all of them are known here): how the test command schedules the tests.
#
# Label e2e: the end-to-end and screenshot runs under Xvfb. They mostly wait (for a window, an
# engine, a report line: a quarter to a third of a core each, sanitized), so scripts/test.sh runs
# them after the others with twice as many at once as the machine has cores.
set(vistrel_e2e_tests
  vcl_demo_screenshot
  startup_hint_screenshot
  widget_screens_screenshots
  panel_demo_screenshot
  matrix_chooser_screenshot
  contextmenu_screenshot
  stack_window_screenshot
  linked_stacks_screenshot
  tag_viewer_screenshot
  navigator_screenshot
  studies_panel_screenshot
  engine_tools_screenshot
  engine_overlay_screenshot
  engine_overlay_vistrel
  engine_geometry_vistrel
  engine_mpr_vistrel
  engine_mpr_planes_vistrel
  engine_mpr_series_vistrel
  engine_mpr_reader_vistrel
  quill_composer_xvfb
  derived_dialog_looks
  mainwindow_form_screenshots
  mainwindow_look_screenshots
  tiles_screenshot
  main_window_display_screenshot
  vistrel_start_up
  vistrel_language_dialog
  vistrel_main_window
  vistrel_key_images
  vistrel_key_images_folder
  vistrel_print
  vistrel_session_key_images
  vistrel_missing_tmpdir
  vistrel_readonly_home
  vistrel_external_tools
  vistrel_export
  vistrel_export_words
  vistrel_export_words_wm
  vistrel_dialog_keys
  vistrel_export_film
  vistrel_sample_tour
  vistrel_sample_patients
  vistrel_start_layouts
  vistrel_hanging_protocols
  vistrel_open_folder
  vistrel_refusals_told
  vistrel_session
  vistrel_session_composer
  vistrel_session_close
  vistrel_session_protocols
  vistrel_display_lost
  vistrel_file_set_settings
  engine_pictures_vistrel)
# Label locale: the end-to-end runs the test command repeats under the two desktop locales
# (scripts/test.sh), one of each way a locale reaches what the whole program does: numbers it
# writes for other programs (the print job's files, the DICOM values of key images), numbers an
# engine draws (geometry and measurements), numbers and keys it reads from its settings files
# (file-set settings, hanging protocols; ini keys compare by letter case). The writers, readers
# and comparisons themselves are tested under both locales in the first pass
# (tests/tools/DesktopLocale.h); the other end-to-end runs would lengthen the test command by
# two passes for no number or key of their own.
set(vistrel_locale_tests
  engine_geometry_vistrel
  vistrel_key_images
  vistrel_print
  vistrel_hanging_protocols
  vistrel_file_set_settings)
if(VISTREL_SCHEDULE_CHECK)
  # Configuring (tests/CMakeLists.txt): every name above must be a test of the build, so that a
  # renamed run does not leave the list unnoticed (it would still run, among the others).
  return()
endif()
set_tests_properties(${vistrel_e2e_tests} PROPERTIES LABELS e2e)
set_tests_properties(${vistrel_locale_tests} PROPERTIES LABELS "e2e;locale")


# COST: the longest runs start first (seconds, sanitized, on a loaded machine), so that no long
# one starts last while the other cores stand idle. ctest's own timings of an earlier run in the
# same build, when there are some, take their place. A name not found is ignored (ordering only).
set(vistrel_long_runs
  "SaveCrashPoints.EveryCrashPointOfASaveEndsAllOldOrAllNew 240"
  "engine_mpr_reader_vistrel 66"
  "vistrel_main_window 79"
  "vistrel_session 60"
  "vistrel_session_close 54"
  "vistrel_export_words 53"
  "vistrel_export_words_wm 52"
  "vistrel_print 48"
  "vistrel_start_up 46"
  "engine_mpr_vistrel 41"
  "vistrel_key_images 40"
  "vistrel_key_images_folder 37"
  "vistrel_open_folder 34"
  "engine_mpr_series_vistrel 31"
  "vistrel_export 31"
  "vistrel_hanging_protocols 31"
  "vistrel_sample_tour 28"
  "vistrel_export_film 26"
  "Volumes/EngineMpr.MatchesScipyReformat/big_sagittal 40"
  "Volumes/EngineMpr.MatchesScipyReformat/big_axial 39"
  "Volumes/EngineMpr.MatchesScipyReformat/big_coronal 36"
  "Volumes/EngineMpr.MatchesScipyReformat/big_oblique 36"
  "Volumes/EngineMpr.MatchesScipyReformat/big_coronal_mip_10mm 35"
  "snapsheaf_killed 24"
  "PrintManagerPdfNotice.TheMessageLineNamesThePdfThenSaysWhatBecameOfIt 23"
  "MarkstowKills.AStoppedSaverHoldsNobodyForGood 22"
  "Closing.AStoppedComposerIsAwaitedWithTheWindowServedThenTheUserDecides 17"
  "MprSlab.ProjectionsEqualPlainSamplingAlongEveryAxisAndAtTheFaces 15"
  "FileWrite.LargeEncapsulatedPixelDataOfARewriteIsCopiedFromTheFile 15"
  "FileWrite.SparseImageOfFourGigabytesIsRewrittenInBoundedMemory 13"
  "FileWrite.SparseEncapsulatedImageOfFourGigabytesIsRewrittenInBoundedMemory 13"
  "PrintManager.KilledAtAnyPointLeavesNoHalfWrittenPdfAndTheNextStartRecovers 14"
  "EngineMprCaptures.KeyImageAndPrintInFlightTogetherKeepTheEngine 13"
  "WriterKills.PresentationStateFile 13")
foreach(run IN LISTS vistrel_long_runs)
  string(REPLACE " " ";" run "${run}")
  list(GET run 0 name)
  list(GET run 1 cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()
