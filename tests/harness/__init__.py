"""The Python side's shared code, imported by name by the tests, scripts/ and
bench/ (`from harness import fixtures`):

    pe            a small PE reader: headers, sections, data directories,
                  imports, resources
    fixtures      the files a launcher is made of (JAR, bitmap, config), the
                  packager's runs, patches of a finished launcher
    standin       the stand-in runtime laid out as a runtime home
    wine_session  one Wine session: prefix, private Xvfb display, runner

The tests/ directory is on PYTHONPATH for everything that imports it: ctest
sets it for each Python test, the Makefile, bench/run and
scripts/test-i686.sh set it for what they start. By hand:

    PYTHONPATH=tests python3 tests/e2e/run_e2e.py ...
"""
