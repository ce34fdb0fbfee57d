# Under Wine every test needs a wineserver; started once around the run, it saves the
# seconds that each program would spend starting one of its own.
set(wine ${PROJECT_SOURCE_DIR}/cmake/wine.sh)
add_test(NAME Wine.StartServer COMMAND ${wine} start ${QERN_WINE_PREFIX})
add_test(NAME Wine.StopServer COMMAND ${wine} stop ${QERN_WINE_PREFIX})
set_tests_properties(Wine.StartServer PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(Wine.StopServer PROPERTIES FIXTURES_CLEANUP wine)
set(QERN_TEST_PROPERTIES FIXTURES_REQUIRED wine)
